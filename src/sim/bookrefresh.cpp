// Book ranges follow their holder's skills: a slot's range is the range of its spell at the
// power the holder now casts it with.
#include <algorithm>
#include <span>

#include "exact/exact.h"
#include "sim/casting.h"
#include "sim/savedstate.h"
#include "sim/spellformula.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

void refreshRows(World& w, std::size_t unit, std::span<const SpellRule> rows) {
  Entity& e = w.entities[unit];
  if (e.Book.State != 2 && e.Book.State != 3) return;
  for (const SpellRule& row : rows) {
    if (row.ID < 1 || row.ID > kBookSlots + 1 || (e.KnownSpells >> row.ID & 1U) == 0) continue;
    const std::int32_t skill = row.School <= 5 ? e.Skill[row.School] : 0;
    const std::int32_t power = spellPowerUnder(w.rules, skill, row, e.Mind);
    const std::uint8_t range = exact::wrapUint8(spellRangeOf(w.rules, power, row, true));
    BookSlot& slot = row.ID == kBookSlots + 1 ? e.Book.Beyond : e.Book.Slots[row.ID - 1];
    slot.Range = range;
  }
}

}  // namespace

Status RefreshBook(World& w, std::size_t unit) {
  refreshRows(w, unit, w.spells);
  return {};
}

Status refreshAppliedBook(World& w, std::size_t unit, std::uint16_t spell) {
  const Entity& e = w.entities[unit];
  if (e.Book.State != 2 && e.Book.State != 3) return {};
  const auto [row, found] = w.Spell(spell);
  if (spell == 0 || !found) return {};
  const std::uint16_t catalogue = w.game.spellGame == 0 ? 28 : w.game.spellGame == 1 ? 29 : 0;
  if (spell > std::min<std::uint16_t>(29, catalogue)) return {};
  refreshRows(w, unit, std::span<const SpellRule>(&row, 1));
  return refreshSavedBookRoots(w);
}

}  // namespace vellmark::sim
