// Unit behaviour and combat as the tick uses them: pending orders and attacks, the attack cycle,
// the actor and withdrawal passes, retreats, kill credits, held orders and attack orders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct Command;
struct CastObservation;
struct GroupTrace;

Status takePendingOrders(World& w);
Status takePendingAttacks(World& w);
// Answers, per unit index, whether the unit's retreat executor ran.
Result<std::vector<char>> stepRetreatExecutors(World& w);
// One step of the unit's attack cycle.
Status advanceAttack(World& w, std::size_t index, CastObservation* observer);
// Clears every order of the unit: pending order, pending attack and active attack.
Status clearAllOrders(World& w, std::size_t index);
Status actorPass(World& w);
Status withdrawalPassObserved(World& w, GroupTrace* trace);
// `start_of_tick`: the identities, ascending, of the units not dead at the start of the tick.
Status processNewKillCredits(World& w, std::span<const EntityID> start_of_tick);
Status releaseHeldOrders(World& w);
// Attack orders (kinds 4 and 17) and the return of a hero (73).
Status applyAttackOrder(World& w, std::size_t index, const Command& c,
                        const std::vector<Command>& commands);
Status returnHero(World& w, std::size_t index, std::int32_t x, std::int32_t y);
// A loss of health seen by the step: the unit before and after.
void observeLoss(World& w, std::size_t index, std::int32_t before_hp);

}  // namespace vellmark::sim
