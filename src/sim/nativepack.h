// Packs of units whose items came from a save in the game's form: stacks the game would hold as
// one are merged once the items are imported.
#pragma once

#include <cstdint>
#include <map>
#include <span>

#include "sim/ids.h"

namespace vellmark::sim {

struct World;

// How many game-form item records carry each identity other than 0, over carried stacks, worn
// slots, ground sacks and scroll casts.
std::map<std::uint32_t, int> nativeItemIdentityUses(const World& w);
// Merges, in the pack of each listed unit that is not excluded and casts no scroll, the stacks
// of game-form items whose identity no other record shares into the first earlier stack of the
// same unit; gives the number of stacks merged.
std::size_t RepairNativePackCells(World* w, std::span<const EntityID> actors,
                                  std::span<const EntityID> excluded);

}  // namespace vellmark::sim
