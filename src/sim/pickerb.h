// Picker B: the cell a pursuer settles for beside its victim when the victim's own cell cannot
// be reached, found on rings around the victim's footprint from where the line between the two
// centres crosses the ring. The crossing is exact integer arithmetic, so it is reproducible.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vellmark::sim {

struct World;
struct RouteScratch;

// The cell next to the unit's victim that its search reached with the lowest label, tried on
// rings 1 to 8 around the victim; false when the unit attacks no unit present or no ring holds a
// reached cell.
bool pickerB(const World& w, const RouteScratch& s, std::size_t row, std::int32_t& x,
             std::int32_t& y);

// 16 sectors clockwise from straight up on the map (y grows downward), of the vector (dx, dy).
int bearingCode(std::int64_t dx, std::int64_t dy);

// The quotient |n| / |d| as a 24-bit significand and an exponent: n / d ~ significand *
// 2^-exponent, the significand rounded to nearest (ties to even) and carrying the quotient's sign;
// (0, 0) for n = 0. d must not be 0.
struct Quotient {
  std::int64_t significand = 0;
  int exponent = 0;
  friend bool operator==(const Quotient&, const Quotient&) = default;
};
Quotient singleQuotient(std::int64_t n, std::int64_t d);

// The cell, on the solved axis, where the line through (b, a) and (d, c) meets the centre of row
// or column e of the other axis; a to d are fine coordinates (256 a cell) of 32-bit cells, below
// 2^40 in magnitude, so that every product fits in 128 bits; the slope is taken at 24 bits. A line
// so steep that the cell lies beyond 64 bits answers the nearest 64-bit value.
std::int64_t pickerCrossing(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d,
                            std::int64_t e);

}  // namespace vellmark::sim
