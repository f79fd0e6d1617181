// Occupancy counts of the route scratch and the cell tests of the searches and the walking code.
#pragma once

#include <cstdint>
#include <span>

#include "sim/scratch.h"
#include "sim/world.h"

namespace vellmark::sim {

// 0 the ground layer (domains 0 and 1), 1 the air layer (domain 2).
constexpr int layerOf(const Entity& e) {
  return e.Domain == 2 ? 1 : 0;
}
constexpr std::int32_t footprintSize(const Entity& e) {
  return e.TokenSize == 0 ? 1 : std::int32_t{e.TokenSize};
}

// A unit that occupies cells: on the map and alive, dying or restorative-targetable.
bool counted(const Entity& e);
// Mid-stride: a stride is held and the transit is not over; the unit then holds two cells.
bool midStride(const Entity& e);
// The other cell a mid-stride unit holds.
Cell heldCell(const Entity& e);

// A scratch for this tick's movement: pooled, reset, and its occupancy counted.
ScratchHandle tickRouteScratch(const World& w);
// A fresh scratch for the world, its occupancy counted.
ScratchHandle newRouteScratch(const World& w);

// Recounts every unit's footprint (and the held cell of a mid-stride unit).
void occupy(const World& w, RouteScratch& s);
void addFootprint(const World& w, RouteScratch& s, int layer, std::int32_t size, std::int32_t x,
                  std::int32_t y, std::int32_t delta);
void moved(const World& w, RouteScratch& s, std::int32_t from_x, std::int32_t from_y,
           std::int32_t to_x, std::int32_t to_y, const Entity& e);

// The unit at index `row` may stand with its footprint at (x, y) as far as other units go.
bool occupancyOpenFootprint(const World& w, const RouteScratch& s, std::size_t row, std::int32_t x,
                            std::int32_t y);
// Terrain of one cell for a domain; `mask` (its first byte) selects the dynamic-byte test.
bool terrainOpen(const World& w, Domain domain, std::int32_t x, std::int32_t y,
                 std::span<const std::uint8_t> mask = {});
bool terrainOpenSize(const World& w, Domain domain, std::int32_t size, std::int32_t x,
                     std::int32_t y, std::span<const std::uint8_t> mask = {});
bool terrainOpenSizeIn(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> grid,
                       Domain domain, std::int32_t size, std::int32_t x, std::int32_t y,
                       bool native_structure_planes);
bool enterable(const World& w, const RouteScratch& s, std::size_t row, std::int32_t x,
               std::int32_t y);
bool open(const World& w, const RouteScratch& s, bool with_occupancy, std::size_t row,
          std::int32_t x, std::int32_t y);
// Terrain and occupancy for placing, teleporting or returning a unit.
bool placementOpen(const World& w, std::size_t row, std::int32_t x, std::int32_t y);

// The blocking mask of a domain on the world's grid.
std::uint8_t domainMask(Domain domain, bool native_structure_planes);

}  // namespace vellmark::sim
