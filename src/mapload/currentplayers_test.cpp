#include "mapload/currentplayers.h"

#include <gtest/gtest.h>

#include "data/table.h"
#include "sim/players.h"
#include "sim/world.h"
#include "testkit/simworld.h"
#include "testkit/table_builder.h"

namespace vellmark::mapload {
namespace {

TEST(CurrentPlayers, SlotPlayersFromMapAndOwners) {
  zmp::Map m;
  m.Groups.resize(3);
  m.Groups[0].Participant = 0;
  m.Groups[1].Participant = 5;
  m.Groups[2].Participant = 6;
  sim::World w = testkit::simWorld(
      {testkit::simUnit(1, 2, 2, 0), testkit::simUnit(2, 3, 2, 2), testkit::simUnit(3, 4, 2, 7)});
  ASSERT_TRUE(initializeCurrentPlayers(w, &m, nullptr));
  EXPECT_EQ(sim::CurrentPlayers(w),
            (std::vector<sim::SavedGroupPlayer>{{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 7}}));
  EXPECT_EQ(sim::PlayerParticipants(w),
            (std::vector<sim::PlayerParticipant>{{1, 1}, {2, 0}, {3, 5}, {4, 6}, {5, 1}}));

  // Without a map only the owners count, and slot 1 is the human's.
  sim::World alone = testkit::simWorld({testkit::simUnit(1, 2, 2, 1)});
  ASSERT_TRUE(SlotPlayers(alone, nullptr));
  EXPECT_EQ(sim::PlayerParticipants(alone), (std::vector<sim::PlayerParticipant>{{1, 0}}));

  // The second game's policy leaves the players as they are.
  data::Table second;
  second.FreshPlayers = 1;
  sim::World untouched = testkit::simWorld({testkit::simUnit(1, 2, 2, 4)});
  const auto before = sim::CurrentPlayers(untouched);
  ASSERT_TRUE(initializeCurrentPlayers(untouched, &m, &second));
  EXPECT_EQ(sim::CurrentPlayers(untouched), before);
}

std::vector<std::int32_t> weaponCells(std::int32_t weight) {
  return {0, 0, 100, weight, 0, 1, 2, 5, 10, 0, 0, 1, 8, 4, 0, 3};
}

data::Table weaponTable() {
  testkit::DataBinBuilder bin;
  bin.row(testkit::kShapes, {.name = "Normal", .doubles = {1, 1, 1, 1, 1, 1}});
  bin.row(testkit::kMaterials, {.name = "Iron", .doubles = {1, 1, 1, 1, 1, 1}});
  bin.row(testkit::kWeapons, {.name = "Sword", .params = weaponCells(30)});
  bin.row(testkit::kSpells, {.name = "Fire Ball", .params = {1}});
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  return made ? std::move(*made) : data::Table{};
}

TEST(CurrentWeapon, ItemsStandForWeapons) {
  const data::Table t = weaponTable();
  shopitem::ItemInstance sword;
  sword.Code = 0x0101;
  const auto plain = CurrentItemWeapon(&t, sword);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->Code.value, 0x0101);
  EXPECT_EQ(plain->Weight, 30);
  EXPECT_TRUE(plain->SpellName.empty());

  // The game-form record overrides the numbers, and a spell effect gives the spell.
  shopitem::ItemInstance recorded = sword;
  recorded.SourceEquipment.Class = 1;
  recorded.SourceEquipment.DefinitionRow = 4;
  recorded.SourceEquipment.Attack[0] = 0x2C;
  recorded.SourceEquipment.Attack[1] = 0x01;  // to-hit 300
  recorded.SourceEquipment.Attack[14] = 7;
  recorded.SourceEquipment.Attack[15] = 9;
  recorded.SourceEquipment.Defence[0] = 3;
  recorded.SourceEquipment.OwnKind = 6;
  recorded.SourceEquipment.Definition = {
      .Present = true, .AttackType = 11, .Charge = 5, .Relax = 2};
  recorded.Weight = -2;
  recorded.WeightPresent = true;
  recorded.Effects = {{41, 0, 0xFFFE0001u}};
  const auto w = CurrentItemWeapon(&t, recorded);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->Row, 4);
  EXPECT_EQ(w->ToHit, 300);
  EXPECT_EQ(w->DamageBase, 7);
  EXPECT_EQ(w->DamageSpread, 9);
  EXPECT_EQ(w->Defence, 3);
  EXPECT_EQ(w->Range, 6);
  EXPECT_EQ(w->AttackType, 11);
  EXPECT_EQ(w->ChargeTime, 5);
  EXPECT_EQ(w->RelaxTime, 2);
  EXPECT_EQ(w->Weight, -2);
  EXPECT_EQ(w->SpellName, "Fire_Ball");
  EXPECT_EQ(w->SpellPower, -2);

  recorded.SourceEquipment.Definition.Present = false;
  EXPECT_FALSE(CurrentItemWeapon(&t, recorded));
  recorded.SourceEquipment.Class = 2;
  EXPECT_FALSE(CurrentItemWeapon(&t, recorded));
  shopitem::ItemInstance potion;
  potion.Code = 0x0E01;
  EXPECT_FALSE(CurrentItemWeapon(&t, potion));
  EXPECT_FALSE(CurrentItemWeapon(&t, shopitem::ItemInstance{}));
  EXPECT_FALSE(CurrentItemWeapon(nullptr, sword));
}

TEST(CurrentWeapon, MembersKeepOrReplaceTheirRecord) {
  const data::Table t = weaponTable();
  data::Weapon own;
  own.Name = "Old Sword";
  own.Code = data::ItemCode{0x0101};
  own.SpellName = "Fire_Ball";
  own.SpellPower = 3;
  EXPECT_FALSE(currentWeapon(&own, true, &t, {}));
  EXPECT_FALSE(currentWeapon(nullptr, false, &t, {}));
  const auto kept = currentWeapon(&own, false, &t, {});
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->Name, "Old Sword");

  // A bare code of the member's own weapon keeps its name and spell.
  shopitem::ItemInstance sword;
  sword.Code = 0x0101;
  const auto worn = currentWeapon(&own, true, &t, sword);
  ASSERT_TRUE(worn);
  EXPECT_EQ(worn->Name, "Old Sword");
  EXPECT_EQ(worn->SpellName, "Fire_Ball");
  EXPECT_EQ(worn->SpellPower, 3);
  own.Code = data::ItemCode{0x0102};
  const auto other = currentWeapon(&own, true, &t, sword);
  ASSERT_TRUE(other);
  EXPECT_NE(other->Name, "Old Sword");
  EXPECT_TRUE(other->SpellName.empty());
}

}  // namespace
}  // namespace vellmark::mapload
