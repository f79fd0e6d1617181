// Death, decay and removal as the tick uses them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;

// Fells a unit that is no longer alive; nothing for a living unit.
Status clearFelled(World& w, std::size_t index);
// The per-tick decay of bodies.
Status decayPass(World& w);
// The first game's body decay at phase 12.
Status decaySessionActors(World& w, std::uint32_t sub_tick, std::uint32_t full_cycles);

}  // namespace vellmark::sim
