// Book ranges follow their holder's skills: a slot's range is the range of its spell at the
// power the holder now casts it with, under the mission's rules or the game's own power rule.
#include <algorithm>
#include <span>

#include "exact/exact.h"
#include "sim/casting.h"
#include "sim/savedstate.h"
#include "sim/spellbook.h"
#include "sim/spellformula.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

// Gives every known slot spell of the rows the range `range_of(skill, row)`.
template <class RangeOf>
void refreshSlots(Entity& e, std::span<const SpellRule> rows, RangeOf range_of) {
  if (!HasInstances(e.Book)) return;
  for (const SpellRule& row : rows) {
    BookSlot* slot = Slot(e.Book, row.ID);
    if (slot == nullptr || (e.KnownSpells >> row.ID & 1U) == 0) continue;
    const std::int32_t skill = row.School <= 5 ? e.Skill[row.School] : 0;
    slot->Range = exact::wrapUint8(range_of(skill, row));
  }
}

void refreshRows(World& w, std::size_t unit, std::span<const SpellRule> rows) {
  RefreshBookUnder(w.rules, w.entities[unit], rows);
}

}  // namespace

void RefreshBookUnder(const rules::Rules& rules, Entity& e, std::span<const SpellRule> rows) {
  refreshSlots(e, rows, [&](std::int32_t skill, const SpellRule& row) {
    return spellRangeOf(rules, spellPowerUnder(rules, skill, row, e.Mind), row, true);
  });
}

Status RefreshBook(World& w, std::size_t unit) {
  refreshRows(w, unit, w.spells);
  return {};
}

Status refreshAppliedBook(World& w, std::size_t unit, std::uint16_t spell) {
  const Entity& e = w.entities[unit];
  if (!HasInstances(e.Book)) return {};
  const auto [row, found] = w.Spell(spell);
  if (spell == 0 || !found) return {};
  const std::uint16_t catalogue = w.game.spellGame == 0 ? 28 : w.game.spellGame == 1 ? 29 : 0;
  if (spell > std::min<std::uint16_t>(29, catalogue)) return {};
  refreshRows(w, unit, std::span<const SpellRule>(&row, 1));
  return refreshSavedBookRoots(w);
}

std::int64_t originalSpellRange(std::int32_t skill, std::int32_t mind, const SpellRule& row) {
  std::int32_t s = exact::wrapInt16(skill);
  // Schools 1 to 5 count at most 100 points of skill; school 0 and the rest are not capped.
  if (row.School >= 1 && row.School <= 5) s = std::min(s, 100);
  const std::int32_t power = std::clamp(s + exact::wrapInt16(mind) - 30, 0, 100);
  return spellRangeOf(rules::Rules{}, power, row, true);
}

void RefreshOriginalBook(Entity& unit, std::span<const SpellRule> rows) {
  refreshSlots(unit, rows, [&](std::int32_t skill, const SpellRule& row) {
    return originalSpellRange(skill, unit.Mind, row);
  });
}

Result<std::int64_t> RefreshPlayerBooks(World& w, std::uint32_t owner) {
  std::int64_t refreshed = 0;
  for (std::size_t row = 0, n = w.entities.size(); row < n; ++row) {
    const Entity& e = w.entities[row];
    if (e.Owner != owner || !HasInstances(e.Book)) continue;
    VM_CHECK(RefreshBook(w, row));
    VM_CHECK(refreshSavedBookRoots(w));
    ++refreshed;
  }
  return refreshed;
}

}  // namespace vellmark::sim
