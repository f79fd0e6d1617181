// Pursuit of a unit: a long route toward the victim, planned now and then, and each tick a short
// search with occupancy toward a near goal on it that settles beside the victim when the victim's
// own cell cannot be reached.
#pragma once

#include <cstddef>
#include <cstdint>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;
struct RouteScratch;

// One tick of the unit's pursuit of the unit at `victim`; `walk_flag` keeps the unit's facing on
// the step it takes.
Status pursue(World& w, RouteScratch& s, std::size_t row, std::size_t victim, bool walk_flag);
// Counts a pass of the pursuit and drops the long route's first cell once (x, y) is near it.
void countPursuitPass(World& w, std::size_t row, std::int32_t x, std::int32_t y);
// Gives up the pursuit: the record is cleared and the unit rests, answering a refused pursuit.
Status cancelPursuit(World& w, RouteScratch& s, std::size_t row);

// The attack part of a unit's movement: true when the unit closed on, pursued or was held by its
// attack and does nothing else this tick. `walk_cycle` is set when a cycle held only by the
// unit's walk ended, and the walk goes on keeping the unit's facing.
Result<bool> pursueAttack(World& w, RouteScratch& s, std::size_t row, bool& walk_cycle);

}  // namespace vellmark::sim
