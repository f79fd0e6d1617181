#include "sim/spelldouble.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

namespace vellmark::sim {
namespace {

// The host's value of a soft number; exact for every value these tests produce.
double hostValue(const Double& d) {
  const double v = std::ldexp(static_cast<double>(d.Mantissa), static_cast<int>(d.Exponent));
  return d.Negative ? -v : v;
}

Double softValue(double v) {
  if (v == 0) return {};
  int e = 0;
  const double f = std::frexp(std::fabs(v), &e);
  const auto m = static_cast<std::uint64_t>(std::ldexp(f, 53));
  return Double{v < 0, m, e - 53};
}

TEST(DoubleTest, PowerFactorAndColumnProductsMatchHostArithmeticOverTheWholeTable) {
  for (std::int64_t p = 0; p <= 255; ++p) {
    const Double m = add(doubleQuo(p, 30), doubleFromInt(1));
    const double host_m = static_cast<double>(p) / 30.0 + 1.0;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(hostValue(m)), std::bit_cast<std::uint64_t>(host_m))
        << "power " << p;
    for (std::int64_t column = 0; column <= 255; ++column) {
      const double host = static_cast<double>(column) * host_m;
      const Double soft = mul(doubleFromInt(column), m);
      ASSERT_EQ(hostValue(soft), host) << "power " << p << " column " << column;
      ASSERT_EQ(doubleToInt(soft), static_cast<std::int64_t>(host)) << p << " " << column;
    }
  }
}

TEST(DoubleTest, RandomOperationsRoundAsTheHostDoes) {
  std::mt19937_64 gen(7);
  std::uniform_int_distribution<std::int64_t> ints(-(std::int64_t{1} << 40), std::int64_t{1} << 40);
  std::uniform_int_distribution<int> small(1, 1000);
  for (int i = 0; i < 20000; ++i) {
    const std::int64_t a = ints(gen);
    const std::int64_t b = small(gen) * (i % 2 == 0 ? 1 : -1);
    const double ha = static_cast<double>(a) / static_cast<double>(b);
    ASSERT_EQ(hostValue(doubleQuo(a, b)), ha) << a << "/" << b;
    const std::int64_t c = ints(gen) >> (i % 40);
    const double hc = static_cast<double>(c) / 3.0;
    const Double sa = softValue(ha);
    const Double sc = doubleQuo(c, 3);
    ASSERT_EQ(hostValue(add(sa, sc)), ha + hc) << ha << " + " << hc;
    ASSERT_EQ(hostValue(add(sa, negate(sc))), ha - hc) << ha << " - " << hc;
    ASSERT_EQ(hostValue(mul(sa, sc)), ha * hc) << ha << " * " << hc;
  }
}

TEST(DoubleTest, RoundingTiesAndStickyBits) {
  // 54 significant bits whose dropped bit is exactly one half.
  const std::uint64_t even = (std::uint64_t{1} << 53) | 0b100;  // kept ...10, even
  const std::uint64_t odd = (std::uint64_t{1} << 53) | 0b110;   // kept ...11, odd
  EXPECT_EQ(roundDouble(false, 0, even | 1, 0, false).Mantissa, (even | 1) >> 1);
  EXPECT_EQ(roundDouble(false, 0, even | 1, 0, true).Mantissa, ((even | 1) >> 1) + 1);
  EXPECT_EQ(roundDouble(false, 0, odd | 1, 0, false).Mantissa, ((odd | 1) >> 1) + 1);
  // Rounding up out of 53 bits carries into the exponent.
  const Double carried = roundDouble(true, 0, (std::uint64_t{1} << 54) - 1, 3, false);
  EXPECT_EQ(carried, (Double{true, std::uint64_t{1} << 52, 5}));
  EXPECT_EQ(roundDouble(true, 0, 0, 9, true), Double{});
}

TEST(DoubleTest, AdditionEdgesAndConversion) {
  const Double big = doubleFromInt(std::int64_t{1} << 40);
  const Double tiny = roundDouble(false, 0, 1, -40, false);  // exponent gap above 75
  EXPECT_EQ(add(big, tiny), big);
  EXPECT_EQ(add(tiny, big), big);
  const Double third = doubleQuo(10, 3);
  EXPECT_EQ(add(third, negate(third)), Double{});
  EXPECT_EQ(doubleFromInt(INT64_MIN), (Double{true, std::uint64_t{1} << 52, 11}));
  EXPECT_EQ(doubleToInt(doubleQuo(-7, 2)), -3);
  EXPECT_EQ(doubleToInt(doubleQuo(1, 3)), 0);
  EXPECT_EQ(doubleToInt(roundDouble(false, 0, 1, 64, false)), 0);  // beyond the window
  EXPECT_EQ(doubleQuo(0, 30), Double{});
}

}  // namespace
}  // namespace vellmark::sim
