#include "mapload/iteminstance.h"

#include <gtest/gtest.h>

#include "base/edition.h"
#include "data/table.h"
#include "testkit/databin_builder.h"
#include "testkit/table_builder.h"

namespace vellmark::mapload {
namespace {

std::vector<std::int32_t> spellParams(int price20, int book21) {
  std::vector<std::int32_t> p(22);
  p[20] = price20;
  p[21] = book21;
  return p;
}

// Spells: 1 "Fire Ball" (price 100, book 500), 2 "Heal" (no price column), 3 "Bless" (price 0).
// MagicItems: 1 "Potion Big Healing" {health=40}, 2 "Scroll Fire" {castspell=Fire_Ball:30},
// 3 "Book Of Fire", 4 "Potion Odd" with an unknown word, 5 "Ring" {tohit=5}.
// Weapons: 1 "Sword" price 10. Shapes and Materials scale prices by column 2.
data::Table itemTable(const char* game = "kes1") {
  testkit::DataBinBuilder bin;
  bin.row(testkit::kShapes, {.name = "plain", .doubles = {1, 1, 1}});
  bin.row(testkit::kShapes, {.name = "long", .doubles = {1, 1, 1.5}});
  bin.row(testkit::kMaterials, {.name = "iron", .doubles = {1, 1, 1}});
  bin.row(testkit::kMaterials, {.name = "steel", .doubles = {1, 1, 3}});
  bin.row(testkit::kSpells, {.name = "Fire Ball", .params = spellParams(100, 500)});
  bin.row(testkit::kSpells, {.name = "Heal", .params = {1, 2}});
  bin.row(testkit::kSpells, {.name = "Bless", .params = spellParams(0, 0)});
  bin.row(testkit::kMagicItems,
          {.name = "Potion Big Healing", .params = {60}, .strings = {"health=40"}});
  bin.row(testkit::kMagicItems,
          {.name = "Scroll Fire", .params = {90}, .strings = {"castspell=Fire_Ball:30"}});
  bin.row(testkit::kMagicItems, {.name = "Book Of Fire", .params = {70}, .strings = {"x"}});
  bin.row(testkit::kMagicItems,
          {.name = "Potion Odd", .params = {5}, .strings = {"health=4, glow=1"}});
  bin.row(testkit::kMagicItems, {.name = "Ring", .params = {33}, .strings = {"tohit=5"}});
  bin.row(testkit::kWeapons, {.name = "Sword", .params = {0, 0, 10}});
  bin.row(testkit::kMagic, {.name = "none", .params = {0}});
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  data::Table t = made ? std::move(*made) : data::Table{};
  t.Edition = std::make_shared<const base::Edition>(base::Game(game).Edition());
  return t;
}

TEST(ItemCell, CellsSplitIntoNameAndEffects) {
  const data::Table t = itemTable();
  struct Case {
    std::string text;
    std::string name;
    std::vector<ItemEffect> effects;
    int unknown;
    std::string fault;
  };
  const std::vector<Case> cases = {
      {"  Sword  ", "  Sword", {}, 0, ""},
      {"Sword {}", "Sword", {}, 1, ""},
      {"Ring {tohit=}", "Ring", {{12, 0, 0}}, 0, ""},
      {"Ring {tohit=5abc} tail", "Ring", {{12, 0, 5}}, 0, ""},
      {"Ring {tohit=abc}",
       "Ring",
       {},
       0,
       "effect kind 12 operand \"abc\" has an indeterminate original value"},
      {"Ring {price=-7, Tohit = 5, to hit=5, nothing}",
       "Ring",
       {{1, 0, 0xFFFFFFF9}, {12, 0, 5}},
       2,
       ""},
      {"Ring {tohit=5:charges 3}", "Ring", {{12, 4, 5 + (48u << 16)}}, 0, ""},
      {"Ring {tohit=5:charges}", "Ring", {{12, 4, 5}}, 0, ""},
      {"Ring {tohit=5:charges x}",
       "Ring",
       {},
       0,
       "effect mode \"charges x\" has an indeterminate count"},
      {"Ring {tohit=-2:duration 1}", "Ring", {{12, 1, 0xFFFEu | 16u << 16}}, 0, ""},
      {"Ring {tohit=5:CHARGES 3}", "Ring", {{12, 0, 5}}, 0, ""},
      {"Ring {tohit=5:singleuse}", "Ring", {{12, 8, 5}}, 0, ""},
      {"Ring {tohit=3000000000}",
       "Ring",
       {},
       0,
       "effect kind 12 operand \"3000000000\" is outside i32"},
      {"Ring {tohit=3000000000:duration 1}",
       "Ring",
       {{12, 1, (3000000000u & 0xFFFF) | 16u << 16}},
       0,
       ""},
      {"Ring {tohit=99999999999999999999}",
       "Ring",
       {},
       0,
       "effect kind 12 operand \"99999999999999999999\": strconv.ParseInt: parsing "
       "\"99999999999999999999\": value out of range"},
      {"Axe {damage=5, damage=2-9, damagefire=9-2:charges 1}",
       "Axe",
       {{43, 0, 0}, {43, 0, 2 | 7 << 8}, {44, 4, 9 | 249 << 8 | 16u << 16}},
       0,
       ""},
      {"Axe {damage=x-2}",
       "Axe",
       {},
       0,
       "effect kind 43 range \"x-2\" has an indeterminate original value"},
      {"Staff {castspell=Fire_Ball:12, teachspell=Heal:charges 2, castspell=Frost}",
       "Staff",
       {{41, 0, 12u << 16 | 1}, {42, 4, 2 | 32u << 16}},
       1,
       ""},
      {"Staff {castspell=Fire_Ball}", "Staff", {{41, 0, 1}}, 0, ""},
      {"Staff {castspell=Fire_Ball:40000}", "Staff", {}, 0, "cast power \"40000\" is outside i16"},
      // The fault keeps what came before it.
      {"Ring {body=1, mind=x, spirit=2}",
       "Ring",
       {{2, 0, 1}},
       0,
       "effect kind 3 operand \"x\" has an indeterminate original value"},
  };
  for (const Case& c : cases) {
    const ItemCell cell = ParseItemCell(c.text, &t);
    EXPECT_EQ(cell.Name, c.name) << c.text;
    EXPECT_EQ(cell.Effects, c.effects) << c.text;
    EXPECT_EQ(cell.Unknown, c.unknown) << c.text;
    EXPECT_EQ(cell.Fault ? cell.Fault->message() : "", c.fault) << c.text;
  }
  EXPECT_EQ(detail::effectKind("DAMAGEBONUS"), 49);
  EXPECT_EQ(detail::effectKind("absorbtion"), 16);
  EXPECT_EQ(detail::effectKind("absorption"), std::nullopt);
}

TEST(ItemCode, InstancesOfEachType) {
  const data::Table t = itemTable();
  struct Case {
    std::uint16_t code;
    std::uint8_t kind;
    std::int32_t price;
    std::vector<ItemEffect> effects;
  };
  const std::vector<Case> cases = {
      {0x0101, 2, 10, {}},
      {0x1121, 2, 45, {}},  // steel (3) and long (1.5)
      {0x0201, 1, 0, {}},   // no shield rows
      {0x0E01, 3, 60, {{6, 0, 40}}},
      {0x0E02, 4, 90, {{41, 0, 30u << 16 | 1}}},
      {0x0E03, 5, 70, {}},
      {0x0E04, 3, 5, {}},  // an unknown word leaves the potion without effects
      {0x0E05, 0, 33, {}},
      {0x0E09, 0, 0, {}},
      {0x0D01, 0, 0, {}},
      {0x0F01, 0, 0, {}},
  };
  for (const Case& c : cases) {
    const ItemInstance item = ItemInstanceFromCode(c.code, &t);
    EXPECT_EQ(item.Code, c.code);
    EXPECT_EQ(item.Kind, c.kind) << std::hex << c.code;
    EXPECT_EQ(item.Price, c.price) << std::hex << c.code;
    EXPECT_EQ(item.Effects, c.effects) << std::hex << c.code;
  }
  const ItemInstance bare = ItemInstanceFromCode(0x0101, nullptr);
  EXPECT_EQ(bare.Kind, 2);
  EXPECT_EQ(bare.Price, 0);
  EXPECT_EQ(ItemInstanceFromCode(0x0E01, nullptr).Kind, 0);
}

TEST(ItemCode, Repricing) {
  const data::Table t = itemTable();
  ItemInstance book = ItemInstanceFromCode(0x0E03, &t);
  book.Price = 77;
  EXPECT_EQ(RepriceItemInstance(&t, book), 0);
  book.Effects = {{42, 0, 1}};
  EXPECT_EQ(RepriceItemInstance(&t, book), 500);
  book.Effects = {{42, 0, 2}};  // a spell without a book price keeps the old price
  EXPECT_EQ(RepriceItemInstance(&t, book), 77);

  ItemInstance potion = ItemInstanceFromCode(0x0E01, &t);
  potion.Price = 1;
  EXPECT_EQ(RepriceItemInstance(&t, potion), 60);

  // A scroll: spell price 100 at power 30 is 100 x 2^(ln 2 / ln 1.2) / 50 = 27.89.
  ItemInstance scroll = ItemInstanceFromCode(0x0E02, &t);
  EXPECT_EQ(RepriceItemInstance(&t, scroll), 27);
  scroll.Effects = {{41, 0, 30u << 16 | 3}, {41, 0, 0xFFFF}, {41, 0, 2}};  // no prices
  EXPECT_EQ(RepriceItemInstance(&t, scroll), 90);

  // Other items: the base price with the effects' prices added.
  ItemInstance sword = ItemInstanceFromCode(0x0101, &t);
  sword.Effects = {{1, 0, 7}};
  EXPECT_EQ(RepriceItemInstance(&t, sword), 17);
  sword.Code = 0x0D01;  // no base price: the old price stays
  sword.Price = 3;
  EXPECT_EQ(RepriceItemInstance(&t, sword), 3);

  EXPECT_EQ(SpellBookCost(1, &t), 500);
  EXPECT_EQ(SpellBookCost(2, &t), std::nullopt);
  EXPECT_EQ(SpellBookCost(0, &t), std::nullopt);
  EXPECT_EQ(SpellIDByToken(&t, "Fire_Ball"), 1);
  EXPECT_EQ(SpellIDByToken(&t, "fire_ball"), std::nullopt);
  EXPECT_EQ(SpellIDByToken(&t, ""), std::nullopt);
  EXPECT_EQ(SpellIDByToken(nullptr, "Heal"), std::nullopt);
}

}  // namespace
}  // namespace vellmark::mapload
