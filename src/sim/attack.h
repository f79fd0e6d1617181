// The attack cycle: strike distances and reach, closing on a victim, the charge and relax of
// blows, and the operations that attach, clear or hold an attack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct Entity;
struct RouteScratch;
struct CastObservation;

// The distance in whole cells between two footprints: 1 when they touch or overlap, n + 1 with
// n free cells between them along the wider axis; at most 2147483647.
std::int32_t strikeDistance(const Entity& a, const Entity& b);
// The same with footprints of the given sizes centred on the cells themselves.
std::int32_t strikeDistanceForSizes(std::int32_t size_a, std::int32_t size_b, std::int32_t ax,
                                    std::int32_t ay, std::int32_t bx, std::int32_t by);
// The extra charge ticks of a strike across `distance` cells.
std::int32_t rangedExtraFor(std::int32_t distance);
std::int32_t rangedExtra(const Entity& a, const Entity& b);
// The distance in cells between the edges of two footprints given by their top-left cells.
std::int32_t edgeDistanceCells(std::int32_t x1, std::int32_t y1, std::int32_t size1,
                               std::int32_t x2, std::int32_t y2, std::int32_t size2);
// The same between two fine centres and body sizes.
std::int32_t edgeDistanceAt(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                            std::int32_t size1, std::int32_t size2);

// The reach tests of the two games' rows.
Result<bool> strikeInReach(const World& w, std::size_t a, std::size_t b);
Result<bool> weaponEdgeInReach(const World& w, std::size_t a, std::size_t b);
Result<bool> withinAttackRange(const World& w, std::size_t a, std::size_t b);
// Whether the attacker has closed on the victim, by its game's row.
Result<bool> closedOn(const World& w, std::size_t a, std::size_t b);

// The charge a cycle starts with: `AttackCharge`, 1 when negative, the game's default when 0.
std::int32_t effectiveCharge(const World& w, const Entity& e);
// The recovery penalty of a humanoid from the weight of what it holds in slot 0.
std::int32_t humanoidPenalty(const World& w, std::size_t unit);
// The recovery after an action: kind 0 a book cast step (with its spell's complication), 1 a
// weapon-spell release, 2 a scroll, 3 a blow, 4 a released cast.
Result<std::int32_t> castRecoveryTicks(World& w, std::size_t unit, std::int32_t kind,
                                       std::int32_t complication = 0);

// One tick of the unit's attack cycle.
Status advanceAttack(World& w, std::size_t unit, CastObservation* observer);
// The closing step: the index of the victim the caller must pursue, or -1.
Result<std::int64_t> approach(World& w, RouteScratch& s, std::size_t unit);

// The invisibility spell's effect comes off an attacker that closes in.
Status revealAttacker(World& w, std::size_t unit);

// Drops the unit's attack and everything that runs with it.
void clearActiveAttack(Entity& e);
// Drops the pending order and the pending attack.
void clearPendingOrders(Entity& e);
// Drops the pending order, the pending attack and the active attack.
void clearAllOrders(Entity& e);
// Drops the pending order and attack, and the attack when no strike is under way.
void clearAttackBetweenCycles(Entity& e);
// clearAttackBetweenCycles, parking a unit that keeps a strike on its own cell.
void retainCycleForState(World& w, std::size_t unit);
// Ends a cycle held only by a walk; false when it may not end yet.
bool endHeldCycleForWalk(World& w, std::size_t unit);
// Gives the unit a walk goal.
void walkTo(World& w, std::size_t unit, std::int32_t x, std::int32_t y);

// The engagement cost of a victim for an attacker (lower is better); kNoEngagement when it
// cannot be attacked. Mode 3 prices a strike from where the attacker stands.
inline constexpr std::int32_t kNoEngagement = 0xFFFFFF;
std::int32_t candidateCost(const World& w, std::size_t attacker, std::size_t victim,
                           std::uint8_t mode);
bool preferenceWithheld(const World& w, std::size_t attacker, std::size_t victim,
                        std::uint8_t mode);
// Attaches (or with `queue`, queues behind a running blow) an attack on a unit (kind 0) or a
// structure (kind 1); false when refused, with the unit unchanged.
bool attachAttack(World& w, std::size_t unit, EntityID target, AttackTargetKind kind, bool queue);
// The unit engages the target: by a creature's engage cast when it has one, else by attaching.
Result<bool> orderAttack(World& w, std::size_t unit, EntityID target, AttackTargetKind kind = 0);

}  // namespace vellmark::sim
