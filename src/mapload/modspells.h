// Mod spells: the mods' spell rows and global ratios applied to the install's spells before
// they become the mission's spell table, the settings only the table's rules carry, the
// refusal of rows that make no sense for their spell or game, the per-spell formula tables,
// and the book edits of the spell catalogue.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/spellcatalogue.h"
#include "data/spellformulas.h"
#include "data/spells.h"
#include "errs/errs.h"
#include "mod/spells.h"
#include "rules/rules.h"
#include "sim/spells.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

// The damage ceilings of the two games' spells.
inline constexpr int kFirstGameDamageCeiling = 6898;
inline constexpr int kSecondGameDamageCeiling = 255;

// The table's spell game: 0 the first game, 1 the second (the first without an edition).
rules::SpellGame SpellGameOf(const data::Table* table);

// The index of the first named spell whose name is `name` with "_" read as blanks; -1 when
// none is.
int modSpellIndex(std::span<const data::Spell> spells, std::string_view name);
// The spell number (index + 1) of the table's spell of that name; none without one.
std::optional<std::uint16_t> ModSpellNumber(const data::Table* table, std::string_view name);

// Why a row is refused, at the line of the key at fault; an empty message accepts it.
struct SpellRefusal {
  int Line = 0;
  std::string Message;
  friend bool operator==(const SpellRefusal&, const SpellRefusal&) = default;
};
SpellRefusal ModSpellRefusal(const data::Table* table, const mod::SpellRow& row);
SpellRefusal modSpellFormulaRefusal(rules::SpellGame game, const data::Spell& spell,
                                    const sim::SpellRule& rule, const mod::SpellRow& row);

// Applies the rows (a later row over an earlier one) and then the global ratios to what no row
// set, clamping each value to its range; damage to 0 .. `damage_ceiling`.
void applyModSpells(const data::Table* table, std::vector<data::Spell>& spells, int damage_ceiling,
                    const mod::SpellData& data);
// Applies heal hostile, self cast, rays and area hits to the rules of the rows' spells.
void applyModSpellTargets(std::vector<sim::SpellRule>& rules, std::span<const data::Spell> spells,
                          const mod::SpellData& data);

// The formula tables the mods give: the global lists, then each row's lists for its spell
// (spells 1 to 29). Fault is "the game has no spell table" when rows give lists and the table
// has no spells; the global lists are filled even then.
struct SpellFormulaTables {
  data::SpellFormulaSet Set;
  std::optional<Error> Fault;
};
SpellFormulaTables SpellFormulas(const data::Table* table, const mod::SpellData& data);

// The table's spell catalogue and book size with the mods' book edits. A refused edit leaves
// them unedited and names the row (at the line of its key) and the reason.
struct ModSpellCatalogue {
  data::SpellGameProfile Profile;  // the catalogue and its book size (Positions)
  mod::SpellRow Refused;
  std::string Message;
};
ModSpellCatalogue ModSpellProfile(const data::Table* table, const mod::SpellData& data);
// The catalogue and book size under the table's own mods.
data::SpellGameProfile SpellGameProfileOf(const data::Table* table);

}  // namespace vellmark::mapload
