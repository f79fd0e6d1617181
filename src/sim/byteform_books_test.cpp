#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "sim/byteform.h"
#include "sim/helpers_test.h"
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

}  // namespace
}  // namespace vellmark::sim
