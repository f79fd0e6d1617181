// Operations that change a running mission outside the rules of play, called between ticks by
// the chat commands of the mission front end.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "errs/errs.h"
#include "sim/world.h"

namespace vellmark::sim {

// Raises a unit's protections to 100; false when the unit is unknown or its game-form record
// cannot be changed.
bool CheatGod(World& w, EntityID id);

// Teaches a unit a spell of 1 to 31 that the spell table lists; whether the unit knows it
// afterwards (never while its book is closed to learning).
bool CheatSpell(World& w, EntityID id, std::uint32_t spell);

// Adds to a slot's purse, holding at the purse's top value rather than wrapping; false for a
// slot of 50 or more.
bool CheatAddGold(World& w, std::uint32_t slot, std::uint32_t amount);

// Puts a new stack (no object identity yet, a code, 1 to 65,535 items, at most 4,096 effects)
// into the unit's pack, all or nothing; false when anything refuses it.
bool CheatAddItem(World& w, EntityID id, const ItemStack& stack);

// Weakens a unit: body, reaction and mind 10, spirit 1, its spell book refreshed; all or nothing,
// false when the unit is unknown or its game-form record cannot be changed.
bool CheatCurse(World& w, EntityID id);

void SetSafeMode(World& w, bool on);
void SetSmoothRegen(World& w, bool on);

// Takes the offered sack off the ground for the unit.
using PickupStep = std::function<Status(World& w, const Sack& sack)>;
// Takes every sack off the ground for one unit, all or nothing: a failing sack leaves every sack
// where it was.
Status cheatPickupEach(World& w, EntityID id, const PickupStep& pickup);

// Creates a unit from a template at the free cell nearest an anchor on the map.
Result<EntityID> CheatSummon(World& w, std::span<const ItemStack> stacks, std::int32_t x,
                             std::int32_t y, Entity unit, const WornSlots& worn);

}  // namespace vellmark::sim
