// Unit steps the group decisions take: standing down, releasing and holding attacks, walking
// to a cell, and the order record's destination. The escort, patrol and withdrawal steps are
// answered here by their empty-data paths until their topics replace them.
#pragma once

#include <cstdint>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;
struct Entity;
struct GroupTrace;
struct SavedActorOrder;

void standDown(World& w, std::size_t row);
// Lets go of an attack between cycles on behalf of a group decision.
void releaseAttack(World& w, std::size_t row);
// Gives the unit a walk target unless it fights (or, with `pursuing`, idles in its pursuit) or
// already stands there.
void walkToCell(World& w, std::size_t row, std::int32_t x, std::int32_t y, bool pursuing);
// Holds a struck guard inside its strike window.
Status holdStrikeWindow(World& w, std::size_t row, bool keep);
// Records the unit's walk target as its order record's destination (phase 1), clears the claim
// latch and gives an authored group without a marching speed the unit's.
void syncSavedDestination(World& w, std::size_t row);
// In the first game, repairs the order records of units whose casts or attacks name targets
// that are gone.
Status normaliseSavedTargetOrders(World& w);

// Seams of the escort and patrol topics; the withdrawal step is in withdrawal.cpp.
bool nativePatrol(const World& w, std::size_t row);
Status clearEscort(World& w, std::size_t row);
Status withdrawalActor(World& w, std::size_t row, GroupTrace* trace);

}  // namespace vellmark::sim
