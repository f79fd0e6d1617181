// The terminal registry: dead units whose bodies are gone, and the keys under which the game's
// own cell, motion and blocking records still know them. Clearing it lets those records go.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "sim/ids.h"

namespace vellmark::sim {

struct World;

// Empties every cell and motion slot that holds one of the keys (or, unkeyed, is bound to one
// of the units), stops the units' game-form motions and clears the blocking bits the emptied
// slots leave behind. Key 0 is never cleared.
void clearTerminalRegistry(World& w, const std::set<EntityID>& units, std::set<std::uint32_t> keys);

// After a world is rebuilt from a save: clears every record that still names a unit in the
// registry, a decayed game dead record or a restored terminal actor. `key_map` gives units'
// keys in the game's records.
void ReconcileTerminalActorRegistry(World& w, const std::map<EntityID, std::uint32_t>& key_map);

}  // namespace vellmark::sim
