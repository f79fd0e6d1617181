// Patrols: units walking back and forth between a head and a tail cell, guarding a post that
// moves with them, and their orders in the game's own form.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;
struct Entity;
struct SavedActorOrder;

// The cell the patrol walks to now: the head on leg 0, else the tail.
std::pair<std::int32_t, std::int32_t> legDestination(const Entity& e);
// The patrol is interrupted while the unit attacks or walks anywhere but its leg destination.
bool patrolInterrupted(const Entity& e);

// A unit on a patrol of its own (armed by the actor pass, not by its group).
bool nativePatrol(const World& w, std::size_t row);
// One arming of a patrol and the bringing up to date of its order record.
Status armPatrol(World& w, std::size_t row);
void syncNativePatrol(World& w, std::size_t row);
// A patrol whose walk was refused: a unit near the point it sought turns to the next one.
void patrolRefusedTail(World& w, std::size_t row);

void patrolOrderFields(SavedActorOrder& order, bool interrupted, const Entity& e);
// The unit's patrol as an order record over the given raw bytes; false unless the unit is alive
// and patrolling.
std::pair<SavedActorOrder, bool> PatrolOrder(const Entity& e,
                                             const std::array<std::uint8_t, 144>& raw);
// The order record of a patrolling unit the table states no order for.
Result<std::pair<SavedActorOrder, bool>> unstatedPatrolOrder(
    const World& w, std::span<const SavedActorOrder> orders, std::size_t row);

}  // namespace vellmark::sim
