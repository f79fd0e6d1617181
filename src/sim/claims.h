// Walk claims, waiting behind other units, and approach cells near structures.
#pragma once

#include <cstdint>
#include <functional>

#include "sim/scratch.h"
#include "sim/world.h"

namespace vellmark::sim {

// The unit's walk claim: in the mover record of its game-form motion when it has one, else in
// its record of the world's `movers`; all zero when it has neither.
WalkClaim walkClaimOf(const World& w, EntityID id);
// Rewrites the claim where walkClaimOf reads it; a unit with neither record keeps none.
void setWalkClaim(World& w, EntityID id, const WalkClaim& claim);

// Whether the unit's walking uses claims (first-game units walking in some game-form groups).
bool claimsWalk(const World& w, std::size_t row);
// After a refused walk: the unit claims its own cell, arrived, for its order's destination.
void claimRefusedCell(World& w, std::size_t row);
// Whether the unit rests on the cell it claimed for the target it still has.
bool heldClaim(const World& w, std::size_t row);
// Before a long search: a claimed arrival no longer holds.
void clearClaimArrival(World& w, std::size_t row);
// A group move's latch: a unit standing on the cell it claimed on arrival ends its walk there,
// once, and its order's stop word records it; false when the latch does not take.
Result<bool> claimLatch(World& w, std::size_t row, SavedActorOrder& order);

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
