// What a spell does at a given power: its power from the caster's skill, its damage pair and
// damage roll, its ranges and durations, and the per-game formula row; and the shown
// characteristics of a spell and of a weapon's spell. Only the row's roll members draw.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "rules/rules.h"
#include "sim/spells.h"

namespace vellmark::sim {

struct World;
struct Entity;
struct SpellArm;

// Base and spread of a spell's damage (or heal, or drain).
struct SpellDamage {
  std::int64_t Base = 0;
  std::int64_t Spread = 0;
  friend bool operator==(const SpellDamage&, const SpellDamage&) = default;
};

struct SpellCharacteristics {
  std::int32_t SkillLevel = 0;
  std::int32_t SkillXP = 0;
  std::int32_t Power = 0;
  std::int32_t ManaCost = 0;
  std::int64_t Range = 0;
  std::uint16_t Duration = 0;
  std::uint8_t Radius = 0;
  std::int64_t DamageMin = 0;
  std::int64_t DamageMax = 0;
  std::int32_t Magnitude = 0;
  bool HasMagnitude = false;
  friend bool operator==(const SpellCharacteristics&, const SpellCharacteristics&) = default;
};

struct WeaponSpellCharacteristics {
  std::uint16_t Spell = 0;
  std::uint16_t Arm = 0;
  std::int64_t DamageMin = 0;
  std::int64_t DamageMax = 0;
  std::uint16_t Duration = 0;
  std::uint16_t MaxDuration = 0;
  std::uint8_t Range = 0;
  std::uint8_t Rays = 0;
  bool HasDamage = false;
  bool HasDuration = false;
  friend bool operator==(const WeaponSpellCharacteristics&,
                         const WeaponSpellCharacteristics&) = default;
};

// The per-game formula row (chosen by the profile's spell game; a value above 1 reads row 0).
struct SpellRow {
  // The drained amount, and the kill credit a drain leaves.
  std::int64_t (*drainAmount)(World& w, std::size_t target, std::int64_t low, std::int64_t spread);
  void (*drainCredit)(World& w, std::size_t caster, std::size_t target, const SpellRule& rule);
  // One spell hit's damage; `caster` may lie outside the unit list; `school` is the flag byte.
  std::int64_t (*damage)(World& w, std::int64_t caster, std::size_t target, std::int64_t low,
                         std::int64_t spread, std::uint8_t school);
  std::int64_t (*heal)(World& w, std::int64_t low, std::int64_t spread);
  SpellDamage (*columns)(std::int32_t low, std::int32_t high, std::int32_t power);
  bool wholeColumns;
  std::int32_t (*poison)(std::int32_t magnitude, std::int32_t power);
  bool armRows;
  bool tailSpell;
};

const SpellRow& spellRow(rules::SpellGame game);
// The row of the world's form game profile (row 0 without one).
const SpellRow& formSpellRow(const World& w);
// The row of the world's own game profile.
const SpellRow& worldSpellRow(const World& w);

// The arm row a rule reaches (all false for an identity without a row).
const SpellArm& armRowOf(const SpellRule& rule);
const SpellArm& armRow(std::uint16_t arm);

// The entry of a mod's formula table for the spell at x clamped to the table, when it has one.
// Formulas: 0 power, 1 damage factor, 2 range bonus, 3 duration factor, 4 magnitude.
std::optional<std::int32_t> spellTableEntry(const rules::Rules& rules, int formula,
                                            std::uint16_t spell, std::int64_t x);

// The first game's damage columns and poison, in its own binary64 arithmetic.
SpellDamage SpellRecordDamage(std::int32_t low, std::int32_t high, std::int32_t power);
SpellDamage SpellColumnDamage(std::int32_t low, std::int32_t high, std::int32_t power);
std::int32_t PoisonMagnitude(std::int32_t magnitude, std::int32_t power);
// The second game's damage columns, in integers.
SpellDamage spellDamage(std::int32_t low, std::int32_t high, std::int32_t power);

// The damage rolls of the two games.
std::int64_t directDamage(World& w, std::int64_t caster, std::size_t target, std::int64_t base,
                          std::int64_t spread, std::uint8_t school);
std::int64_t secondSpellDamage(World& w, std::size_t target, std::int64_t base, std::int64_t spread,
                               std::uint8_t school);

std::int32_t spellPowerUnder(const rules::Rules& rules, std::int32_t skill, const SpellRule& rule,
                             std::int32_t mind);
SpellDamage damageUnder(const SpellRow& row, const rules::Rules& rules, const SpellRule& rule,
                        std::int32_t power);
// (base, base + max(spread, 0)).
std::pair<std::int64_t, std::int64_t> SpellDamagePair(rules::SpellGame game,
                                                      const rules::Rules& rules,
                                                      const SpellRule& rule, std::int32_t power);
bool spellDamageExceedsPayload(const SpellRow& row, const rules::Rules& rules,
                               const SpellRule& rule, std::int32_t power);

std::int64_t spellRange(std::int32_t power, const SpellRule& rule);
std::int64_t spellRecordRange(std::int32_t power, const SpellRule& rule);
std::int64_t spellRangeUnder(const rules::Rules& rules, std::int32_t power, const SpellRule& rule);
std::int64_t spellRecordRangeUnder(const rules::Rules& rules, std::int32_t power,
                                   const SpellRule& rule);
std::int64_t spellRangeOf(const rules::Rules& rules, std::int32_t power, const SpellRule& rule,
                          bool computed);
// The lowest and highest computed range over powers 0..255.
std::pair<std::int64_t, std::int64_t> rangeSpan(const World& w, const SpellRule& rule);

// Duration kinds of spellDurationOf.
inline constexpr std::uint8_t kRecordDuration = 0;
inline constexpr std::uint8_t kAreaLifeDuration = 1;
inline constexpr std::uint8_t kPointDuration = 2;

std::uint16_t lastingTicks(std::int32_t level, std::int64_t base, std::uint8_t law);
std::uint16_t segmentedTicks(std::int32_t level, std::int64_t base, std::uint8_t law);
std::uint16_t spellLastingTicks(std::int32_t power, const SpellRule& rule);
std::uint16_t spellRecordDuration(std::int32_t power, const SpellRule& rule);
std::uint16_t areaLife(std::uint16_t power, const SpellRule& rule);
std::uint16_t spellLastingTicksUnder(const SpellRow& row, const rules::Rules& rules,
                                     const SpellRule& rule, std::int32_t power);
std::uint16_t spellRecordDurationUnder(const SpellRow& row, const rules::Rules& rules,
                                       const SpellRule& rule, std::int32_t power);
std::uint16_t spellPointDurationUnder(const SpellRow& row, const rules::Rules& rules,
                                      const SpellRule& rule, std::int32_t power);
std::uint16_t spellDurationOf(const SpellRow& row, const rules::Rules& rules, const SpellRule& rule,
                              std::int32_t power, std::uint8_t kind);
// 0 no area, 1 instant, 2 staged, 3 lasting.
std::uint8_t AreaMode(const SpellRule& rule);
// Whether a duration-factor table may apply to the spell in that game.
bool DurationTableRule(rules::SpellGame game, const SpellRule& rule);

std::uint16_t ArmID(const SpellRule& rule);
std::int64_t RayLimit(const SpellRule& rule, std::int32_t power);

SpellCharacteristics SpellCharacteristicsAtPower(rules::SpellGame game, const rules::Rules& rules,
                                                 const SpellRule& rule, std::int32_t power);
SpellCharacteristics SpellCharacteristicsFor(rules::SpellGame game, const rules::Rules& rules,
                                             const Entity& unit, const SpellRule& rule);

// A weapon's spell at a power; none (a zero record and false) when it is no weapon spell.
std::pair<WeaponSpellCharacteristics, bool> weaponSpellCharacteristics(rules::SpellGame game,
                                                                       const rules::Rules& rules,
                                                                       const SpellRule& rule,
                                                                       std::int32_t power);
std::pair<WeaponSpellCharacteristics, bool> WeaponSpellCharacteristicsFor(
    rules::SpellGame game, const rules::Rules& rules, const Entity& unit,
    std::span<const SpellRule> spells);
struct WeaponDamage {
  std::int64_t Base = 0;
  std::int64_t Spread = 0;
  bool Ok = false;
  friend bool operator==(const WeaponDamage&, const WeaponDamage&) = default;
};
WeaponDamage WeaponSpellDamageFor(rules::SpellGame game, const rules::Rules& rules,
                                  const Entity& unit, std::span<const SpellRule> spells);
WeaponDamage WeaponSpellDamage(const World& w, EntityID unit);

}  // namespace vellmark::sim
