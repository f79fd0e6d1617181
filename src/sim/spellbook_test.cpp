#include <gtest/gtest.h>

#include "sim/items_ops.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

Spellbook book(std::uint8_t state) {
  Spellbook b;
  b.State = state;
  return b;
}

TEST(SpellbookTest, Validate) {
  Spellbook legacy_slot = book(0);
  legacy_slot.Slots[4].Range = 1;
  Spellbook unlearned = book(2);
  unlearned.Slots[2].ManaCost = 7;
  Spellbook beyond = book(2);
  beyond.Beyond.Range = 3;
  struct Case {
    const char* name;
    std::uint32_t known;
    Spellbook book;
    const char* error;  // empty: valid
  };
  const Case cases[] = {
      {"a legacy book knows anything", 0xFFFFFFFF, book(0), ""},
      {"a legacy book with values", 0, legacy_slot, "legacy spellbook has instance parameters"},
      {"state 5", 0, book(5), "invalid spellbook state 5"},
      {"no book knows nothing", 0, book(1), ""},
      {"no book knows a slot spell", 0x4, book(1), "invalid source spellbook membership 0x4"},
      {"state 3 without an outside bit", 0x2, book(3), "invalid source spellbook membership 0x2"},
      {"state 4 with a slot spell", 0x80000002, book(4),
       "invalid source spellbook membership 0x80000002"},
      {"state 4 with outside spells only", 0x80000001, book(4), ""},
      {"state 2 with an outside bit", 0x40000000, book(2),
       "invalid source spellbook membership 0x40000000"},
      {"values for a spell not known", 0x2, unlearned, "unlearned spell 3 has parameters"},
      {"a beyond slot without spell 29", 0x2, beyond, "unlearned spell 29 has parameters"},
      {"a beyond slot with spell 29", 1u << 29, beyond, ""},
  };
  for (const Case& c : cases) {
    auto err = validateSpellbook(c.known, c.book);
    EXPECT_EQ(err ? err->message() : "", c.error) << c.name;
  }
}

TEST(SpellbookTest, LearnBookSpell) {
  const std::vector<SpellRule> rows = {
      SpellRule{.ID = 4, .ManaCost = 40000 - 65536, .MaxRange = 9, .Defensive = true},
      SpellRule{.ID = 30, .MaxRange = 2}};
  struct Case {
    const char* name;
    std::uint8_t state;
    std::uint16_t spell;
    std::uint32_t known;
    BookSlot slot;  // of spell 4
  };
  const Case cases[] = {
      {"a legacy book only sets the bit", 0, 4, 1u << 4, {}},
      {"no book learns nothing", 1, 4, 0, {}},
      {"a book with values fills the slot", 2, 4, 1u << 4,
       BookSlot{.Range = 9, .Defensive = 1, .ManaCost = 40000}},
      {"a book with values learns no outside spell", 2, 30, 0, {}},
      {"a past book learns an outside spell's bit", 3, 30, 1u << 30, {}},
      {"an absent past book learns no slot spell", 4, 4, 0, {}},
      {"a spell without a row changes nothing", 2, 5, 0, {}},
  };
  for (const Case& c : cases) {
    Entity e;
    e.Book.State = c.state;
    LearnBookSpell(e, c.spell, rows);
    EXPECT_EQ(e.KnownSpells, c.known) << c.name;
    EXPECT_EQ(e.Book.Slots[3], c.slot) << c.name;
  }
  // A spell already known keeps its slot.
  Entity known;
  known.Book.State = 2;
  known.KnownSpells = 1u << 4;
  LearnBookSpell(known, 4, rows);
  EXPECT_EQ(known.Book.Slots[3], BookSlot{});
}

}  // namespace
}  // namespace vellmark::sim
