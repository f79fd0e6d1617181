// Staircase edges of projected cells: an edge from one vertex height to another over a cell's
// 32 pixel columns climbs in even one-pixel steps, read from a table built once.
#pragma once

#include <cstdint>

namespace vellmark::terrain {

// The edge's position at a pixel column (0 to 31), counting steps from the left.
std::int64_t EdgeForward(std::int64_t from, std::int64_t to, std::int64_t column);
// The same, counting steps from the right.
std::int64_t EdgeMirrored(std::int64_t from, std::int64_t to, std::int64_t column);

namespace detail {
std::int64_t forwardSteps(std::int64_t difference, std::int64_t column);
std::int64_t mirroredSteps(std::int64_t difference, std::int64_t column);
// Entry j of row d: the pixel column at which step j + 1 falls.
std::uint8_t stepEntry(std::int64_t d, std::int64_t j);
}  // namespace detail

}  // namespace vellmark::terrain
