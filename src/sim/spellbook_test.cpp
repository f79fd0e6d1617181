#include <gtest/gtest.h>

#include "sim/casting.h"
#include "sim/items_ops.h"
#include "sim/spellbook.h"
#include "sim/spellformula.h"
#include "sim/world.h"
#include "testkit/simworld.h"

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

TEST(SpellbookTest, SlotsAndStates) {
  Spellbook b = book(2);
  EXPECT_EQ(Slot(b, 0), nullptr);
  EXPECT_EQ(Slot(b, 1), &b.Slots[0]);
  EXPECT_EQ(Slot(b, 28), &b.Slots[27]);
  EXPECT_EQ(Slot(b, 29), &b.Beyond);
  EXPECT_EQ(Slot(b, 30), nullptr);

  struct Case {
    std::uint8_t state;
    std::uint32_t known;
    bool instances, wire;
  };
  const Case cases[] = {
      {0, 0, false, false}, {0, 2, false, true}, {1, 0, false, false},
      {2, 0, true, true},   {3, 1, true, true},  {4, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.state));
    EXPECT_EQ(HasInstances(book(c.state)), c.instances);
    EXPECT_EQ(WirePresent(book(c.state), c.known), c.wire);
  }
}

TEST(SpellbookTest, TextForm) {
  std::string empty_slots;
  for (int i = 0; i < 27; ++i) empty_slots += R"(,{"Range":0,"Defensive":0,"ManaCost":0})";
  Spellbook b = book(2);
  b.Slots[0] = {.Range = 3, .Defensive = 1, .ManaCost = 40};
  EXPECT_EQ(MarshalJSON(b),
            R"({"State":2,"Slots":[{"Range":3,"Defensive":1,"ManaCost":40})" + empty_slots + "]}");
  b.Beyond = {.Range = 9, .ManaCost = 65535};
  EXPECT_EQ(MarshalJSON(b), R"({"State":2,"Slots":[{"Range":3,"Defensive":1,"ManaCost":40})" +
                                empty_slots +
                                R"(],"Beyond":[{"Range":9,"Defensive":0,"ManaCost":65535}]})");
}

TEST(SpellbookTest, BookItems) {
  const auto first = [](std::uint8_t kind, std::vector<std::uint32_t> spells) {
    ItemInstance i{.Code = 0x0E85, .Kind = kind};
    i.Effects.push_back({.Kind = 6, .Operand = 4});
    for (std::uint32_t s : spells) i.Effects.push_back({.Kind = 42, .Operand = s});
    return i;
  };
  const auto second = [](std::uint16_t code) { return ItemInstance{.Code = code, .Kind = 5}; };
  struct Case {
    const char* name;
    std::uint8_t game;
    ItemInstance item;
    bool book;
    std::uint16_t spell;
  };
  const Case cases[] = {
      {"first game: kind 5 teaching spell 7", 0, first(5, {7}), true, 7},
      {"first game: spell 31", 0, first(5, {31}), true, 31},
      {"first game: spell 32", 0, first(5, {32}), true, 0},
      {"first game: spell 0", 0, first(5, {0}), true, 0},
      {"first game: two teachings", 0, first(5, {7, 7}), true, 0},
      {"first game: no teaching", 0, first(5, {}), true, 0},
      {"first game: another kind", 0, first(4, {7}), false, 0},
      {"second game: 0x0E85 teaches 5", 1, second(0x0E85), true, 5},
      {"second game: 0x0E9F teaches 31", 1, second(0x0E9F), true, 31},
      {"second game: 0x0EA0 teaches 32, too far", 1, second(0x0EA0), true, 0},
      {"second game: 0x0E80 teaches nothing", 1, second(0x0E80), true, 0},
      {"second game: bit 7 clear", 1, second(0x0E05), false, 0},
      {"second game: another group", 1, second(0x0D85), false, 0},
      {"second game: past 4095", 1, second(0x1E85), false, 0},
      {"another spell game", 2, first(5, {7}), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsBook(c.game, c.item), c.book);
    EXPECT_EQ(BookSpell(c.game, c.item), std::make_pair(c.spell, c.spell != 0));
  }
}

TEST(SpellbookTest, OriginalRanges) {
  const SpellRule school1{.ID = 1, .School = 1, .MaxRange = 9};
  const SpellRule school0{.ID = 1, .School = 0, .MaxRange = 9};
  const auto at = [](std::int32_t power, const SpellRule& row) {
    return spellRangeOf(rules::Rules{}, power, row, true);
  };
  struct Case {
    std::int32_t skill, mind;
    const SpellRule* row;
    std::int32_t power;
  };
  const Case cases[] = {
      {60, 40, &school1, 70},
      {120, 5, &school1, 75},          // skill capped at 100 in schools 1 to 5
      {120, 5, &school0, 95},          // not in school 0
      {65536 + 40, 30, &school1, 40},  // skill read as 16 bits
      {10, -40, &school1, 0},
      {200, 200, &school0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.skill << " " << c.mind);
    EXPECT_EQ(originalSpellRange(c.skill, c.mind, *c.row), at(c.power, *c.row));
  }
  // The power rule must matter for the rows above, or the table shows nothing.
  EXPECT_NE(at(0, school1), at(100, school1));

  Entity e;
  e.Book.State = 2;
  e.KnownSpells = 1U << 1;
  e.Skill[1] = 60;
  e.Mind = 40;
  e.Book.Slots[1].Range = 77;  // spell 2, not known: its slot is left alone
  const SpellRule rows[] = {school1, {.ID = 2, .School = 1, .MaxRange = 9}};
  RefreshOriginalBook(e, rows);
  EXPECT_EQ(e.Book.Slots[0].Range, at(70, school1));
  EXPECT_EQ(e.Book.Slots[1].Range, 77);
}

TEST(SpellbookTest, RefreshPlayerBooks) {
  std::vector<Entity> units;
  for (EntityID id : {1, 2, 3, 4}) {
    Entity e;
    e.ID = id;
    e.Owner = id == 4 ? 2 : 1;
    e.HP = e.MaxHP = 10;
    e.Book.State = id == 2 ? 0 : 2;
    e.KnownSpells = 1U << 1;
    e.Skill[1] = 60;
    e.Mind = 40;
    if (e.Book.State == 2) e.Book.Slots[0] = {.Range = 250, .ManaCost = 4};
    units.push_back(e);
  }
  World w = testkit::simWorld(units);
  w.spells = {{.ID = 1, .ManaCost = 4, .School = 1, .MaxRange = 9}};
  World expected = w;
  ASSERT_TRUE(RefreshBook(expected, 0));
  ASSERT_TRUE(RefreshBook(expected, 2));
  ASSERT_NE(expected.entities[0].Book, w.entities[0].Book);

  auto n = RefreshPlayerBooks(w, 1);
  ASSERT_TRUE(n) << n.error().message();
  EXPECT_EQ(*n, 2);
  EXPECT_EQ(w.entities, expected.entities);
  EXPECT_EQ(w.entities[3].Book.Slots[0].Range, 250) << "another player's unit";
}

}  // namespace
}  // namespace vellmark::sim
