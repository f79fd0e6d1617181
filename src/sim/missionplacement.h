// Placing the carried party when a mission starts: each member without a fixed cell gets one near
// the mission's start anchor, the scatter drawn from the mission's random draws.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "sim/draws.h"
#include "sim/world.h"

namespace vellmark::sim {

// Places the party members (units from `first` to the end; `fixed` has one flag a member, set
// when the member already has its cell) and returns how many found no open cell. Those stay off
// the map at the anchor's coordinates.
int PlaceMissionParty(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> block,
                      std::vector<Entity>& units, std::size_t first, std::span<const bool> fixed,
                      std::int32_t anchor_x, std::int32_t anchor_y, Draws& draws);

struct PlacedCell {
  Cell cell;
  bool open = false;
};
// Up to r*r/2+2 drawn cells around the anchor, then (r above 0) the square of half-side r/2
// column by column; the anchor, not open, when none is.
PlacedCell missionPlacementCell(std::int32_t x, std::int32_t y, std::uint8_t spread, Draws& draws,
                                const std::function<bool(std::int32_t, std::int32_t)>& open);

}  // namespace vellmark::sim
