#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "sim/byteform.h"
#include "sim/helpers_test.h"
#include "sim/spellbook.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;
using simtest::put32;

// Units 2 and 5 have chosen book spells; unit 5's book holds its own values for spell 29.
World bookWorld(std::uint8_t dialect) {
  World w = testkit::simWorld(
      {testkit::simUnit(2, 1, 1), testkit::simUnit(4, 2, 2), testkit::simUnit(5, 3, 3)},
      testkit::dialectScript(static_cast<ScriptDialect>(dialect)));
  w.spells = {SpellRule{.ID = 3}, SpellRule{.ID = 29}};
  w.entities[0].AdmittedBookSpell = 3;
  w.entities[2].AdmittedBookSpell = 29;
  w.entities[2].KnownSpells = 1u << 29;
  w.entities[2].Book.State = 2;
  w.entities[2].Book.Beyond = BookSlot{.Range = 5, .Defensive = 1, .ManaCost = 40000};
  testkit::buildGroupTable(w);
  return w;
}

std::size_t find(const std::vector<std::uint8_t>& b, const std::vector<std::uint8_t>& what) {
  auto at = std::search(b.begin(), b.end(), what.begin(), what.end());
  return static_cast<std::size_t>(at - b.begin());
}

TEST(BookSectionsTest, RoundTripInBothGames) {
  for (std::uint8_t dialect : {0, 1}) {
    const World w = bookWorld(dialect);
    auto form = MarshalBinary(w);
    ASSERT_TRUE(form) << messageOf(form);
    World back;
    ASSERT_TRUE(UnmarshalBinary(back, *form)) << messageOf(UnmarshalBinary(back, *form));
    EXPECT_EQ(back.entities[0].AdmittedBookSpell, 3);
    EXPECT_EQ(back.entities[1].AdmittedBookSpell, 0);
    EXPECT_EQ(back.entities[2].AdmittedBookSpell, 29);
    EXPECT_EQ(back.entities[2].Book, w.entities[2].Book);
    EXPECT_EQ(*MarshalBinary(back), *form);
  }
  // Without selections or beyond slots neither section is written.
  World plain = bookWorld(0);
  for (Entity& e : plain.entities) {
    e.AdmittedBookSpell = 0;
    e.Book.Beyond = {};
  }
  const auto bare = MarshalBinary(plain);
  World none = testkit::simWorld(
      {testkit::simUnit(2, 1, 1), testkit::simUnit(4, 2, 2), testkit::simUnit(5, 3, 3)});
  none.spells = plain.spells;
  for (std::size_t i = 0; i < 3; ++i) {
    none.entities[i].KnownSpells = plain.entities[i].KnownSpells;
    none.entities[i].Book = plain.entities[i].Book;
  }
  EXPECT_EQ(bare->size(), MarshalBinary(none)->size());
}

TEST(BookSectionsTest, MalformedRecordsAreRefused) {
  const auto form = *MarshalBinary(bookWorld(0));
  // The selection payload: count 2, then (2, 3) and (5, 29).
  const std::size_t sel = find(form, {2, 0, 0, 0, 2, 0, 0, 0, 3, 0, 5, 0, 0, 0, 29, 0});
  ASSERT_LT(sel, form.size());
  // The beyond-slot record of unit position 2: range 5, defensive 1, mana cost 40000.
  const std::size_t beyond = find(form, {2, 0, 0, 0, 5, 1, 0x40, 0x9C});
  ASSERT_LT(beyond, form.size());
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> poke;
    const char* error;
  };
  const Case cases[] = {
      {"a selection of a missing unit", [&](auto& b) { put32(b, sel + 4, 3); },
       "malformed admitted book selection"},
      {"selections out of order", [&](auto& b) { put32(b, sel + 10, 1); },
       "malformed admitted book selection"},
      {"a spell the table lacks", [&](auto& b) { b[sel + 8] = 4; },
       "malformed admitted book selection"},
      {"a count that disagrees", [&](auto& b) { put32(b, sel, 1); },
       "malformed admitted book selection"},
      {"a beyond slot of three zero values", [&](auto& b) { put32(b, beyond + 4, 0); },
       "malformed beyond-slot book section"},
      {"a beyond slot past the units", [&](auto& b) { put32(b, beyond, 3); },
       "malformed beyond-slot book section"},
  };
  for (const Case& c : cases) {
    auto bad = form;
    c.poke(bad);
    World w;
    EXPECT_EQ(messageOf(UnmarshalBinary(w, bad)), c.error) << c.name;
  }
}

TEST(SpellbookFieldTest, DecodesStatesAndChecksTheBook) {
  struct Case {
    const char* name;
    std::uint8_t state;
    std::uint32_t known;
    int slot;  // the slot (spell - 1) given mana cost 300, or -1
    std::uint8_t want_state;
    const char* error;  // empty: none
  };
  const Case cases[] = {
      {"a slot book", 2, 1u << 5, 4, 2, ""},
      {"past the slots, knowing spell 30", 3, 1u << 30 | 1u << 5, 4, 3, ""},
      {"past the slots, knowing none outside them", 3, 1u << 5, 4, 2, ""},
      {"without slots, knowing none outside them", 4, 0, -1, 1, ""},
      {"a slot of a spell not known", 2, 1u << 5, 6, 2, "unlearned spell 7 has parameters"},
      {"a legacy book with values", 0, 0, 0, 0, "legacy spellbook has instance parameters"},
      {"state 5", 5, 0, -1, 5, "invalid spellbook state 5"},
      {"no slots but slot spells known", 1, 1u << 5, -1, 1,
       "invalid source spellbook membership 0x20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> field(kBookFieldSize, 0);
    field[0] = c.state;
    if (c.slot >= 0) {
      const std::size_t at = 1 + 4 * static_cast<std::size_t>(c.slot);
      field[at] = 7;
      field[at + 2] = 0x2C;
      field[at + 3] = 0x01;
    }
    Spellbook book;
    book.Beyond = {1, 1, 1};
    const auto err = decodeSpellbook(field, c.known, book);
    EXPECT_EQ(err ? err->message() : "", c.error);
    EXPECT_EQ(book.State, c.want_state);
    EXPECT_EQ(book.Beyond, BookSlot{}) << "the beyond slot travels on its own";
    if (c.slot >= 0) {
      EXPECT_EQ(book.Slots[static_cast<std::size_t>(c.slot)],
                (BookSlot{.Range = 7, .Defensive = 0, .ManaCost = 300}));
    }
  }
}

TEST(SpellbookFieldTest, ABrokenBookRefusesTheFormWithItsUnit) {
  World w = bookWorld(0);
  w.entities[1].Book.State = 2;
  w.entities[1].Book.Slots[6].ManaCost = 9;
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << messageOf(form);
  World back;
  EXPECT_EQ(messageOf(UnmarshalBinary(back, *form)),
            "sim: entity 4: unlearned spell 7 has parameters");
}

// Units at positions 0 and 2 were summoned.
World summonWorld() {
  World w = bookWorld(1);
  w.entities[0].summonKey = 0x51A7;
  w.entities[2].summonKey = 3;
  return w;
}

TEST(SummonKeySectionTest, RoundTripsTheKeys) {
  const World w = summonWorld();
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << messageOf(form);
  EXPECT_LT(find(*form, {'S', 'M', 'K', '1'}), form->size());
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *form)) << messageOf(UnmarshalBinary(back, *form));
  EXPECT_EQ(back.entities[0].summonKey, 0x51A7u);
  EXPECT_EQ(back.entities[1].summonKey, 0u);
  EXPECT_EQ(back.entities[2].summonKey, 3u);
  EXPECT_EQ(*MarshalBinary(back), *form);

  const auto bare = MarshalBinary(bookWorld(1));
  ASSERT_TRUE(bare) << messageOf(bare);
  EXPECT_EQ(find(*bare, {'S', 'M', 'K', '1'}), bare->size()) << "no summons, no section";
  World plain;
  ASSERT_TRUE(UnmarshalBinary(plain, *bare));
  for (const Entity& e : plain.entities) EXPECT_EQ(e.summonKey, 0u);
}

TEST(SummonKeySectionTest, MalformedRecordsAreRefused) {
  const auto form = *MarshalBinary(summonWorld());
  const std::size_t at = find(form, {0, 0, 0, 0, 0xA7, 0x51, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0});
  ASSERT_LT(at, form.size());
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> poke;
  };
  const Case cases[] = {
      {"a zero key", [&](auto& b) { put32(b, at + 4, 0); }},
      {"two records of one unit", [&](auto& b) { put32(b, at + 8, 0); }},
      {"positions that descend", [&](auto& b) { put32(b, at, 2); }},
      {"a position past the units", [&](auto& b) { put32(b, at + 8, 3); }},
  };
  for (const Case& c : cases) {
    auto bad = form;
    c.poke(bad);
    World w;
    EXPECT_EQ(messageOf(UnmarshalBinary(w, bad)), "malformed summoned key section") << c.name;
  }
}

}  // namespace
}  // namespace vellmark::sim
