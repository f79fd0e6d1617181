// What a scripted run does to a world besides ordering its units: killing, healing and setting
// down units, reading latches and carried stacks. Used by the headless scenario runner.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "errs/errs.h"
#include "sim/ids.h"
#include "sim/items.h"

namespace vellmark::sim {

struct World;

// Sets the unit's health to -10 unless it has no maximum health (refused) or is already below
// -9 and not undying (nothing happens).
Status HeadlessKill(World& w, EntityID id);
// Kills every unit of the player as HeadlessKill does, passing over units without a maximum
// health; answers how many it set the health of.
Result<std::int64_t> HeadlessKillPlayer(World& w, std::uint32_t player);
// Takes the unit off the map and sets it down at or near the anchor; when nothing fits it goes
// back at or near its own cell and the call fails.
Status HeadlessPlace(World& w, EntityID id, std::int32_t x, std::int32_t y);
// Raises the unit's health to its maximum when it is a restorative target. Every health change
// goes through the unit's health property: losses are observed, felled units cleared and units
// rising from 0 or below revived.
Status HeadlessHeal(World& w, EntityID id);
// Whether a script latch is set; numbers outside the latches and their tail are not set.
bool ScriptLatched(const World& w, std::int32_t latch);
// The unit's carried stacks, and whether the world holds the unit.
std::pair<std::vector<ItemStack>, bool> CarriedStacks(const World& w, EntityID id);

// What taking the sack under a unit came to.
inline constexpr int kSackNone = 0;
inline constexpr int kSackRefused = 3;
inline constexpr int kSackTaken = 4;
// The item code of the quest documents.
inline constexpr std::uint16_t kQuestDocuments = 3612;
// Takes the sack under the unit, with no holder named for quest documents: the outcome of the
// underfoot pickup.
Result<int> PickUpSackUnderfoot(World& w, EntityID id);

}  // namespace vellmark::sim
