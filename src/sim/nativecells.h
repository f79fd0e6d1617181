// Keeping the game's cell records in agreement with the units: the slot keys of units the game's
// records do not know, and the slots of units that moved, died or were given their identity only
// after the records were built.
#pragma once

#include <cstdint>
#include <map>

#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct SavedActorSlot;

// Identities the save gave units, by entity; a unit missing here has none.
using GivenIdentities = std::map<EntityID, std::uint32_t>;

// Brings the cell records, the dynamic plane and the block list in line with the units.
void ReconcileNativeActorRegistry(World& w, const GivenIdentities* given);
void syncNativeActorCells(World& w, const GivenIdentities* given);
// Drops the slot keys of units that have neither a source identity nor a game-form motion.
void nativeSlotForm(World& w);
// Whether the game's slot form keeps the slot's key: only a bound, keyed slot of such a unit
// loses it.
bool slotKeyKept(const World& w, const SavedActorSlot& slot);

}  // namespace vellmark::sim
