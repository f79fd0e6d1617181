// Spell formula tables a mod may install in place of the game's built-in curves: for each of
// five formulas, one list per spell read by skill level, checked against fixed limits.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "errs/errs.h"
#include "rules/rules.h"

namespace vellmark::data {

enum class SpellFormula : std::uint8_t {
  Power = 0,
  DamageFactor = 1,
  RangeBonus = 2,
  DurationFactor = 3,
  Magnitude = 4,
};

// "power", "damage_factor", "range_bonus", "duration_factor", "magnitude".
std::string String(SpellFormula f);

using SpellFormulaList = std::optional<std::vector<std::int32_t>>;

// What a mod gives: a global list per formula, and per formula a list per spell number
// (index 0 unused); any list may be absent.
struct SpellFormulaSet {
  std::array<SpellFormulaList, rules::kSpellFormulas> Global;
  std::array<std::array<SpellFormulaList, rules::kSpellTableRows>, rules::kSpellFormulas> Spell;

  bool Empty() const;
};

// The checked tables of a set: each spell's own list, else its formula's global list. An
// empty set gives none (the built-in curves).
Result<std::shared_ptr<const rules::SpellTables>> SpellTablesFrom(const SpellFormulaSet& set);

// The rules with the set's tables installed (an empty set removes any installed ones), or the
// set's refusal.
Result<rules::Rules> WithSpellFormulas(const rules::Rules& r, const SpellFormulaSet& set);
// Whether the rules carry installed spell tables.
inline bool HasSpellFormulas(const rules::Rules& r) {
  return r.Spell() != nullptr;
}

// The list of a formula and spell number 1 to 29 in installed tables (rules.Spell()); none when
// no tables are installed or the spell or formula is outside them.
const std::vector<std::int32_t>* SpellFormulaTable(const rules::SpellTables* tables,
                                                   SpellFormula formula, int spell);

// The list's entry for a skill level, the level held inside the list; none without a list.
std::optional<std::int32_t> SpellFormulaAt(const rules::SpellTables* tables, SpellFormula formula,
                                           int spell, std::int32_t level);

}  // namespace vellmark::data
