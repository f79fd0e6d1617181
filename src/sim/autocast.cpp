// Automatic casts as the attack cycle sees them: the reach a unit attacks from when its
// automatic spell is an attack spell it can cast.
#include <algorithm>
#include <limits>

#include "sim/casting.h"
#include "sim/spellformula.h"
#include "sim/tables.h"
#include "sim/world.h"

namespace vellmark::sim {

Result<std::int32_t> attackRange(const World& w, std::size_t unit) {
  const Entity& e = w.entities[unit];
  const std::int32_t reach = e.Reach;
  if (e.AutoSpell == 0 || e.Book.State == 1) return reach;
  if (e.AutoSpell >= 32 || (e.KnownSpells >> e.AutoSpell & 1U) == 0) return reach;
  const auto [table_row, in_table] = w.Spell(e.AutoSpell);
  if (!in_table || armRowOf(table_row).autoCast.level != 0) return reach;
  const auto [row, accepted] = BookRuleFor(e, table_row);
  if (!accepted || e.Mana < row.ManaCost) return reach;
  const std::int32_t skill = row.School <= 5 ? e.Skill[row.School] : 0;
  const std::int32_t power = spellPowerUnder(w.rules, skill, row, e.Mind);
  const std::int64_t range = spellRangeOf(w.rules, power, row, true);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      range, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace vellmark::sim
