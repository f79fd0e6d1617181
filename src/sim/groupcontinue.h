// The continuations of game-form order records: each member of a group that follows its own
// orders moves, patrols, guards, acquires, escorts or retreats as its record says.
#pragma once

#include <cstddef>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;
struct SavedActorOrder;

// Continues the unit's own order record.
Status savedActorDispatch(World& w, std::size_t row);
// Walks the unit to its record's destination, or acquires on arrival.
Status savedMove(World& w, std::size_t row);
Status savedPatrol(World& w, std::size_t row);
Status savedGuard(World& w, std::size_t row);
// Whether the unit has arrived on the cell by the game's arrival test.
bool arrivedAt(const World& w, std::size_t row, std::int32_t x, std::int32_t y);

}  // namespace vellmark::sim
