#include "mapload/sourceitems.h"

#include <gtest/gtest.h>

#include "data/table.h"
#include "testkit/table_builder.h"

namespace vellmark::mapload {
namespace {

// Weapons: weight, attack type, damage, to-hit, defence, range, charge and relax in their
// cells, hands in 14 and whether a person may hold it in 15.
std::vector<std::int32_t> weaponCells(std::size_t n) {
  std::vector<std::int32_t> c = {0, 0, 100, 30, 0, 11, 2, 5, 10, 4, 0, 3, 8, 6, 2, 7};
  c.resize(n);
  return c;
}

data::Table sourceTable() {
  const std::vector<double> unit = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  testkit::DataBinBuilder bin;
  bin.row(testkit::kShapes, {.name = "Normal", .doubles = unit});
  bin.row(testkit::kMaterials, {.name = "Iron", .doubles = unit});
  bin.row(testkit::kWeapons, {.name = "Bow", .params = weaponCells(16)});
  bin.row(testkit::kWeapons, {.name = "Club", .params = weaponCells(15)});
  bin.row(testkit::kShields, {.name = "Buckler", .params = testkit::WornRowCells(40, 0, 5, 3)});
  bin.row(testkit::kArmors, {.name = "Helm", .params = testkit::WornRowCells(20, 4, 7, 6)});
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  return made ? std::move(*made) : data::Table{};
}

shopitem::ItemInstance coded(std::uint16_t code) {
  shopitem::ItemInstance i;
  i.Code = code;
  return i;
}

TEST(SourceItems, RecordsFromCodes) {
  const data::Table t = sourceTable();
  const shopitem::ItemInstance bow = SourceConstructedItem(&t, coded(0x0101));
  const shopitem::SourceEquipment& r = bow.SourceEquipment;
  ASSERT_EQ(r.Class, 1);
  EXPECT_EQ(r.DefinitionRow, 1);
  EXPECT_EQ(r.Attack[0] | r.Attack[1] << 8, 10);
  EXPECT_EQ(r.Defence[0], 4);
  EXPECT_EQ(
      r.Definition,
      (shopitem::SourceWeaponDefinition{
          .Present = true, .AttackType = 11, .Hands = 2, .Charge = 8, .Relax = 6, .Suitable = 7}));
  EXPECT_TRUE(bow.WeightPresent);
  EXPECT_EQ(bow.Kind, 2);

  // A row of 15 cells gives no definition: the weapon's own values stand in, suitable 1.
  const shopitem::ItemInstance club = SourceConstructedItem(&t, coded(0x0102));
  ASSERT_EQ(club.SourceEquipment.Class, 1);
  EXPECT_EQ(club.SourceEquipment.Definition.Suitable, 1);
  EXPECT_EQ(club.SourceEquipment.Definition.Hands, 2);
  EXPECT_EQ(club.SourceEquipment.Definition.Charge, 8);

  const shopitem::ItemInstance buckler = SourceConstructedItem(&t, coded(0x0201));
  EXPECT_EQ(buckler.SourceEquipment.Class, 3);
  EXPECT_EQ(buckler.SourceEquipment.Defence[0], 5);
  EXPECT_EQ(buckler.SourceEquipment.Defence[2], 3);
  EXPECT_EQ(buckler.Weight, 40);
  EXPECT_EQ(buckler.Kind, 1);
  const shopitem::ItemInstance helm = SourceConstructedItem(&t, coded(0x0401));
  EXPECT_EQ(helm.SourceEquipment.Class, 2);
  EXPECT_EQ(helm.SourceEquipment.OwnKind, 4);
  EXPECT_EQ(helm.SourceEquipment.Defence[0], 7);

  // Items that are never rebuilt.
  shopitem::ItemInstance weighed = coded(0x0101);
  weighed.WeightPresent = true;
  EXPECT_EQ(SourceConstructedItem(&t, weighed), weighed);
  for (std::uint16_t code : {0x0001, 0x0D01, 0x0E01, 0x0121 /* no shape row 1 */}) {
    EXPECT_EQ(SourceConstructedItem(&t, coded(code)), coded(code)) << std::hex << code;
  }
  EXPECT_EQ(SourceConstructedItem(nullptr, coded(0x0101)), coded(0x0101));
}

}  // namespace
}  // namespace vellmark::mapload
