// Creature casts: the draw of a creature spell, whether the pick is kept, and starting or arming
// the cast of an engaged creature.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct Entity;
struct SavedActorOrder;

// Draws once for every slot with a spell; the last slot whose draw passes its threshold wins
// (0 for none).
std::uint32_t creatureSpellPick(World& w, const Entity& caster);
// Whether the unit's book holds the spell: a usable book and the spell's bit in its known set.
bool knowsBookSpell(const Entity& e, std::uint32_t spell);
bool creatureKeepsPick(const World& w, std::size_t caster, EntityID victim, std::uint32_t spell);
// Starts the cast at once, or arms it when the caster is between cells.
Result<bool> startEngageCast(World& w, std::size_t caster, EntityID victim, EntityID target,
                             std::int32_t x, std::int32_t y, bool at_cell, std::uint16_t spell);
// Queues a retained cast that approaches the victim until it can start.
Result<bool> armCreatureCast(World& w, std::size_t caster, EntityID victim, EntityID target,
                             std::int32_t x, std::int32_t y, bool at_cell, std::uint16_t spell);

// A saved group order's block as the byte form writes it: the creature spell window (bytes 120
// to 143) zeroed while it repeats the unit's slots.
std::array<std::uint8_t, 144> maskedOrderRaw(const World& w, const SavedActorOrder& o);
// Writes the units' slots into the all-zero windows of their saved group orders.
void fillOrderSlotWindows(World& w);

// Section 103: the units' creature spell slots.
Result<std::vector<std::uint8_t>> appendCreatureSpells(const World& w,
                                                       std::vector<std::uint8_t> form);
Status unmarshalCreatureSpells(World& w, std::span<const std::uint8_t> form, bool proven);

}  // namespace vellmark::sim
