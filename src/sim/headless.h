// Wounding a unit from a scripted run or the front end's live damage hook, and the chat command's
// kill of a player's units; the other headless entry points are in headlessops.h. Each refuses
// with a worded error what an ordinary blow could not do and leaves the world unchanged then.
#pragma once

#include <cstdint>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;

Status HeadlessDamage(World& w, EntityID id, std::int32_t amount);

// The chat command's kill: every unit of the slot, whatever its life state, is set to -50
// health; returns how many were set.
Result<std::int32_t> CheatKillPlayer(World& w, std::uint32_t slot);

}  // namespace vellmark::sim
