// The cells an area covers: the diamond of clouds, the square of blasts, the two-row wall and
// the ring offsets of staged programs, with the helpers that order, clip and filter cell lists.
// Cell keys are x + 256 * y.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/profile.h"

namespace vellmark::sim {

struct World;
struct CellEffect;
struct StraightCone;
struct Rng;

using CellKeys = std::vector<std::uint16_t>;

constexpr std::uint16_t cellKey(std::int64_t x, std::int64_t y) {
  return static_cast<std::uint16_t>((x & 0xFF) | (y & 0xFF) << 8);
}
constexpr std::int32_t keyX(std::uint16_t key) {
  return key & 0xFF;
}
constexpr std::int32_t keyY(std::uint16_t key) {
  return key >> 8;
}

// Ascending, without duplicates.
CellKeys canonicalCells(const CellKeys& cells);
// The points inside the map as keys, ascending, without duplicates.
CellKeys cellsWhere(const World& w, const std::vector<CellStep>& points);
CellKeys diamondCells(const World& w, std::int32_t x, std::int32_t y, std::int32_t r);
// The square around the cell in blast order (columns outer, rows inner), clipped to the map.
CellKeys blastCellsInMap(const World& w, std::int32_t x, std::int32_t y, std::int32_t r);
CellKeys wallCells(const World& w, std::int32_t x, std::int32_t y, std::uint8_t direction);
CellKeys ringStageCells(World& w, std::int32_t stage, const CellEffect& area);
// The same drawing from the given stream instead of the world's.
CellKeys ringStageCellsWith(const World& w, Rng& rng, std::int32_t stage, const CellEffect& area);
// The offsets around the area's key cell, kept clear of an eight-cell margin along the edges.
CellKeys ringCellsAtOffsets(const World& w, const std::vector<CellStep>& offsets,
                            const CellEffect& area);
// Keeps the cells without a ground occupant, in their order.
void skipOccupiedGround(const World& w, CellKeys& cells);
// Sets or clears the wall bit of each cell inside the map.
void setWallCells(World& w, const CellKeys& cells, bool on);

void SetStraightCone(World& w, const StraightCone& cone);
StraightCone GetStraightCone(const World& w);

}  // namespace vellmark::sim
