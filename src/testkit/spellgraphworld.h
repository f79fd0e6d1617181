// A world that carries a saved spell graph in flight, a lasting area restored with its
// own payload, a world-effect token and a kept effect order: everything the byte form's
// spell-graph section carries.
#pragma once

#include "sim/world.h"

namespace vellmark::testkit {

// The spell of the restored cloud on (9, 9).
inline constexpr std::uint16_t kGraphCloud = 8;

// Unit 1 (owner 1) at (4, 4) and unit 2 (owner 2, 25 of 30 health) at (6, 4) on a 16 by 16 map
// of the second game when `second`; a transport (node 1, `countdown` ticks to go) on its way
// from unit 1 to a 3-damage point of spell 1 at unit 2 (node 2), with an area fallback (node 3).
sim::World spellGraphWorld(bool second, std::uint16_t countdown = 3);

}  // namespace vellmark::testkit
