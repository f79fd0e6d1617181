#include <gtest/gtest.h>

#include "sim/items_registry.h"
#include "sim/savedobjectsworld.h"
#include "sim/savedstate.h"
#include "sim/spellbook.h"
#include "sim/spellformula.h"
#include "sim/world.h"
#include "testkit/savedobjects_builder.h"
#include "testkit/savedobjects_world.h"

namespace vellmark::sim {
namespace {

using testkit::kBladeSpell;
using testkit::kBookSpell;
using testkit::kPackBlade;
using testkit::savedRegistryWorld;

// Spell 2 of school 1 costing 0x10009 (its cost word keeps the low 16 bits), defensive, and
// spell 3 of school 1.
std::vector<SpellRule> spellTable() {
  return {{.ID = 2, .ManaCost = 0x10009, .School = 1, .MaxRange = 5, .Defensive = true},
          {.ID = 3, .ManaCost = 4, .School = 1, .MaxRange = 8}};
}

TEST(SavedBookRoots, SlotValuesOfABook) {
  Entity actor;
  actor.KnownSpells = 1U << 2 | 1U << 5;
  for (std::uint8_t state : {1, 4}) {
    actor.Book.State = state;
    EXPECT_EQ(BookSlotValues(rules::Rules{}, actor, spellTable()), BookSlotValueList{}) << +state;
  }
  actor.Book.State = 3;
  actor.Book.Slots[1] = {.Range = 6, .Defensive = 1, .ManaCost = 2};
  BookSlotValueList want{};
  want[1] = {.Present = true, .ID = 2, .Range = 6, .Defensive = 1, .ManaCost = 2};
  want[4] = {.Present = true, .ID = 5};
  EXPECT_EQ(BookSlotValues(rules::Rules{}, actor, spellTable()), want);

  // A book never set up is valued as the book the actor would get, and is not changed.
  actor.Book = Spellbook{};
  Entity shown = actor;
  shown.Book.State = 2;
  shown.Book.Slots[1] = {.Defensive = 1, .ManaCost = 9};
  RefreshBookUnder(rules::Rules{}, shown, spellTable());
  const BookSlotValueList fresh = BookSlotValues(rules::Rules{}, actor, spellTable());
  EXPECT_EQ(fresh[1], (SourceItemSpell{.Present = true,
                                       .ID = 2,
                                       .Range = shown.Book.Slots[1].Range,
                                       .Defensive = 1,
                                       .ManaCost = 9}));
  EXPECT_EQ(fresh[4], (SourceItemSpell{.Present = true, .ID = 5}));
  EXPECT_EQ(actor.Book, Spellbook{});
}

TEST(SavedBookRoots, ARootInLineIsLeftUntouched) {
  World w = savedRegistryWorld();
  const SavedSpellObject* before = w.savedObjects->Spells.data();
  refreshSavedBookRoots(w, 0);
  EXPECT_EQ(w.savedObjects->Spells.data(), before);
  refreshSavedBookRoots(w, 7);  // past the units: nothing
  EXPECT_EQ(w.savedObjects->Spells.data(), before);
}

TEST(SavedBookRoots, RefreshKeepsSharedSpellsAndRetiresForgottenOnes) {
  World w = savedRegistryWorld();
  // The book's slot for spell 2 shares the blade's spell record.
  w.savedObjects->BookRoots[0].Slots[1] = kBladeSpell;
  w.savedObjects->spell(kBookSpell)->Retired = true;
  w.entities[0].Book.Slots[1].Range = 2;
  refreshSavedBookRoots(w, 0);
  const SavedObjectID fresh = w.savedObjects->BookRoots[0].Slots[1];
  EXPECT_NE(fresh, kBladeSpell);
  EXPECT_EQ(w.savedObjects->spell(fresh)->Value,
            (SourceItemSpell{.Present = true, .ID = 2, .Range = 2}));
  EXPECT_EQ(w.savedObjects->spell(fresh)->Coverage.Unknown, kUnknownSpellValue);
  EXPECT_EQ(w.savedObjects->spell(kBladeSpell)->Value.ID, 4) << "the blade keeps its spell";

  // A spell record kept from outside is not overwritten either.
  World ext = savedRegistryWorld();
  ext.savedObjects->spell(kBookSpell)->ExternalReferences = 1;
  ext.entities[0].Book.Slots[1].Range = 3;
  refreshSavedBookRoots(ext, 0);
  EXPECT_NE(ext.savedObjects->BookRoots[0].Slots[1], kBookSpell);
  // One referred to by this slot alone takes the new value in place.
  World own = savedRegistryWorld();
  own.entities[0].Book.Slots[1].Range = 3;
  refreshSavedBookRoots(own, 0);
  EXPECT_EQ(own.savedObjects->BookRoots[0].Slots[1], kBookSpell);
  EXPECT_EQ(own.savedObjects->spell(kBookSpell)->Value.Range, 3);

  // A forgotten spell empties its slot and its record retires.
  World forgot = savedRegistryWorld();
  forgot.entities[0].KnownSpells = 0;
  ASSERT_TRUE(refreshSavedBookRoots(forgot));
  EXPECT_EQ(forgot.savedObjects->BookRoots[0].Slots[1], 0u);
  EXPECT_TRUE(forgot.savedObjects->spell(kBookSpell)->Retired);
  EXPECT_EQ(testkit::savedObjectsFault(forgot), "");
}

TEST(SavedBookRoots, ValidationAcceptsRangesUpToFullPower) {
  World w = savedRegistryWorld();
  w.spells = spellTable();
  w.entities[0].Book.Slots[1] = {.Range = 5, .Defensive = 1, .ManaCost = 9};
  SavedSpellObject& stored = *w.savedObjects->spell(kBookSpell);
  stored.Value = {.Present = true, .ID = 2, .Range = 5, .Defensive = 1, .ManaCost = 9};
  const SpellRule rule = spellTable()[0];
  const std::uint8_t full =
      static_cast<std::uint8_t>(spellRangeOf(rules::Rules{}, 255, rule, true));
  ASSERT_GT(full, 5);
  struct Case {
    std::uint8_t range;
    std::uint16_t cost;
    bool ok;
  };
  for (const Case& c : {Case{5, 9, true}, Case{full, 9, true}, Case{4, 9, false},
                        Case{static_cast<std::uint8_t>(full + 1), 9, false}, Case{6, 8, false}}) {
    stored.Value.Range = c.range;
    stored.Value.ManaCost = c.cost;
    EXPECT_EQ(testkit::savedObjectsFault(w),
              c.ok ? "" : "sim: saved book root differs from current actor")
        << +c.range << " " << c.cost;
  }
  // A slot left 0 for a spell the actor knows is not checked.
  w.savedObjects->BookRoots[0].Slots[1] = 0;
  w.savedObjects->spell(kBookSpell)->Retired = true;
  EXPECT_EQ(testkit::savedObjectsFault(w), "");
}

}  // namespace
}  // namespace vellmark::sim
