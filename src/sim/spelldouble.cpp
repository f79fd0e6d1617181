#include "sim/spelldouble.h"

#include <bit>

namespace vellmark::sim {
namespace {

using U128 = unsigned __int128;

int bitLength(U128 m) {
  const auto high = static_cast<std::uint64_t>(m >> 64);
  if (high != 0) return 128 - std::countl_zero(high);
  return 64 - std::countl_zero(static_cast<std::uint64_t>(m));
}

Double round128(bool negative, U128 m, std::int64_t exponent, bool sticky) {
  const int n = bitLength(m);
  if (n == 0) return {};
  if (n <= 53) {
    return {negative, static_cast<std::uint64_t>(m) << (53 - n), exponent + n - 53};
  }
  int d = n - 53;
  auto kept = static_cast<std::uint64_t>(m >> d);
  const U128 remainder = m & ((U128{1} << d) - 1);
  const U128 half = U128{1} << (d - 1);
  if (remainder > half || (remainder == half && (sticky || (kept & 1) != 0))) {
    if (kept == (std::uint64_t{1} << 53) - 1) {
      kept = std::uint64_t{1} << 52;
      ++d;
    } else {
      ++kept;
    }
  }
  return {negative, kept, exponent + d};
}

}  // namespace

Double roundDouble(bool negative, std::uint64_t high, std::uint64_t low, std::int64_t exponent,
                   bool sticky) {
  return round128(negative, (U128{high} << 64) | low, exponent, sticky);
}

Double doubleFromInt(std::int64_t x) {
  const std::uint64_t magnitude =
      x < 0 ? 0 - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
  return round128(x < 0, magnitude, 0, false);
}

Double doubleQuo(std::int64_t a, std::int64_t b) {
  if (a == 0) return {};
  const bool negative = (a < 0) != (b < 0);
  const std::uint64_t A = a < 0 ? 0 - static_cast<std::uint64_t>(a) : static_cast<std::uint64_t>(a);
  const std::uint64_t B = b < 0 ? 0 - static_cast<std::uint64_t>(b) : static_cast<std::uint64_t>(b);
  const std::uint64_t q = A / B;
  const std::uint64_t r = A % B;
  const U128 r64 = U128{r} << 64;
  if (q != 0) {
    return round128(negative, (U128{q} << 64) + r64 / B, -64, r64 % B != 0);
  }
  const U128 f64 = (r64 % B) << 64;
  return round128(negative, ((r64 / B) << 64) + f64 / B, -128, f64 % B != 0);
}

Double mul(const Double& x, const Double& y) {
  if (x.Mantissa == 0 || y.Mantissa == 0) return {};
  return round128(x.Negative != y.Negative, U128{x.Mantissa} * y.Mantissa, x.Exponent + y.Exponent,
                  false);
}

Double add(const Double& x, const Double& y) {
  if (x.Mantissa == 0) return y;
  if (y.Mantissa == 0) return x;
  // A has the smaller exponent; on a tie it is y.
  const bool x_smaller = x.Exponent < y.Exponent;
  const Double& A = x_smaller ? x : y;
  const Double& B = x_smaller ? y : x;
  const std::int64_t d = B.Exponent - A.Exponent;
  if (d > 75) return B;
  const U128 b_shifted = U128{B.Mantissa} << d;
  if (A.Negative == B.Negative)
    return round128(A.Negative, b_shifted + A.Mantissa, A.Exponent, false);
  if (b_shifted < A.Mantissa) {
    return round128(A.Negative, U128{A.Mantissa} - b_shifted, A.Exponent, false);
  }
  return round128(B.Negative, b_shifted - A.Mantissa, A.Exponent, false);
}

Double negate(const Double& x) {
  if (x.Mantissa == 0) return x;
  return {!x.Negative, x.Mantissa, x.Exponent};
}

std::int64_t doubleToInt(const Double& x) {
  std::uint64_t magnitude = 0;
  if (x.Exponent > -64 && x.Exponent < 0) {
    magnitude = x.Mantissa >> -x.Exponent;
  } else if (x.Exponent >= 0 && x.Exponent < 64) {
    magnitude = x.Mantissa << x.Exponent;
  }
  const auto value = static_cast<std::int64_t>(magnitude);
  return x.Negative ? -value : value;
}

}  // namespace vellmark::sim
