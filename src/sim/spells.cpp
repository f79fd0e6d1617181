#include <set>

#include "gofmt/gofmt.h"
#include "sim/world.h"

namespace vellmark::sim {

using gofmt::errorf;

bool spellArmPrismatic(std::uint32_t arm) {
  // Only the prismatic spray's arm fires rays.
  constexpr std::uint32_t kPrismaticArm = 14;
  return arm == kPrismaticArm;
}

Result<std::vector<SpellRule>> normaliseSpells(std::vector<SpellRule> spells) {
  std::set<std::uint16_t> seen;
  for (std::size_t i = 0; i < spells.size(); ++i) {
    const SpellRule& r = spells[i];
    if (r.bookInstance || r.bookDefensive != 0)
      return errs::fail("sim: resolved book instance is not a table row");
    if (r.ID == 0)
      return errs::fail(errorf("sim: spell at index %d is id 0, which names no row", i));
    if (r.ManaCost < 0) {
      return errs::fail(errorf("sim: spell %d has a negative mana cost %d", r.ID, r.ManaCost));
    }
    const std::int64_t arm = r.Arm != 0 ? r.Arm : r.ID;
    const bool prismatic = arm > 0 && spellArmPrismatic(static_cast<std::uint32_t>(arm));
    if ((r.HealHostile && !r.Restorative) || (r.SelfCast && !r.Damaging) || r.AreaHits > 2 ||
        (r.AreaHits != 0 && !r.Area) || (r.Rays != 0 && (!prismatic || r.Rays > 100))) {
      return errs::fail(errorf("sim: spell %d sets a target filter its row has no arm for", r.ID));
    }
    if (r.DamageMin < 0 || r.DamageMax < 0) {
      return errs::fail(errorf("sim: spell %d has a negative damage column (%d, %d)", r.ID,
                               r.DamageMin, r.DamageMax));
    }
    if (!seen.insert(r.ID).second) return errs::fail(errorf("sim: spell id %d is repeated", r.ID));
  }
  return spells;
}

std::pair<SpellRule, bool> BookRuleFor(const Entity& unit, const SpellRule& row) {
  const Spellbook& book = unit.Book;
  const bool known = row.ID < 32 && (unit.KnownSpells >> row.ID & 1U) != 0;
  if (book.State == 1 || !known) return {SpellRule{}, false};
  if (book.State == 0) return {row, true};
  if (row.ID < 1 || row.ID > kBookSlots + 1) {
    if (book.State == 2) return {SpellRule{}, false};
    return {row, true};
  }
  if (book.State == 4) return {SpellRule{}, false};
  const bool beyond = row.ID == kBookSlots + 1;
  if (beyond && book.Beyond == BookSlot{}) return {row, true};
  const BookSlot& slot = beyond ? book.Beyond : book.Slots[row.ID - 1];
  SpellRule out = row;
  out.MaxRange = slot.Range;
  out.ManaCost = static_cast<std::int16_t>(slot.ManaCost);
  out.Defensive = slot.Defensive != 0;
  out.bookInstance = true;
  out.bookDefensive = slot.Defensive;
  return {out, true};
}

const SpellRule* firstSpellRow(std::span<const SpellRule> spells, std::int64_t id) {
  for (const SpellRule& r : spells) {
    if (r.ID == id) return &r;
  }
  return nullptr;
}

}  // namespace vellmark::sim
