// Spell-book roots: the registry's spell records of each actor's book, kept in line with the
// actor's live book and checked against it.
#include <algorithm>
#include <map>

#include "exact/exact.h"

#include "sim/savedobjectsworld.h"
#include "sim/savedstate.h"
#include "sim/spellbook.h"
#include "sim/spellformula.h"
#include "sim/world.h"

namespace vellmark::sim {

BookSlotValueList BookSlotValues(const rules::Rules& rules, Entity actor,
                                 std::span<const SpellRule> spells) {
  const auto knows = [&](std::uint32_t spell) { return (actor.KnownSpells >> spell & 1U) != 0; };
  if (actor.Book.State == 0) {
    // A book never set up is valued as the one the actor would get now.
    actor.Book = Spellbook{.State = 2};
    for (const SpellRule& rule : spells) {
      if (rule.ID < 1 || rule.ID > kSavedBookSlots || !knows(rule.ID)) continue;
      BookSlot& slot = actor.Book.Slots[rule.ID - 1];
      slot.ManaCost = static_cast<std::uint16_t>(rule.ManaCost);
      if (rule.Defensive) slot.Defensive = 1;
    }
    RefreshBookUnder(rules, actor, spells);
  }
  BookSlotValueList values{};
  if (actor.Book.State != 2 && actor.Book.State != 3) return values;
  for (std::size_t k = 0; k < kSavedBookSlots; ++k) {
    if (!knows(static_cast<std::uint32_t>(k + 1))) continue;
    const BookSlot& slot = actor.Book.Slots[k];
    values[k] = SourceItemSpell{.Present = true,
                                .ID = static_cast<std::uint8_t>(k + 1),
                                .Range = slot.Range,
                                .Defensive = slot.Defensive,
                                .ManaCost = slot.ManaCost};
  }
  return values;
}

namespace {

const SavedBookRoot* rootOf(const SavedObjects& registry, EntityID entity) {
  const auto it = std::ranges::lower_bound(registry.BookRoots, entity, {}, &SavedBookRoot::Entity);
  return it != registry.BookRoots.end() && it->Entity == entity ? &*it : nullptr;
}

bool slotInLine(const SavedObjects& registry, SavedObjectID slot, const SourceItemSpell& v) {
  if (slot == 0) return !v.Present;
  const SavedSpellObject* spell = registry.spell(slot);
  return spell != nullptr && spell->Value == v;
}

std::uint64_t recordCount(const SavedObjects& r) {
  return std::uint64_t{r.Items.size()} + r.Effects.size() + r.Spells.size() + r.Sacks.size() +
         r.Containers.size() + r.ItemRoots.size() + r.BookRoots.size();
}

// Whether the rules carry a range table for the spell.
bool hasRangeRow(const rules::Rules& rules, std::uint16_t spell) {
  const rules::SpellTables* tables = rules.Spell();
  if (tables == nullptr || spell < 1 || spell > 29) return false;
  const auto& row = (*tables)[2][spell];
  return row.has_value() && !row->empty();
}

}  // namespace

void refreshSavedBookRoots(World& w, std::size_t index) {
  if (!w.savedObjects || index >= w.entities.size()) return;
  const Entity& actor = w.entities[index];
  const SavedBookRoot* root = rootOf(*w.savedObjects, actor.ID);
  if (root == nullptr) return;
  const BookSlotValueList values = BookSlotValues(w.rules, actor, w.spells);
  bool differs = false;
  for (std::size_t k = 0; k < kSavedBookSlots && !differs; ++k) {
    differs = !slotInLine(*w.savedObjects, root->Slots[k], values[k]);
  }
  if (!differs) return;

  SavedObjects copy = w.savedObjects->Clone();
  std::map<SavedObjectID, std::uint64_t> refs;
  for (const SavedItemObject& item : copy.Items) {
    if (!item.Retired) ++refs[item.Spell];
  }
  for (const SavedBookRoot& r : copy.BookRoots) {
    for (SavedObjectID slot : r.Slots) ++refs[slot];
  }
  SavedBookRoot changed = *rootOf(copy, actor.ID);
  for (std::size_t k = 0; k < kSavedBookSlots; ++k) {
    SavedObjectID& slot = changed.Slots[k];
    const SourceItemSpell& v = values[k];
    SavedSpellObject* spell = slot != 0 ? copy.spell(slot) : nullptr;
    if (spell != nullptr && spell->Value == v) continue;
    if (!v.Present) {
      slot = 0;
      continue;
    }
    if (spell != nullptr && refs[slot] == 1 && spell->ExternalReferences == 0) {
      spell->Value = v;
      continue;
    }
    slot = 0;
    if (recordCount(copy) >= kMaxSavedRecords) continue;
    const Result<SavedObjectID> id = copy.mint();
    if (!id) continue;
    slot = *id;
    copy.Spells.push_back(SavedSpellObject{.ID = *id,
                                           .Origin = {.Kind = SavedOriginGenerated},
                                           .Value = v,
                                           .Coverage = {.Unknown = kUnknownSpellValue}});
  }
  const auto at = std::ranges::lower_bound(copy.BookRoots, actor.ID, {}, &SavedBookRoot::Entity);
  *at = changed;
  copy.RefreshChildLiveness();
  w.savedObjects = std::move(copy);
}

Status refreshSavedBookRoots(World& w) {
  if (!w.savedObjects || w.savedObjects->BookRoots.empty()) return {};
  for (std::size_t i = 0, n = w.entities.size(); i < n; ++i) refreshSavedBookRoots(w, i);
  return {};
}

bool bookRootValueMatches(const World& w, const SourceItemSpell& stored,
                          const SourceItemSpell& expected) {
  if (stored == expected) return true;
  if (!stored.Present || !expected.Present || stored.ID != expected.ID) return false;
  const auto rule = std::ranges::find(w.spells, std::uint16_t{stored.ID}, &SpellRule::ID);
  if (rule == w.spells.end()) return false;
  std::int64_t low = expected.Range;
  std::int64_t high = spellRangeOf(rules::Rules{}, 255, *rule, true);
  if (hasRangeRow(w.rules, rule->ID)) std::tie(low, high) = rangeSpan(w, *rule);
  return high <= 255 && low <= stored.Range && stored.Range <= high &&
         stored.Defensive == expected.Defensive && stored.ManaCost == expected.ManaCost;
}

std::optional<Error> validateSavedBookRoots(const World& w) {
  if (!w.savedObjects) return std::nullopt;
  for (const SavedBookRoot& root : w.savedObjects->BookRoots) {
    const auto actor = std::ranges::find(w.entities, root.Entity, &Entity::ID);
    if (actor == w.entities.end()) return Error("sim: saved book root has no current actor");
    BookSlotValueList values = BookSlotValues(w.rules, *actor, w.spells);
    if (actor->Book.State == 0 && w.rules.Spell() == nullptr) {
      // A book never set up shows the installed game's own ranges.
      for (const SpellRule& rule : w.spells) {
        if (rule.ID < 1 || rule.ID > kSavedBookSlots) continue;
        SourceItemSpell& v = values[rule.ID - 1];
        if (!v.Present) continue;
        const std::int32_t skill = rule.School <= 5 ? actor->Skill[rule.School] : 0;
        v.Range = exact::wrapUint8(originalSpellRange(skill, actor->Mind, rule));
      }
    }
    for (std::size_t k = 0; k < kSavedBookSlots; ++k) {
      if (root.Slots[k] == 0) continue;
      const SavedSpellObject* spell = w.savedObjects->spell(root.Slots[k]);
      if (spell == nullptr || !bookRootValueMatches(w, spell->Value, values[k])) {
        return Error("sim: saved book root differs from current actor");
      }
    }
  }
  return std::nullopt;
}

}  // namespace vellmark::sim
