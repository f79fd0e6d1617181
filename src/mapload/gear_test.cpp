#include "mapload/gear.h"

#include <gtest/gtest.h>

#include "data/table.h"
#include "testkit/table_builder.h"

namespace vellmark::mapload {
namespace {

// A Weapons row: weight 30, attack type, damage 2 to 5, to-hit 10, range, charge 8, relax 4,
// hands in cell 14 and whether a person may hold it in cell 15.
std::vector<std::int32_t> weaponCells(int attack, int range, int hands, int hold) {
  return {0, 0, 100, 30, 0, attack, 2, 5, 10, 0, 0, range, 8, 4, hands, hold};
}

data::Table gearTable() {
  const std::vector<double> unit = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  testkit::DataBinBuilder bin;
  bin.row(testkit::kShapes, {.name = "Normal", .doubles = unit});
  bin.row(testkit::kMaterials, {.name = "Iron", .doubles = unit});
  bin.row(testkit::kWeapons, {.name = "Sword", .params = weaponCells(1, 1, 1, 1)});
  bin.row(testkit::kWeapons, {.name = "Bow", .params = weaponCells(11, 5, 1, 1)});
  bin.row(testkit::kWeapons, {.name = "Pike", .params = weaponCells(2, 3, 2, 0)});
  bin.row(testkit::kShields, {.name = "Buckler", .params = testkit::WornRowCells(10, 0, 3, 1)});
  bin.row(testkit::kArmors, {.name = "Helm", .params = testkit::WornRowCells(10, 4, 3, 1)});
  bin.row(testkit::kArmors, {.name = "Charm", .params = testkit::WornRowCells(10, 0, 3, 1)});
  bin.row(testkit::kSpells, {.name = "Fire Ball", .params = {1}});
  bin.row(testkit::kHumans, {.name = "Guard", .params = {1}, .strings = {"Pike", "", "Helm"}});
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  return made ? std::move(*made) : data::Table{};
}

int slotOf(const ItemInstance& i) {
  return i.Code >> 8 & 15;
}

TEST(Gear, CellsReadIntoItems) {
  const data::Table t = gearTable();
  auto sword = resolveWeaponCell("Sword {castspell=Fire_Ball:12, tohit=3}", &t);
  ASSERT_TRUE(sword) << sword.error().message();
  EXPECT_EQ(sword->Weapon.Row, 1);
  EXPECT_EQ(sword->Weapon.SpellName, "Fire_Ball");
  EXPECT_EQ(sword->Weapon.SpellPower, 12);
  EXPECT_EQ(sword->Item.Kind, 2);
  EXPECT_EQ(sword->Item.SourceEquipment.Class, 1);
  EXPECT_EQ(sword->Item.Effects.size(), 2u);
  EXPECT_TRUE(sword->Item.WeightPresent);

  auto helm = resolveArmorCell("Helm", &t);
  ASSERT_TRUE(helm) << helm.error().message();
  EXPECT_EQ(slotOf(helm->Item), 4);
  EXPECT_EQ(helm->Item.SourceEquipment.Class, 2);
  EXPECT_EQ(helm->Item.SourceEquipment.Defence[0], 3);

  const data::Table empty;
  EXPECT_EQ(resolveWeaponCell("Sword", &empty).error().message(), "item table is incomplete");
  EXPECT_EQ(resolveShieldCell("Buckler", &empty).error().message(), "shield table is incomplete");
  EXPECT_EQ(resolveArmorCell("Helm", nullptr).error().message(), "armor table is incomplete");
  EXPECT_FALSE(resolveWeaponCell("Sword {tohit=x}", &t));
}

TEST(Gear, RowsWearCarryAndWield) {
  const data::Table t = gearTable();
  struct Case {
    std::vector<std::string> cells;
    std::vector<int> worn_slots;  // slots holding an item
    std::size_t carried;
    int weapon;  // its Weapons row; 0 none
  };
  const std::vector<Case> cases = {
      {{"Sword", "Buckler", "Helm"}, {1, 2, 4}, 0, 1},
      // A ranged weapon and a two-handed one leave no hand for the shield.
      {{"Bow", "Buckler"}, {1}, 1, 2},
      {{"Pike", "Buckler"}, {1}, 1, 3},
      {{"", "Buckler", "Charm", "", "Helm", "Helm"}, {2, 4}, 1, 0},
      // A misspelt plain name is passed over.
      {{"Swrod", "Buckler"}, {2}, 0, 0},
  };
  for (const Case& c : cases) {
    const RowGearRead read = wearRowItems(c.cells, &t);
    ASSERT_FALSE(read.Fault) << read.Fault->message();
    std::vector<int> slots;
    for (std::size_t i = 0; i < read.Gear.Worn.size(); ++i) {
      if (read.Gear.Worn[i] != ItemInstance{}) slots.push_back(static_cast<int>(i + 1));
    }
    EXPECT_EQ(slots, c.worn_slots) << c.cells[0];
    EXPECT_EQ(read.Gear.Carried.size(), c.carried) << c.cells[0];
    EXPECT_EQ(read.Gear.Weapon ? read.Gear.Weapon->Row : 0, c.weapon) << c.cells[0];
  }
  // An explicit cell that does not read fails the row, keeping what was placed before it.
  const std::vector<std::string> broken = {"Sword", "Buckler", "Helmet {tohit=1}"};
  const RowGearRead read = wearRowItems(broken, &t);
  ASSERT_TRUE(read.Fault);
  EXPECT_NE(read.Gear.Worn[0], ItemInstance{});
  EXPECT_FALSE(HumanRowEquipment(broken, &t));

  // A weapon a person may not hold leaves slot 1 empty but is still the one it fights with.
  const std::vector<std::string> pike = {"Pike", "", "Helm"};
  auto human = HumanRowEquipment(pike, &t);
  ASSERT_TRUE(human) << human.error().message();
  EXPECT_EQ(human->Worn[0], ItemInstance{});
  ASSERT_TRUE(human->Weapon);
  EXPECT_EQ(human->Weapon->Row, 3);
  const auto outfit = RowOutfit(1, &t);
  EXPECT_EQ(outfit[0], 0);
  EXPECT_EQ(outfit[3], human->Worn[3].Code);
  EXPECT_EQ(RowOutfit(2, &t), (std::array<std::uint16_t, 12>{}));
}

TEST(Gear, CodesAndGeneratedCharacters) {
  const data::Table t = gearTable();
  // A failing explicit cell ends the reading; what came before it stays, nothing is carried.
  const std::vector<std::string> cells = {"Sword", "Buckler", "Charm", "Helm", "Ring {x=1}"};
  const RowCodes codes = wearRow(cells, &t);
  const RowGear full =
      wearRowItems(std::vector<std::string>(cells.begin(), cells.end() - 1), &t).Gear;
  ASSERT_TRUE(codes.Weapon);
  EXPECT_EQ(codes.Weapon->Row, 1);
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(codes.Worn[i], full.Worn[i].Code) << i;
  EXPECT_NE(codes.Worn[0], 0);
  EXPECT_TRUE(codes.Carried.empty());
  const RowCodes charm = wearRow(std::vector<std::string>{"", "", "Charm"}, &t);
  ASSERT_EQ(charm.Carried.size(), 1u);
  EXPECT_EQ(charm.Carried[0], resolveArmorCell("Charm", &t)->Item.Code);

  // The weapon cell is replaced; a weapon a person may not hold leaves slot 1 empty, and
  // cells past the tenth are not read.
  std::vector<std::string> row = {"Sword", "Buckler", "Helm"};
  row.resize(11);
  row[10] = "Charm";
  const GeneratedGear bow = GeneratedWornItems(row, "Bow", &t);
  EXPECT_EQ(bow.Worn[0].Code, resolveWeaponCell("Bow", &t)->Item.Code);
  EXPECT_EQ(bow.Worn[1], ItemInstance{});  // no hand left for the shield
  ASSERT_EQ(bow.Carried.size(), 1u);       // the shield, not the eleventh cell
  const GeneratedGear pike = GeneratedWornItems(row, "Pike", &t);
  EXPECT_EQ(pike.Worn[0], ItemInstance{});
  EXPECT_NE(pike.Worn[3], ItemInstance{});
  const GeneratedGear broken = GeneratedWornItems(row, "Axe {x=1}", &t);
  EXPECT_EQ(broken.Worn, WornList{});
  EXPECT_TRUE(broken.Carried.empty());
}

TEST(Gear, WeaponsOfCreatures) {
  const data::Table t = gearTable();
  const std::vector<std::string> cells = {"", "junk", "Bow", "Pike"};
  auto w = unitWeaponItem(cells, &t);
  ASSERT_TRUE(w) << w.error().message();
  ASSERT_TRUE(w->Weapon);
  EXPECT_EQ(w->Weapon->Row, 2);
  EXPECT_EQ(wornFromWeaponItem(w->Item)[0], w->Item);
  EXPECT_EQ(unitReach(cells, &t), 1 + 4 + 2);
  EXPECT_EQ(unitReach(cells, nullptr), 1);
  EXPECT_FALSE(unitWeaponItem(std::vector<std::string>{"junk {tohit=1}"}, &t));
  auto none = unitWeaponItem(std::vector<std::string>{"junk"}, &t);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->Weapon);
  EXPECT_EQ(none->Item, ItemInstance{});

  EXPECT_TRUE(WeaponAllowsShield(0x0101, &t));
  EXPECT_FALSE(WeaponAllowsShield(0x0102, &t));  // ranged
  EXPECT_FALSE(WeaponAllowsShield(0x0103, &t));  // two hands
  EXPECT_TRUE(WeaponAllowsShield(0x0103, nullptr));
  EXPECT_FALSE(carriable(nullptr, &t));
}

}  // namespace
}  // namespace vellmark::mapload
