// Unit behaviour and combat as the tick uses them: pending orders and attacks, the attack cycle,
// the actor and withdrawal passes, retreats, kill credits, held orders and attack orders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <vector>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct Command;
struct CastObservation;
struct GroupTrace;
struct Entity;
struct Structure;

using UnitSet = std::set<EntityID>;
struct RouteScratch;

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
// `start_of_tick`: the identities, ascending, of the units not dead at the start of the tick;
// the units whose death is paid leave it, so that a second call pays no kill twice.
Status processNewKillCredits(World& w, std::vector<EntityID>& start_of_tick);
Status releaseHeldOrders(World& w);
// Attack orders on a unit (kind 4) or a structure (kind 17): `manual` gathers the units that
// took one. The return of a hero (73).
Status applyAttackOrder(World& w, std::size_t index, const Command& c,
                        const std::vector<Command>& commands, UnitSet& manual);
Status returnHero(World& w, std::size_t index, std::int32_t x, std::int32_t y);
// A loss of health seen by the step: the unit now and its health before. Nothing is recorded
// without an observation, for a unit without maximum health, one past the cutoff before, or
// health that did not drop.
void observeLoss(World& w, std::size_t index, std::int32_t before_hp);

// Attack notices: the victim remembers the cell it was struck from, and the AI sight of its
// side looks there.
void rememberAttacker(World& w, std::size_t attacker, std::size_t victim);
// Each listed computer unit standing on the map with a notice adds one to the plane at its
// notice cell; with `advance` the notices are counted and fade after 21 counts.
void stampAttackNotices(World& w, std::vector<std::uint8_t>& plane,
                        std::span<const std::size_t> units, bool advance);
// The counting alone, for sight taken from a world that may not change.
void stampAttackNotices(const World& w, std::vector<std::uint8_t>& plane,
                        std::span<const std::size_t> units);
void ageAttackNotices(World& w, std::span<const std::size_t> units);
// Records a physical blow, hit or miss, for the step report: the victim now and before.
void reportPhysicalBlow(World& w, std::size_t victim, const Entity& before);

// The engagement suppression test of the game's acquisition row.
Result<bool> engagementSuppressed(const World& w, std::size_t unit, bool flag);
// Ends an acquired pursuit the unit's game suppresses; true when it did.
Result<bool> suppressAcquisition(World& w, std::size_t unit);

// Structure combat: the index of the structure the unit attacks while it can be struck (else
// -1), the reach test from the unit's cell to the structure's reference cell, the blow and the
// closing step.
std::int64_t attackStructure(const World& w, std::size_t unit);
bool InStructureReach(const Entity& a, const Structure& s);
Status resolveStructureBlow(World& w, std::size_t unit);
Status approachStructure(World& w, RouteScratch& s, std::size_t unit);

}  // namespace vellmark::sim
