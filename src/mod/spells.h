// The spell edits of the active mods, layered: the rows that edit one spell each and the
// global ratios, formula tables and book size. Every value keeps the line of its key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellmark::mod {

struct SpellInt {
  bool Set = false;
  std::int32_t Val = 0;
  int Line = 0;
  friend bool operator==(const SpellInt&, const SpellInt&) = default;
};

struct SpellBool {
  bool Set = false;
  bool Val = false;
  int Line = 0;
  friend bool operator==(const SpellBool&, const SpellBool&) = default;
};

struct SpellChoice {
  bool Set = false;
  std::string Val;
  int Line = 0;
  friend bool operator==(const SpellChoice&, const SpellChoice&) = default;
};

struct SpellTable {
  bool Set = false;
  std::vector<std::int32_t> Vals;
  int Line = 0;
  friend bool operator==(const SpellTable&, const SpellTable&) = default;
};

// Num / Den; the reader keeps Den at 1 or more.
struct SpellRatio {
  bool Set = false;
  std::int64_t Num = 0;
  std::int64_t Den = 1;
  int Line = 0;
  friend bool operator==(const SpellRatio&, const SpellRatio&) = default;
};

struct SpellGlobal {
  SpellRatio Damage;          // "damage_mul"
  SpellRatio Heal;            // "heal_mul"
  SpellRatio Mana;            // "mana_mul"
  SpellRatio Range;           // "range_mul"
  SpellRatio Radius;          // "radius_mul"
  SpellRatio Duration;        // "duration_mul"
  SpellTable Power;           // "power"
  SpellTable DamageFactor;    // "damage_factor"
  SpellTable RangeBonus;      // "range_bonus"
  SpellTable DurationFactor;  // "duration_factor"
  SpellInt BookSize;          // "book_size"
  std::string BookSizeMod;    // the mod and file that set the book size
  std::string BookSizeFile;
  int Line = 0;

  // The keys of the global settings a mod sets, in the order above; empty when none.
  std::vector<std::string> Globals() const;
  friend bool operator==(const SpellGlobal&, const SpellGlobal&) = default;
};

struct SpellEffectEdit {
  int Line = 0;
  std::string Kind;  // an effect kind's name; empty when not given
  std::string Mode;  // an effect mode's name; empty when not given
  SpellInt Magnitude;
  SpellInt Duration;
  friend bool operator==(const SpellEffectEdit&, const SpellEffectEdit&) = default;
};

// One [[spell]] row: the spell it edits (its name, "_" allowed for blanks) and what it sets.
struct SpellRow {
  std::string Mod;
  std::string File;
  int Line = 0;
  std::string Target;
  SpellInt Mana;
  SpellInt Range;
  SpellInt Radius;
  SpellInt Rays;
  SpellInt Duration;
  SpellInt AreaLife;
  SpellInt DamageMin;
  SpellInt DamageMax;
  std::optional<SpellEffectEdit> Effect;
  SpellBool HealHostile;
  SpellBool SelfCast;
  SpellChoice AreaHits;  // "all", "not_own" or "hostile"
  SpellTable Power;
  SpellTable DamageFactor;
  SpellTable RangeBonus;
  SpellTable DurationFactor;
  SpellTable Magnitude;
  SpellBool Off;
  SpellInt BookPosition;
  friend bool operator==(const SpellRow&, const SpellRow&) = default;
};

struct SpellData {
  SpellGlobal Global;
  std::vector<SpellRow> Rows;  // in layering order
  friend bool operator==(const SpellData&, const SpellData&) = default;
};

}  // namespace vellmark::mod
