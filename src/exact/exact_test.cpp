#include "exact/exact.h"

#include <gtest/gtest.h>

namespace vellmark::exact {
namespace {

TEST(Exact, TruncateAtItsBoundaries) {
  EXPECT_EQ(truncate(2.9999999999999996), 2);
  EXPECT_EQ(truncate(-2.5), -2);
  EXPECT_EQ(truncate(-0.5), 0);
  EXPECT_EQ(truncate<std::int32_t>(2147483647.9), 2147483647);
  EXPECT_EQ(truncate<std::int32_t>(2147483648.0), std::nullopt);
  EXPECT_EQ(truncate<std::int32_t>(-2147483648.9), -2147483648);
  EXPECT_EQ(truncate<std::int32_t>(-2147483649.0), std::nullopt);
  EXPECT_EQ(truncate<std::uint8_t>(255.5), 255);
  EXPECT_EQ(truncate<std::uint8_t>(-0.9), 0);
  EXPECT_EQ(truncate<std::uint8_t>(-1.0), std::nullopt);
  EXPECT_EQ(truncate(9223372036854775808.0), std::nullopt);
  EXPECT_EQ(truncate(std::nan("")), std::nullopt);
  EXPECT_EQ(truncate(-INFINITY), std::nullopt);
  EXPECT_EQ(truncateOr<std::int32_t>(1e300, -7), -7);
}

TEST(Exact, Wrapping) {
  EXPECT_EQ(wrapInt16(32768), -32768);
  EXPECT_EQ(wrapInt16(-32769), 32767);
  EXPECT_EQ(wrapUint8(-1), 255);
  EXPECT_EQ(wrapUint8(256), 0);
  EXPECT_EQ(addWrap32(2147483647, 1), -2147483647 - 1);
  EXPECT_EQ(mulWrap32(65536, 65536), 0);
  EXPECT_EQ(addWrap64(INT64_MAX, 1), INT64_MIN);
}

TEST(Exact, IntegerSquareRootFloorsAtEverySquare) {
  constexpr std::uint64_t top = 0xFFFFFFFFu;
  struct Case {
    std::uint64_t n, want;
  };
  for (const Case c : {Case{0, 0},
                       {1, 1},
                       {3, 1},
                       {4, 2},
                       {1638399, 1279},
                       {1638400, 1280},
                       {top * top - 1, top - 1},
                       {top * top, top},
                       {UINT64_MAX, top}}) {
    EXPECT_EQ(isqrt(c.n), c.want) << c.n;
  }
}

}  // namespace
}  // namespace vellmark::exact
