// Services the walking code calls that other topics own (game-form motions, structures, cell
// entry, orders, attacks, escorts, groups). Each starts as its empty-data path in
// movement_services_empty.cpp: a world holding none of that topic's state passes through; the
// owning topic replaces the definition when it is built.
#pragma once

#include <cstdint>
#include <string_view>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct RouteScratch;

// Game-form actor motions (saved-motion topic).
bool motionCurrent(const World& w, EntityID id);
bool motionActive(const World& w, EntityID id);
bool motionOwnsCell(const World& w, EntityID id, std::int32_t x, std::int32_t y);
bool hasSavedMotions(const World& w);
void occupySavedMotions(const World& w, RouteScratch& s);
void invalidateActorMotion(World& w, EntityID id, std::string_view reason);
// True when the unit moved or was otherwise handled by its motion this tick.
bool advanceSavedMotion(World& w, RouteScratch& s, std::size_t row);
// The 180-byte game mover record of the unit's game-form motion; null when it has none.
std::uint8_t* motionMover(World& w, EntityID id);
const std::uint8_t* motionMover(const World& w, EntityID id);

// Structures on the map: whether the native structure planes are kept, and whether a structure
// covering the cell blocks it (0 no structure, 1 open, 2 blocked).
bool hasNativeStructurePlanes(const World& w);
int structureBlocksCell(const World& w, std::int32_t x, std::int32_t y);
// Structure use: true when the unit acted on a structure this tick.
Result<bool> advanceStructureUse(World& w, RouteScratch& s, std::size_t row);
bool usesStructure(const World& w, std::size_t row);

// Cell entry: footprint casts and the cell-entry event.
void requestFootprintCasts(World& w, std::size_t row, std::int32_t x, std::int32_t y);
void enterCell(World& w, std::size_t row);
void strideCrossed(World& w, std::size_t row, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                   std::int32_t y1);

// Orders and admission: the primary-cell action, the order state and stone curses.
bool runPrimaryCell(World& w, RouteScratch& s, std::size_t row);
int admissionOrderState(const World& w, std::size_t row);
bool stoneCursed(const World& w, std::size_t row);
bool castHolds(const World& w, std::size_t row);
bool computerIdle(const World& w, std::size_t row);
bool retreatRanWithTarget(const World& w, std::size_t row);

// Escort orders: true when the escort acted.
bool stepEscortOrder(World& w, RouteScratch& s, std::size_t row);

// Attack cycle: a new move goal ends the attack between two blows.
void clearAttackBetweenCycles(World& w, std::size_t row);

// Refused walks and pursuits: a unit in a plain pursuit answers a refused route, any other a
// refused walk; `claim` 1 lets a unit that walks by claims claim its own cell.
Status answerRefusedPursuit(World& w, std::size_t row, std::uint8_t claim);
// The answer to a refused route, for the reason given.
Status answerRefusedRoute(World& w, std::size_t row, int reason);
// Stops the unit's walk order; `clearing` also drops its walk goal.
Status stopWalkOrder(World& w, std::size_t row, bool clearing);
// Whether the computer's unit gives up at once a walk whose route ends at (x, y).
bool refusesWalkAtOnce(const World& w, std::size_t row, std::int32_t x, std::int32_t y);
// Whether the unit's plain pursuit is refused: no route, or one that ends out of its reach.
bool pursuitRefused(World& w, RouteScratch& s, std::size_t row);
bool walkGoalHeldByEnemy(const World& w, std::size_t row);
void commandStance(World& w, std::size_t row, int stance);

// Groups: the group's rate term of a unit and the group's move command.
std::uint8_t groupRateTerm(const World& w, EntityID id);
void commandGroupMove(World& w, std::size_t row, std::int32_t x, std::int32_t y);
bool computerControlledUnit(const World& w, std::size_t row);

}  // namespace vellmark::sim
