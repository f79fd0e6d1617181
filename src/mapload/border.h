// The border ring of a map, and the withdrawal of the placements that stand in it before a
// mission's world is built.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/zmp/map.h"

namespace vellmark::mapload {

// The width of the border ring, in cells.
inline constexpr int kBorderCells = 8;

// Whether a cell lies in the map's border ring: the outer 8 cells on each side, or every
// cell when a side is 16 cells or less.
bool inBorderRing(std::int64_t column, std::int64_t row, std::int64_t width, std::int64_t height);
// Whether unit index of the map's Units stands in the ring; index must lie within the list.
bool BorderWithdrawn(const zmp::Map& map, std::size_t index);
// Removes the ring's units from Units, keeping the order of the rest; the authored units
// stay. Answers how many went.
int WithdrawBorderPlacements(zmp::Map* map);
// For each withdrawn authored unit, the number of remaining units that stood before it; none
// unless the map's units are exactly its authored units without the ring's.
std::optional<std::vector<int>> withdrawnBefore(const zmp::Map* map);

}  // namespace vellmark::mapload
