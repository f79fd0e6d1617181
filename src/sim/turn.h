// Turning: units face a new direction at their rotation speed, one turn step a tick, and the
// turn is also kept in the form the game draws it.
#pragma once

#include <cstdint>
#include <optional>

#include "errs/errs.h"
#include "sim/turnstep.h"
#include "sim/world.h"

namespace vellmark::sim {

inline bool Turning(const Entity& e) {
  return e.TurnRemaining != 0;
}

// Starts or continues a turn toward `desired`; false when the unit already faces that way or
// turns at once. A held unit (already stepped this tick) keeps its facing until the next tick.
bool requestFacing(Entity& e, std::uint8_t desired, bool held = false);
// The one entry through which behaviour turns a unit.
bool turnTo(World& w, std::size_t row, std::uint8_t facing);
// Requests a facing for the unit as turnTo does, without the game-form motion checks: holds a
// unit that already stepped this tick, records the step and sets the regeneration clock.
bool requestTurn(World& w, std::size_t row, std::uint8_t facing);
// One tick of every unit's turn.
void advanceTurns(World& w);
void clearTurn(Entity& e);
// Ends the turn unless a book cast is under way.
void clearTurnUnlessCasting(World& w, std::size_t row);
void cancelTurnForTargetChange(World& w, std::size_t row, std::int32_t x, std::int32_t y);

std::uint8_t DrawnFacing(const Entity& e);
bool DrawingTurn(const Entity& e);
// One step of the drawn facing toward its target sprite direction.
void drawStep(Entity& e);

std::optional<Error> turnFault(const Entity& e);

}  // namespace vellmark::sim
