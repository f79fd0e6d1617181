// Acquiring victims: what a standing unit sees and picks, the guard at its post, the victim a
// unit turns to when its route is refused, and the games' rules on pursuits a unit began itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct Entity;
struct SavedActorOrder;

// The hostiles a unit sees from where it stands, in unit order: the living, then the fallen
// (dying, or undying and down).
struct ActorCandidates {
  std::vector<std::size_t> living;
  std::vector<std::size_t> fallen;
};
ActorCandidates actorCandidates(const World& w, std::size_t row);

// The unit picks a victim from where it stands, or lets go of its walk and attack.
Status acquireStanding(World& w, std::size_t row);
// Attacks the target without pursuing it: the unit only strikes what comes within reach.
Status idlePick(World& w, std::size_t row, EntityID target);
// Attacks the target as a victim the unit acquired itself; false when the attack is refused.
Result<bool> orderAcquire(World& w, std::size_t row, EntityID target);
// Acquiring from where it stands through the unit's order record (none: `order` null).
Status savedAcquire(World& w, std::size_t row, SavedActorOrder* order);

// The radius within which hostiles threaten a unit when the game gives none of its own.
std::int32_t fleeSearchRadius(const World& w, std::size_t row);

// Guards: the hostiles near a post, engaging one of them, and whether the unit's game keeps it
// from engaging them at all.
std::vector<std::size_t> postCandidates(const World& w, std::size_t row, std::int32_t x,
                                        std::int32_t y);
Result<bool> postEngage(World& w, std::size_t row, std::int32_t x, std::int32_t y);
Result<bool> postRefused(const World& w, std::size_t row, std::int32_t x, std::int32_t y);
// One arming of a guard: engage near the post, walk back to it, or acquire on it.
Status armGuard(World& w, std::size_t row);
void guardWalkHome(World& w, std::size_t row);

// Reacquisition after a refused route: the index of another victim near the unit, or -1.
Result<std::int64_t> reacquisitionVictim(World& w, std::size_t row);
// The first game's refused-route suppression test: a player's mage of melee reach.
bool suppressedAcquirer(const World& w, const Entity& e);
std::int32_t entityReach(const World& w, std::size_t row);
// The plain suppressed-engagement test, whatever the game's flagged form says.
bool engageSuppressed(const World& w, std::size_t row);

}  // namespace vellmark::sim
