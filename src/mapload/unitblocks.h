// Unit blocks: the flat record of one placed unit's stats, combat values, spells and gear,
// filled from the definition row its placement resolves to and overlaid with the values the
// map's author wrote into the placement. Actors are made from blocks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "data/equipment.h"
#include "data/units.h"
#include "errs/errs.h"
#include "formats/zmp/map.h"
#include "mapload/gear.h"
#include "sim/actordefinition.h"
#include "sim/source.h"
#include "sim/spells.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

using NativeClass = sim::NativeClass;

struct SpawnBlock {
  sim::NativeActorBasis NativeBasis;
  sim::NativeClass NativeClass;
  std::int32_t Class = 0;
  std::int32_t MaxHP = 0;
  std::int32_t HP = 0;
  bool HasHP = false;
  std::uint8_t Domain = 0;
  std::int32_t Speed = 0;
  std::int32_t SpeedModifier = 0;
  std::uint8_t ScanRange = 0;
  std::uint8_t SeeInvisible = 0;
  std::int32_t DyingTime = 0;
  std::int32_t Withdraw = 0;
  std::int32_t Wimpy = 0;
  data::Combat Combat;
  std::array<std::int32_t, 5> Protection{};
  std::array<std::uint8_t, 5> Resistance{};
  std::uint8_t TokenSize = 0;
  std::int32_t Mana = 0;
  std::int32_t MaxMana = 0;
  std::int32_t HealthRegenPeriod = 0;
  std::int32_t ManaRegenPeriod = 0;
  std::int32_t HealthRegeneration = 0;
  std::int32_t ManaRegeneration = 0;
  std::int32_t RotationSpeed = 0;
  data::Secondary SecondaryDamage;
  std::int32_t XPValue = 0;
  std::int32_t Reaction = 0;
  std::int32_t Mind = 0;
  std::int32_t Spirit = 0;
  std::int32_t Capacity = 0;
  bool Humanoid = false;
  bool GainsXP = false;
  bool SuppressCorpseLoot = false;
  std::int32_t TypeID = 0;
  std::int32_t GoldChance = 0;
  std::int32_t TreasureMin = 0;
  std::int32_t TreasureMax = 0;
  sim::DeathItemRoll DeathItem;
  std::array<std::int32_t, 6> Skill{};
  std::array<std::int32_t, 6> SkillXP{};
  std::uint16_t KindWord = 0;
  std::int32_t MainSkill = 0;
  std::uint32_t KnownSpells = 0;
  sim::Spellbook Book;
  std::array<sim::CreatureSpell, 3> CreatureSpells{};
  WornList Worn{};
  std::vector<ItemInstance> Carried;
  friend bool operator==(const SpawnBlock&, const SpawnBlock&) = default;
};

// The spells a game's books hold: 28 in the first game, 29 (the last in the beyond slot) in
// the second; the first game's without a table or edition.
int BookSpellLimit(const data::Table* table);

// Writes spell n into the book and sets its known bit when n lies in 1 to the limit and the
// rules hold it as rule n - 1; does nothing otherwise.
void insertBookSpell(sim::Spellbook* book, std::uint32_t* known, std::int32_t spell,
                     std::span<const sim::SpellRule> rules, int limit);

struct UnitBook {
  sim::Spellbook Book;
  std::array<sim::CreatureSpell, 3> CreatureSpells{};
  std::uint32_t Known = 0;
  friend bool operator==(const UnitBook&, const UnitBook&) = default;
};
// A Units row's own book from its spell and chance pairs.
UnitBook unitSpellbook(std::span<const std::int32_t> params, std::span<const sim::SpellRule> rules,
                       int limit, std::int32_t type);

struct CreatureBookRow {
  std::int32_t TypeID = 0;
  std::int32_t Face = 0;  // 0 matches any face
  std::vector<std::int32_t> Spells;
  std::array<std::int32_t, 6> Skill{};  // negative: left as it is
};

// The books and skills creatures of a type and face get: a power cell that sets their school
// skills, a known cell of spell bits followed by their school skills, and rows by type and face.
// A cell of 0 is not used.
struct CreatureBooks {
  std::vector<CreatureBookRow> Rows;
  int PowerCell = 0;
  int KnownCell = 0;

  void add(std::int32_t type, std::int32_t face, std::span<const std::int32_t> params,
           std::span<const sim::SpellRule> rules, int limit, std::uint32_t* known,
           sim::Spellbook* book, std::array<std::int32_t, 6>* skills) const;
};
// The first game's creature books, which tables without their own use.
const CreatureBooks& DefaultCreatureBooks();
// The table's creature books, else the first game's.
const CreatureBooks& TableCreatureBooks(const data::Table* table);
// Whether the Units row marks a mage: its known-spell cell under the table's creature books holds
// spells (neither 0 nor -1).
bool UnitMaskMage(const data::Table* table, int row);

// The movement domain of a movement type: 1 for type 2, 2 for type 3, else 0.
std::uint8_t MovementDomain(std::int32_t movement_type);

// The block with the placement's authored body, mind, spirit, reaction, speed and sight.
SpawnBlock withTailStats(SpawnBlock block, const zmp::UnitTail& tail);

// The block of a Units row read as def, with its worn items, standing for the class.
SpawnBlock unitRowBlock(std::int32_t cls, int row, const data::Table* table,
                        const data::UnitDef& def, const WornList& worn);

// The template raised bodies are made from: the "Ghost" Units row at difficulty 2 standing for
// its own type; a zero template without the row or when it does not read.
sim::GhostTemplate ghostTemplate(const data::Table* table);

// The block of a placement at the difficulty (1 to 3). The worn override replaces a person's
// worn items; a creature row keeps its own.
Result<SpawnBlock> blockFor(const data::Table* table, std::int64_t difficulty,
                            const std::optional<WornList>& worn_override,
                            const zmp::Unit& placement);

}  // namespace vellmark::mapload
