// Headings on the facing circle and the eight step directions.
#pragma once

#include <cstdint>
#include <optional>

namespace vellmark::sim {

// Heading of the vector (dx, dy) in -128..127; the turn code reads it modulo 256.
constexpr std::int32_t headingOf(std::int64_t dx, std::int64_t dy) {
  if (dx == 0 && dy == 0) return -32;
  std::int64_t ax = dx < 0 ? -dx : dx;
  std::int64_t ay = dy < 0 ? -dy : dy;
  if (ax > 2 * ay) return dx < 0 ? -64 : 64;
  if (ay > 2 * ax) return dy < 0 ? 0 : -128;
  if (dx < 0) return dy < 0 ? -32 : -96;
  return dy < 0 ? 32 : 96;
}

// The step direction 0..7 (clockwise from north) by the signs of the differences; nothing
// when both are zero.
constexpr std::optional<std::uint8_t> directionOf(std::int64_t dx, std::int64_t dy) {
  constexpr std::int8_t table[3][3] = {{7, 0, 1}, {6, -1, 2}, {5, 4, 3}};
  int row = dy < 0 ? 0 : (dy == 0 ? 1 : 2);
  int col = dx < 0 ? 0 : (dx == 0 ? 1 : 2);
  std::int8_t d = table[row][col];
  if (d < 0) return std::nullopt;
  return static_cast<std::uint8_t>(d);
}

// The (column, row) offset of a step direction.
struct StepOffset {
  std::int32_t dx = 0;
  std::int32_t dy = 0;
};
constexpr StepOffset directionOffset(std::uint8_t direction) {
  constexpr StepOffset offsets[8] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                     {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
  return offsets[direction & 7];
}

}  // namespace vellmark::sim
