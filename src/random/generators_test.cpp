#include "random/generators.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace vellmark::random {
namespace {

// The state whose next step lands on `next` (the recurrence's multiplier is odd, so it has an
// inverse modulo 2^32).
std::uint32_t before(std::uint32_t next) {
  std::uint32_t inv = 214013u;
  for (int i = 0; i < 5; ++i) inv *= 2u - 214013u * inv;
  return (next - 2531011u) * inv;
}

TEST(Msvc, KnownSequence) {
  MSVC g{1};
  EXPECT_EQ(g.Rand(), 41);
  EXPECT_EQ(g.Rand(), 18467);
  EXPECT_EQ(g.Rand(), 6334);
  EXPECT_EQ(MSVC{0}.Rand(), 38);
  MSVC h{before(0x12340000u)};
  EXPECT_EQ(h.Rand(), 0x1234);
  EXPECT_EQ(h.State, 0x12340000u);
}

TEST(Msvc, RangesAndTheirArithmetic) {
  MSVC g{1};
  EXPECT_EQ(g.Range(0), 0);
  EXPECT_EQ(g.RangeFrom1(1), 1);
  EXPECT_EQ(g.State, 1u);  // neither drew

  struct Case {
    const char* name;
    std::int32_t (MSVC::*op)(std::int32_t);
    std::int32_t n;
    std::int32_t want;  // from state 1, whose first draw is 41
  };
  const Case cases[] = {
      {"Range(99)", &MSVC::Range, 99, 41 * 100 / 32768},
      {"Range(32767)", &MSVC::Range, 32767, 41},
      {"RangeFrom1(1000)", &MSVC::RangeFrom1, 1000, 41000 / 32768 + 1},
      // The product wraps in 32 bits: 41 * 2^31 is 2^31 modulo 2^32, i.e. INT32_MIN.
      {"Range(INT32_MAX)", &MSVC::Range, std::numeric_limits<std::int32_t>::max(), -65536},
      // Truncation toward zero: -41 / 32768 is 0, not -1.
      {"Range(-2)", &MSVC::Range, -2, 0},
      {"RangeFrom1(-1)", &MSVC::RangeFrom1, -1, 1},
  };
  for (const Case& c : cases) {
    MSVC m{1};
    EXPECT_EQ((m.*c.op)(c.n), c.want) << c.name;
    EXPECT_NE(m.State, 1u) << c.name;
  }

  MSVC r{12345};
  for (std::int32_t n = 0; n <= 65535; ++n) {
    std::int32_t v = r.Range(n);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, n);
  }
}

TEST(Msvc, FloatReachesBothEnds) {
  MSVC top{before(0x7FFF0000u)};
  EXPECT_EQ(top.Float(), 1.0);
  MSVC bottom{before(0x00000000u)};
  EXPECT_EQ(bottom.Float(), 0.0);
  EXPECT_EQ(MSVC{1}.Float(), 41.0 / 32767.0);
}

TEST(Derivations, HashAndMixAgainstPublishedValues) {
  EXPECT_EQ(NameHash(""), 0xCBF29CE484222325u);
  EXPECT_EQ(NameHash("a"), 0xAF63DC4C8601EC8Cu);
  EXPECT_EQ(NameHash("foobar"), 0x85944171F73967E8u);
  EXPECT_EQ(Mix(0), 0u);
  // The first output of SplitMix64 from state 0.
  EXPECT_EQ(Mix(0x9E3779B97F4A7C15u), 0xE220A8397B1DCDAFu);
}

// Expected values computed apart from this code, from the hash and mix definitions.
TEST(Derivations, ReseedValueAndKeyedKnownValues) {
  constexpr std::uint64_t kAll = ~std::uint64_t{0};
  const std::uint64_t seed = 0x0123456789ABCDEFu;
  struct Reseed {
    std::uint64_t seed;
    const char* name;
    std::uint32_t n;
    std::uint32_t want;
  } reseeds[] = {
      {12345, "mission-loader", 3, 2200859819u},
      {seed, "mission-loader", 3, 2647518741u},
      {seed, "mission-loader", 4, 3932947479u},
      {seed, "ai-manager", 3, 1926377479u},
      {kAll, "sound-init", 0xFFFFFFFFu, 4253220795u},  // the seed and the name's hash wrap
      {0, "", 0, 2751370766u},
  };
  for (const Reseed& r : reseeds) {
    EXPECT_EQ(ReseedValue(r.seed, r.name, r.n), r.want) << r.seed << " " << r.name << " " << r.n;
  }

  struct Key {
    std::uint64_t seed;
    const char* name;
    std::uint64_t key;
    std::int32_t n;
    std::int32_t want;
  } keyed[] = {
      {99, "facing", 42, 7, 4},
      {seed, "facing", 77, 7, 1},
      {12345, "facing", 1, 128, 81},
      {kAll, "facing", kAll, 2147483647, 124639944},  // n + 1 outcomes past 32 bits
      {0, "", 0, 1, 1},
      {seed, "facing", 77, 0, 0},
      {seed, "facing", 77, -5, 0},
  };
  for (const Key& k : keyed) {
    EXPECT_EQ(Keyed(k.seed, k.name, k.key, k.n), k.want) << k.seed << " " << k.key << " " << k.n;
  }
}

// Keyed with n = 128 reaches both ends of 0..128.
TEST(Derivations, KeyedCoversItsRange) {
  const std::uint64_t seed = 0x0123456789ABCDEFu;
  std::vector<int> seen(129, 0);
  for (std::uint64_t key = 0; key < 20000; ++key) {
    std::int32_t v = Keyed(seed, "facing", key, 128);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 128);
    ++seen[static_cast<std::size_t>(v)];
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[128], 0);
}

TEST(General, ReproducibleBoundedAndEven) {
  General a = NewGeneral(99);
  General b = NewGeneral(99);
  General c = NewGeneral(100);
  int same_as_c = 0;
  for (int i = 0; i < 1000; ++i) {
    std::int32_t x = a.Raw();
    ASSERT_EQ(x, b.Raw());
    ASSERT_GE(x, 0);
    ASSERT_LT(x, 32768);
    if (x == c.Raw()) ++same_as_c;
  }
  EXPECT_LT(same_as_c, 5);

  for (std::int64_t n : {std::int64_t{1}, std::int64_t{2}, std::int64_t{3}, std::int64_t{1000003},
                         (std::int64_t{1} << 62) + 1, std::numeric_limits<std::int64_t>::max()}) {
    for (int i = 0; i < 200; ++i) {
      std::int64_t v = a.Intn(n);
      ASSERT_GE(v, 0);
      ASSERT_LT(v, n);
    }
  }

  // Six buckets, fixed seed: chi-square with 5 degrees of freedom far below its 0.1% bound.
  General d = NewGeneral(7);
  std::vector<int> counts(6, 0);
  const int draws = 60000;
  for (int i = 0; i < draws; ++i) ++counts[static_cast<std::size_t>(d.Intn(6))];
  double chi = 0;
  for (int k : counts) chi += (k - draws / 6.0) * (k - draws / 6.0) / (draws / 6.0);
  EXPECT_LT(chi, 20.5);
}

TEST(General, EveryBoundDrawsAndNonPositiveDrawsNothing) {
  General a = NewGeneral(5);
  General b = NewGeneral(5);
  EXPECT_EQ(a.Intn(1), 0);
  b.Raw();
  EXPECT_EQ(a.Raw(), b.Raw());  // Intn(1) used up one draw
  EXPECT_EQ(a.Intn(0), 0);
  EXPECT_EQ(a.Intn(-3), 0);
  EXPECT_EQ(a.Raw(), b.Raw());  // and these none
}

}  // namespace
}  // namespace vellmark::random
