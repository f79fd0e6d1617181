#include "shopstock/source.h"

#include <gtest/gtest.h>

namespace vellmark::shopstock {
namespace {

TEST(RawDraw, ScalesOneRawDrawByShifting) {
  struct Case {
    std::int64_t n;
    std::int32_t raw;
    std::int64_t want;
  };
  const Case cases[] = {
      {1, 32767, 0},
      {101, 32767, 100},
      {101, 16384, 50},  // 1,654,784 >> 15
      {3, 10923, 1},     // 32,769 >> 15
      {3, 10922, 0},     // 32,766 >> 15
      // The product is taken in 64 bits: no 32-bit overflow for wide ranges.
      {std::int64_t{1} << 40, 32767, (std::int64_t{32767} << 40) >> 15},
      {4'000'000'000, 30000, (std::int64_t{4'000'000'000} * 30000) >> 15},
  };
  for (const Case& c : cases) {
    int draws = 0;
    RawDraw d([&] {
      ++draws;
      return c.raw;
    });
    EXPECT_EQ(d.Intn(c.n), c.want) << c.n << " " << c.raw;
    EXPECT_EQ(draws, 1);
  }
  RawDraw none(nullptr);
  EXPECT_EQ(none.Intn(50), 0);
}

}  // namespace
}  // namespace vellmark::shopstock
