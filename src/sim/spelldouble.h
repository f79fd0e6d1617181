// The first game's spell formulas run in a binary64 number of our own: every operation rounds
// exactly as IEEE-754 double arithmetic (round to nearest, ties to even), with no infinities,
// no NaN and no subnormals, so the results never depend on the host's floating point.
#pragma once

#include <cstdint>

namespace vellmark::sim {

// (-1)^Negative x Mantissa x 2^Exponent; a non-zero value keeps 53 significant bits.
struct Double {
  bool Negative = false;
  std::uint64_t Mantissa = 0;
  std::int64_t Exponent = 0;
  friend bool operator==(const Double&, const Double&) = default;
};

// Rounds sign x (high:low) x 2^exponent to 53 bits; `sticky` says non-zero bits lie below.
Double roundDouble(bool negative, std::uint64_t high, std::uint64_t low, std::int64_t exponent,
                   bool sticky);
Double doubleFromInt(std::int64_t x);
// a / b correctly rounded; b is never 0.
Double doubleQuo(std::int64_t a, std::int64_t b);
Double mul(const Double& x, const Double& y);
Double add(const Double& x, const Double& y);
Double negate(const Double& x);
// The value truncated toward zero; 0 when the exponent is outside -64..63.
std::int64_t doubleToInt(const Double& x);

}  // namespace vellmark::sim
