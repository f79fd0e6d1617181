// The spells of a game as the Spells table of data.bin gives them: checked and clamped rows,
// each classified as damaging or restorative, with its effect text parsed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/tables.h"
#include "errs/errs.h"

namespace vellmark::data {

// What an effect changes: health 1, speed 2, scan range 3, absorption 4, then the four
// protections (fire, water, air, earth) 5 to 8.
using SpellEffectKind = std::uint8_t;
// How it acts, one bit each: duration 1, continuous 2, charges 4, single use 8.
using SpellEffectMode = std::uint8_t;

// The zero record means no effect.
struct SpellEffect {
  SpellEffectKind Kind = 0;
  SpellEffectMode Mode = 0;
  std::int32_t Magnitude = 0;
  std::uint16_t Duration = 0;

  friend bool operator==(const SpellEffect&, const SpellEffect&) = default;
};

struct Spell {
  std::string Name;
  std::int32_t Complication = 0;  // 0..255
  std::int32_t ManaCost = 0;
  std::int32_t School = 0;
  bool TargetsUnit = false;
  std::int32_t Delivery = 0;
  std::int32_t EffectSpeed = 0;
  std::int32_t MaxRange = 0;
  std::int32_t DamageMin = 0;
  std::int32_t DamageMax = 0;
  bool Defensive = false;
  bool Area = false;
  std::uint8_t Distribution = 0;
  std::uint8_t Radius = 0;
  std::int32_t AreaDuration = 0;
  std::int32_t SpellDuration = 0;
  std::string Effects;
  SpellEffect Effect;
  bool Damaging = false;
  bool Restorative = false;

  friend bool operator==(const Spell&, const Spell&) = default;
};

// The spells of rows 1 onward (element n - 1 is row n), blank rows at the end left out. No
// table gives no spells.
Result<std::vector<Spell>> LoadSpells(const Collection* table);

// A row with an empty name and no cells.
bool blankSpellEntry(const Collection* table, int row);

// (damaging, restorative) of a spell with the first game's spell number `number`.
std::pair<bool, bool> ClassifySpell(std::int64_t number, std::int32_t damage_min,
                                    std::int32_t damage_max);

// The effect kind and mode a name stands for (matched in lower case); 0 for any other name.
SpellEffectKind SpellEffectKindNamed(std::string_view name);
SpellEffectMode SpellEffectModeNamed(std::string_view name);
// The name of an effect kind or mode; empty for a value without one.
std::string_view SpellEffectKindName(SpellEffectKind kind);
std::string_view SpellEffectModeName(SpellEffectMode mode);

// "Kind = magnitude : mode duration", before the first comma; the zero effect when any part
// is not understood.
SpellEffect parseSpellEffect(std::string_view text);

}  // namespace vellmark::data
