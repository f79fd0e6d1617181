#include "mapload/itemnames.h"

#include <gtest/gtest.h>

#include "data/table.h"
#include "sim/items.h"
#include "sim/world.h"
#include "testkit/simworld.h"
#include "testkit/table_builder.h"

namespace vellmark::mapload {
namespace {

std::vector<std::int32_t> weaponCells(std::int32_t weight) {
  std::vector<std::int32_t> c = {0, 0, 100, weight, 0, 1, 2, 5, 10, 0, 0, 1, 8, 4, 0, 3};
  return c;
}

// Shapes "Normal"; Materials "Iron", "Steel"; Weapons 1 "Sword" weighing 30; Armors 1 "Mail";
// MagicItems 1 "Potion Heal"; Spells 0 "None", 1 "Fire Ball"; installed names for 0x0101
// ("Blade") and 0x0E01 (empty).
data::Table nameTable(std::uint8_t namer) {
  testkit::DataBinBuilder bin;
  bin.row(testkit::kShapes, {.name = "Normal", .doubles = {1, 1, 1, 1, 1, 1}});
  bin.row(testkit::kMaterials, {.name = "Iron", .doubles = {1, 1, 1, 1, 1, 1}});
  bin.row(testkit::kMaterials, {.name = "Steel", .doubles = {1, 1, 1, 1, 1, 1}});
  bin.row(testkit::kWeapons, {.name = "Sword", .params = weaponCells(30)});
  bin.row(testkit::kArmors, {.name = "Mail", .params = {1, 2, 3}});
  bin.row(testkit::kMagicItems, {.name = "Potion Heal", .params = {5}});
  bin.row(testkit::kSpells, {.name = "Fire Ball", .params = {1}});
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  data::Table t = made ? std::move(*made) : data::Table{};
  t.Names = installtext::ItemNames{{0x0101, "Blade"}, {0x0E01, ""}};
  t.ItemNamer = namer;
  return t;
}

TEST(ItemNames, NamesPreferSavedThenInstalledThenRows) {
  const data::Table code_named = nameTable(1);
  const data::Table row_named = nameTable(0);
  const ItemRows mail{.Table = 1, .Row = 1, .Material = 1, .Class = 0};
  const ItemRows odd{.Table = 3, .Row = 9, .Material = 1, .Class = 0};
  const ItemRows potion{.Table = 4, .Row = 1};
  const ItemRows book{.Table = 5, .Spell = 1};
  struct Case {
    const data::Table* table;
    ItemSubject subject;
    std::string want;
    bool resolved;
  };
  const std::vector<Case> cases = {
      {&code_named, {.Code = 0x0101, .Saved = "Old Faithful"}, "Old Faithful", true},
      {&code_named, {.Code = 0x0101}, "Blade", true},
      {&code_named, {.Code = 0x0E01}, "", true},  // an empty installed name, no rows
      {&row_named, {.Code = 0x0E01, .Rows = &potion}, "Potion Heal", false},
      {&row_named, {.Code = 0x0101, .Keyless = true, .Rows = &mail}, "Mail Steel Normal", false},
      {&row_named, {.Code = 0x0101, .Keyless = true, .Rows = &odd}, " Steel Normal", false},
      {&row_named, {.Code = 0x0E07, .Rows = &book}, "Fire Ball", false},
      {&code_named, {.Code = 0x0E01, .Rows = &potion, .Form = 2}, "item 0x0e01", false},
      {&code_named, {.Code = 0x0E02, .Form = 3}, "unresolved item name", false},
      {nullptr, {.Code = 0x0E01, .Form = 2}, "item 0x0e01", false},
      // The code namer: a weapon by its name, anything else by its number or, in form 1, nothing.
      {&code_named, {.Code = 0x0E02}, data::ItemCode{0x0E02}.Name(), false},
      {&code_named, {.Code = 0x0E02, .Form = 1}, "", false},
      {&row_named, {.Code = 0x0E02}, data::ItemCode{0x0E02}.Name(), false},
      {nullptr, {.Code = 0x0E02, .Rows = &potion}, "", false},
  };
  for (const Case& c : cases) {
    const ResolvedName n = ResolveItemName(c.table, c.subject);
    EXPECT_EQ(ItemDisplayName(c.table, c.subject), c.want) << std::hex << c.subject.Code;
    EXPECT_EQ(n.Resolved, c.resolved) << std::hex << c.subject.Code;
  }
  const ItemSubject sword{.Code = 0x0101, .Keyless = true};
  const std::string sword_name = ItemDisplayName(&code_named, sword);
  EXPECT_NE(sword_name.find("Sword"), std::string::npos) << sword_name;
  EXPECT_NE(sword_name, data::ItemCode{0x0101}.Name());
}

TEST(ItemNames, RowsThatResolve) {
  const data::Table t = nameTable(0);
  EXPECT_TRUE((ItemRows{.Table = 1, .Row = 1}).Resolves(&t));
  EXPECT_FALSE((ItemRows{.Table = 1, .Row = 0}).Resolves(&t));
  EXPECT_FALSE((ItemRows{.Table = 3, .Row = 2}).Resolves(&t));
  EXPECT_TRUE((ItemRows{.Table = 5, .Spell = 0}).Resolves(&t));
  EXPECT_FALSE((ItemRows{.Table = 5, .Spell = 2}).Resolves(&t));
  EXPECT_FALSE((ItemRows{.Table = 6, .Row = 1}).Resolves(&t));
  EXPECT_FALSE((ItemRows{.Table = 1, .Row = 1}).Resolves(nullptr));
  EXPECT_EQ(ShippedItemCodes(&t), (std::vector<std::uint16_t>{0x0101, 0x0E01}));
  EXPECT_TRUE(ShippedItemCodes(nullptr).empty());
  EXPECT_EQ(rowName(t.Weapons, 1), "Sword");
  EXPECT_EQ(rowName(t.Weapons, -1), "");
  EXPECT_EQ(scaleName(t.Materials, 1), "Steel");
  EXPECT_EQ(scaleName(t.Materials, 2), "");
}

TEST(ItemWeights, DeclaredOncePerCode) {
  data::Table t = nameTable(1);
  t.StoredFormMerge = true;
  sim::World w = testkit::simWorld({testkit::simUnit(1, 3, 3)});
  sim::Sack s;
  s.X = 4;
  s.Y = 4;
  s.Items = {0x0101, 0x0101, 0x0E01};
  w.sacks.push_back(s);
  declareItemWeights(&w, &t);
  EXPECT_EQ(w.itemWeights, (std::vector<sim::ItemWeight>{{.Code = 0x0101, .Weight = 30}}));
  EXPECT_TRUE(w.mergeOperands.Rows.empty());  // the table merges by stored form

  // Otherwise each weighed code also binds its game-form record for merging stacks.
  t.StoredFormMerge = false;
  sim::World merging = testkit::simWorld({testkit::simUnit(1, 3, 3)});
  merging.sacks.push_back(s);
  declareItemWeights(&merging, &t);
  ASSERT_EQ(merging.mergeOperands.Rows.size(), 1u);
  EXPECT_EQ(merging.mergeOperands.Rows[0].Code, 0x0101);
  EXPECT_EQ(merging.mergeOperands.Rows[0].Constructor.Class, 1);
  DeclareCodeWeights(&w, &t, std::vector<std::uint16_t>{});
  EXPECT_EQ(w.itemWeights.size(), 1u);
  declareItemWeights(nullptr, &t);
}

}  // namespace
}  // namespace vellmark::mapload
