// Regeneration as the clocks and the tick use it.
#pragma once

#include <cstdint>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;

// The first game's regeneration at phase 12: mana at every call, health when the full cycle
// count is a multiple of 4.
Status regenerateSessionPhase(World& w, std::uint32_t full_cycles);
Status regenerateActorsSmooth(World& w, std::uint32_t sub_tick, std::uint32_t full_cycles);
// The second game's pass, every tick.
Status regenPass(World& w);

}  // namespace vellmark::sim
