// What the attack pass adds around each unit's attack cycle: the game-form order's progress
// byte, a scroll that waited for the strike, and the blow a retreat waits for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;

// A unit with no blow cycle running and no retreat: its game-form order's progress byte drops
// from 1 to 0.
void settleIdleOrderProgress(World& w, std::size_t row);
// After the unit's attack cycle ran this tick, from `phase_before`.
Status afterAttackCycle(World& w, std::size_t row, std::uint8_t phase_before);

}  // namespace vellmark::sim
