// Spell books and spell rules at mission start: the install's spell rows made into the
// mission's spell table (with the mods' edits and, in the second game, each spell's arm), and
// the map's own spells given to the units it places.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "data/spells.h"
#include "errs/errs.h"
#include "sim/spells.h"

namespace vellmark::data {
class Table;
}
namespace vellmark::zmp {
struct Map;
}

namespace vellmark::mapload {

struct SpawnBlock;

// The mission's spell table: the table's built rules when it carries them, else built from
// its spell rows. No table, or spell rows that do not load, give an empty table.
std::vector<sim::SpellRule> SpellRules(const data::Table* table);
// The same, with the load failure that SpellRules passes over as an empty table.
Result<std::vector<sim::SpellRule>> CheckedSpellRules(const data::Table* table);
// Builds the spell table once and keeps it in the table, so that every later SpellRules of
// this table (or of its copies) reuses it.
void BuildSpellRules(data::Table& table);

// Spell row i as rule i + 1.
std::vector<sim::SpellRule> spellRules(std::span<const data::Spell> spells);

// Each rule's arm from the second game's catalogue (none past its end), and whether the spell
// damages or heals as that arm decides.
void SecondGameSpellArms(std::vector<sim::SpellRule>& rules);

// Puts the spells the map's enchantment records give the unit into the block: into its book
// when it has one or knows no spell by bits, else as known-spell bits.
void giveMapSpells(SpawnBlock& block, const zmp::Map* map, std::uint16_t unit_id,
                   const data::Table* table);

}  // namespace vellmark::mapload
