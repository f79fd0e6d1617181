// Walk claims, waiting behind other units, and approach cells near structures.
#pragma once

#include <cstdint>
#include <functional>

#include "sim/scratch.h"
#include "sim/world.h"

namespace vellmark::sim {

// Whether the unit's walking uses claims (first-game units walking in some game-form groups).
bool claimsWalk(const World& w, std::size_t row);
bool heldClaim(const World& w, std::size_t row);
void clearClaimArrival(World& w, std::size_t row);

struct WalkNext {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool adjacent = false;
};
WalkNext walkNext(const World& w, std::size_t row);
// Whether the unit waits this tick behind the unit in its way (turning toward it).
bool waitsBehind(World& w, const RouteScratch& s, std::size_t row);
// 0: no reason to wait; 1 or 2: the cell's blocker makes the unit wait.
int blockedVerdict(const World& w, std::size_t row, std::int32_t x, std::int32_t y);
// Walks the unit to the nearest reachable open cell within `range` of (x, y).
bool approachCell(World& w, RouteScratch& s, std::size_t row, std::int32_t x, std::int32_t y,
                  std::int32_t range,
                  const std::function<bool(std::int32_t, std::int32_t)>& filter);

}  // namespace vellmark::sim
