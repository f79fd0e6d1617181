#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sim/bookread.h"
#include "sim/casting.h"
#include "sim/helpers_test.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

ItemInstance firstGameBook(std::uint32_t spell) {
  ItemInstance i{.Code = 70, .Kind = 5, .Price = 5};
  i.Effects.push_back({.Kind = kEffectLearnedSpell, .Operand = spell});
  return i;
}

ItemInstance secondGameBook(std::uint16_t spell) {
  return ItemInstance{.Code = static_cast<std::uint16_t>(0x0E80 | spell), .Kind = 5, .Price = 5};
}

BookReader reader(std::uint8_t game, std::uint8_t state, std::uint32_t known) {
  BookReader r{.Alive = true, .HasMana = true, .KnownSpells = known, .Game = game};
  r.Book.State = state;
  return r;
}

TEST(BookReadTest, Admits) {
  BookReader dead = reader(0, 0, 0);
  dead.Alive = false;
  BookReader no_mana = reader(0, 0, 0);
  no_mana.HasMana = false;
  struct Case {
    const char* name;
    BookReader reader;
    std::uint16_t spell;
    bool admitted;
  };
  const Case cases[] = {
      {"first game, a new spell", reader(0, 0, 0), 7, true},
      {"first game, spell 30", reader(0, 0, 0), 30, true},
      {"first game, spell 31", reader(0, 0, 0), 31, true},
      {"a dead reader", dead, 7, false},
      {"a reader without mana", no_mana, 7, false},
      {"a spell already known", reader(0, 0, 1U << 7), 7, false},
      {"a known bit under book state 1 is not known", reader(0, 1, 1U << 7), 7, true},
      {"a known bit under book state 2", reader(1, 2, 1U << 7), 7, false},
      {"second game, spell 29", reader(1, 2, 0), 29, true},
      {"second game, spell 30", reader(1, 2, 0), 30, false},
      {"second game, spell 0", reader(1, 2, 0), 0, false},
      {"another game byte", reader(2, 0, 0), 7, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.reader.Admits(c.spell), c.admitted) << c.name;
  }
}

TEST(BookReadTest, ReadBookSpellCommitsOrKeeps) {
  const std::vector<SpellRule> rows = {SpellRule{.ID = 5, .ManaCost = 12, .MaxRange = 6}};
  for (const bool agree : {true, false}) {
    SCOPED_TRACE(agree ? "commit agrees" : "commit refuses");
    BookReader r = reader(1, 2, 0);
    BookReader offered;
    const bool read = ReadBookSpell(r, 5, rows, [&](const BookReader& copy) {
      offered = copy;
      return agree;
    });
    EXPECT_EQ(read, agree);
    EXPECT_EQ(offered.KnownSpells, 1U << 5);
    EXPECT_EQ(offered.Book.Slots[4].Range, 6);
    EXPECT_EQ(offered.Book.Slots[4].ManaCost, 12);
    EXPECT_EQ(r.KnownSpells, agree ? 1U << 5 : 0U);
    EXPECT_EQ(r.Book.Slots[4].Range, agree ? 6 : 0);
  }
  BookReader known = reader(0, 0, 1U << 5);
  bool called = false;
  EXPECT_FALSE(ReadBookSpell(known, 5, rows, [&](const BookReader&) { return called = true; }));
  EXPECT_FALSE(called);
}

TEST(BookReadTest, ReadBookCommand) {
  struct Case {
    const char* name;
    std::uint8_t dialect;
    std::function<void(World&)> setup;
    std::int32_t stack;
    std::uint32_t known;      // the unit's mask afterwards
    std::uint32_t remaining;  // books left in the pack afterwards
  };
  const auto give = [](ItemInstance book, std::uint32_t count, std::uint8_t state,
                       std::uint32_t known) {
    return [=](World& w) {
      w.carried[0].push_back(ItemStack{std::move(book), count});
      w.entities[0].Book.State = state;
      w.entities[0].KnownSpells = known;
    };
  };
  const auto dead = [&](World& w) {
    give(firstGameBook(7), 2, 0, 0)(w);
    w.entities[0].HP = -20;
  };
  const auto no_mana = [&](World& w) {
    give(firstGameBook(7), 2, 0, 0)(w);
    w.entities[0].MaxMana = 0;
  };
  const Case cases[] = {
      {"first game learns and uses one book", 0, give(firstGameBook(7), 2, 0, 0), 1, 1U << 7, 1},
      {"the last book leaves the pack", 0, give(firstGameBook(7), 1, 0, 1U << 3), 1,
       1U << 3 | 1U << 7, 0},
      {"first game admits spell 30", 0, give(firstGameBook(30), 2, 0, 0), 1, 1U << 30, 1},
      {"second game refuses spell 30", 1, give(secondGameBook(30), 2, 2, 0), 1, 0, 2},
      {"second game fills the slot", 1, give(secondGameBook(5), 2, 2, 0), 1, 1U << 5, 1},
      {"a known spell keeps the book", 0, give(firstGameBook(7), 2, 0, 1U << 7), 1, 1U << 7, 2},
      {"book state 1 reads over a set bit", 1, give(secondGameBook(5), 2, 1, 1U << 5), 1, 1U << 5,
       1},
      {"a dead reader", 0, dead, 1, 0, 2},
      {"a reader without mana", 0, no_mana, 1, 0, 2},
      {"a stack index at the stack count", 0, give(firstGameBook(7), 2, 0, 0), 2, 0, 2},
      {"a negative stack index", 0, give(firstGameBook(7), 2, 0, 0), -1, 0, 2},
      {"an item that teaches nothing", 0, give(firstGameBook(0), 2, 0, 0), 1, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = testkit::simWorld({testkit::simUnit(1, 4, 4)},
                                testkit::dialectScript(static_cast<ScriptDialect>(c.dialect)));
    w.spells = {SpellRule{.ID = 5, .ManaCost = 12, .MaxRange = 6},
                SpellRule{.ID = 7, .MaxRange = 4}};
    w.entities[0].MaxMana = 20;
    w.carried[0] = {ItemStack{ItemInstance{.Code = 9, .Kind = 1, .Price = 1}, 1}};
    c.setup(w);
    auto st = readBook(w, 0, c.stack);
    ASSERT_TRUE(st.has_value()) << messageOf(st);
    EXPECT_EQ(w.entities[0].KnownSpells, c.known);
    const std::uint32_t left = w.carried[0].size() > 1 ? w.carried[0][1].Count : 0;
    EXPECT_EQ(left, c.remaining);
    EXPECT_EQ(w.carried[0][0].Count, 1u);
    const bool slotted = c.dialect == 1 && w.entities[0].Book.State == 2 && c.known != 0;
    EXPECT_EQ(w.entities[0].Book.Slots[4].Range, slotted ? 6 : 0);
  }
}

TEST(BookReadTest, ARegisteredBookWithoutItsRegistryChangesNothing) {
  World w = testkit::simWorld({testkit::simUnit(1, 4, 4)});
  w.spells = {SpellRule{.ID = 7, .MaxRange = 4}};
  w.entities[0].MaxMana = 20;
  ItemInstance registered = firstGameBook(7);
  registered.ObjectID = 3;
  w.carried[0] = {ItemStack{registered, 2}};
  auto st = readBook(w, 0, 0);
  ASSERT_TRUE(st.has_value()) << messageOf(st);
  EXPECT_EQ(w.entities[0].KnownSpells, 0u);
  EXPECT_EQ(w.carried[0][0].Count, 2u);
}

}  // namespace
}  // namespace vellmark::sim
