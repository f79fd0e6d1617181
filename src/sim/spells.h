// Spells of the simulation: the spell table, spell books and the casts in flight.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "errs/errs.h"

#include "sim/effectpayload.h"
#include "sim/ids.h"
#include "sim/items.h"

namespace vellmark::sim {

struct SpellRule {
  std::uint16_t ID = 0;
  std::int32_t ManaCost = 0;
  std::int32_t DamageMin = 0;
  std::int32_t DamageMax = 0;
  std::uint8_t School = 0;
  std::uint8_t MaxRange = 0;
  bool TargetsUnit = false;
  bool Damaging = false;
  bool Restorative = false;
  bool Area = false;
  bool Defensive = false;
  bool HealHostile = false;
  bool SelfCast = false;
  std::uint8_t AreaHits = 0;
  std::uint8_t Rays = 0;
  std::int32_t AreaDuration = 0;
  std::uint8_t Distribution = 0;
  std::uint8_t Radius = 0;
  std::int32_t SpellDuration = 0;
  std::uint8_t EffectKind = 0;
  std::uint8_t EffectMode = 0;
  std::int32_t EffectMagnitude = 0;
  std::uint16_t EffectDuration = 0;
  std::uint8_t Complication = 0;
  std::uint8_t Delivery = 0;
  std::int32_t EffectSpeed = 0;
  // The spell's arm in the arm catalogue; 0 means its ID, -1 no row.
  std::int32_t Arm = 0;
  bool bookInstance = false;
  std::uint8_t bookDefensive = 0;
  // Cast from an item (a scroll or a weapon), not from a book.
  bool itemCast = false;
  friend bool operator==(const SpellRule&, const SpellRule&) = default;
};

struct BookSlot {
  std::uint8_t Range = 0;
  std::uint8_t Defensive = 0;
  std::uint16_t ManaCost = 0;
  friend bool operator==(const BookSlot&, const BookSlot&) = default;
};

inline constexpr int kBookSlots = 28;

struct Spellbook {
  std::uint8_t State = 0;
  std::array<BookSlot, kBookSlots> Slots{};
  BookSlot Beyond;
  friend bool operator==(const Spellbook&, const Spellbook&) = default;
};

// One creature spell slot: the spell and its chance out of 32768.
struct CreatureSpell {
  std::uint32_t ID = 0;
  std::uint32_t Threshold = 0;
  bool present() const { return ID != 0 || Threshold != 0; }
  friend bool operator==(const CreatureSpell&, const CreatureSpell&) = default;
};

namespace detail {
// A cast a mission script queued, as the world's queue holds it.
struct ScriptCast {
  std::uint8_t FromX = 0;
  std::uint8_t FromY = 0;
  std::uint8_t ToX = 0;
  std::uint8_t ToY = 0;
  std::uint8_t Spell = 0;
  std::uint16_t Power = 0;
  std::uint32_t Target = 0;
  bool AtUnit = false;
  friend bool operator==(const ScriptCast&, const ScriptCast&) = default;
};
}  // namespace detail

// A queued script cast as callers outside the queue see it: the same fields, widened.
struct ScriptCast {
  std::int32_t FromX = 0;
  std::int32_t FromY = 0;
  std::int32_t ToX = 0;
  std::int32_t ToY = 0;
  std::uint16_t Spell = 0;
  std::uint16_t Power = 0;
  EntityID Target = 0;
  bool AtUnit = false;
  friend bool operator==(const ScriptCast&, const ScriptCast&) = default;
};

struct BookCast {
  EntityID Caster = 0;
  EntityID Target = 0;
  std::uint16_t Spell = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::uint8_t Remaining = 0;
  bool AtCell = false;
  std::uint8_t Phase = 0;
  std::uint8_t Progress = 0;
  bool Complete = false;
  bool Retained = false;
  bool Paid = false;
  friend bool operator==(const BookCast&, const BookCast&) = default;
};

struct ScrollCast {
  EntityID Caster = 0;
  EntityID Target = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::uint16_t Index = 0;
  bool AtCell = false;
  bool Started = false;
  bool Queued = false;
  std::uint8_t Remaining = 0;
  ItemInstance Item;
  std::uint64_t Reservation = 0;  // the session handle holding a registered scroll, or 0
  friend bool operator==(const ScrollCast&, const ScrollCast&) = default;
};

// A structure that casts on its own: its cell, spell, power and reach, and its owner.
struct BuildingCaster {
  std::uint8_t X = 0;
  std::uint8_t Y = 0;
  std::uint8_t Spell = 0;
  std::uint8_t Power = 0;
  std::uint8_t Reach = 0;
  std::uint32_t Owner = 0;
  std::uint16_t Cell = 0;  // Y * 256 + X
  friend bool operator==(const BuildingCaster&, const BuildingCaster&) = default;
};

// The unit whose fine position is a delivery's destination point for timing.
struct AreaAim {
  EntityID Target = 0;
  bool Has = false;
  friend bool operator==(const AreaAim&, const AreaAim&) = default;
};

// A cast in flight from its caster to a unit or a cell; it lands when its time runs out.
struct SpellDelivery {
  // Restored deliveries only: the landing builds a sacrifice payload from the caster.
  bool ConstructSacrifice = false;
  std::uint64_t BirthTick = 0;
  // The first delivery of a prismatic fan paid from a book; cleared on release.
  bool FanHead = false;
  EntityID Caster = 0;
  EntityID Target = 0;
  bool HasCaster = false;
  std::int32_t FromX = 0;
  std::int32_t FromY = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  SpellRule Rule;
  std::int32_t Power = 0;
  std::uint16_t Remaining = 0;
  bool AtCell = false;
  std::uint8_t Facing = 0;
  bool FixedFacing = false;
  std::optional<SavedEffect> Payload;
  bool Released = false;
  std::optional<AreaSaveState> Current;
  bool TransportStopped = false;
  bool ChildStopped = false;
  AreaAim aim;
  friend bool operator==(const SpellDelivery&, const SpellDelivery&) = default;
};

struct Entity;

// The first row of the spell table with the identity; none when no row has it.
const SpellRule* firstSpellRow(std::span<const SpellRule> spells, std::int64_t id);

// The row as the unit casts it from its book, and true; a zero row and false when the book
// refuses the spell.
std::pair<SpellRule, bool> BookRuleFor(const Entity& unit, const SpellRule& row);

// Whether the arm row of an arm identity fires prismatic rays.
bool spellArmPrismatic(std::uint32_t arm);
// The spell table a world keeps, or the first refusal.
Result<std::vector<SpellRule>> normaliseSpells(std::vector<SpellRule> spells);
// The spell book's own check against the known spells.
std::optional<Error> validateSpellbook(std::uint32_t known, const Spellbook& book);

}  // namespace vellmark::sim
