// A mission world holding the test registry of savedobjects_builder.h: its unit, pack, worn
// ring, ground sack and spell book, every world value a view of its registry item.
#pragma once

#include <string>

#include "sim/world.h"

namespace vellmark::testkit {

// Unit kRegistryUnit of player 1 at (2,2) carrying the stones and the blade and wearing the
// ring in slot 3, knowing spell 2 in a live book; a unit 9 of player 1 at (5,5) with nothing;
// the sack of two potions and 30 gold at (0,0). The world validates against its registry.
sim::World savedRegistryWorld();

// The world-side registry check's message, empty when the world and its registry agree.
std::string savedObjectsFault(const sim::World& w);

}  // namespace vellmark::testkit
