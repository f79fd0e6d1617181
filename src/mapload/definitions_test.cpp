#include "mapload/definitions.h"

#include <gtest/gtest.h>

#include "data/table.h"
#include "mapload/sourceitems.h"
#include "testkit/table_builder.h"

namespace vellmark::mapload {
namespace {

// A Units row of 56 cells (type 40 in cell 29, face in 30): health 100, defence 7, the rest
// the definition's defaults.
std::vector<std::int32_t> unitCells(int face) {
  std::vector<std::int32_t> p(56, -1);
  p[4] = 100;
  p[15] = 7;
  p[29] = 40;
  p[30] = face;
  return p;
}

// A Humans row of 26 slots, type 3 in slot 16 and server number 201 in slot 24.
std::vector<std::int32_t> humanCells() {
  std::vector<std::int32_t> p(26, 0);
  p[16] = 3;
  p[24] = 201;
  return p;
}

data::Table definitionTable() {
  testkit::DataBinBuilder bin;
  testkit::ItemRows(bin);
  bin.row(testkit::kSpells,
          {.name = "Fire Ball", .params = testkit::SpellRowCells({.mana = 12, .range = 6})});
  bin.row(testkit::kUnits, {.name = "Archer", .params = unitCells(1), .strings = {"", "Bow"}});
  bin.row(testkit::kUnits, {.name = "Imp", .params = unitCells(2)});
  bin.row(testkit::kUnits,
          {.name = "Mage", .params = unitCells(3), .strings = {"Sword {castspell=Fire_Ball:3}"}});
  bin.row(testkit::kHumans,
          {.name = "Guard NPC", .params = humanCells(), .strings = {"Sword", "", "Helm"}});
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  return made ? std::move(*made) : data::Table{};
}

zmp::Unit creature(int face) {
  zmp::Unit u;
  u.ClassID = 40;
  u.ClassSubID = static_cast<std::uint16_t>(face);
  return u;
}

TEST(Definitions, CreatureRowsAtEachDifficulty) {
  const data::Table t = definitionTable();
  auto archer = unitRowDefinition(&t, 1, 3);
  ASSERT_TRUE(archer) << archer.error().message();
  EXPECT_EQ(archer->Def.HealthMax, 150);
  EXPECT_EQ(archer->Def.Combat.Reach, 5);  // the bow's range
  EXPECT_EQ(archer->Def.Combat.AttackChargeTime, 8);
  const ItemInstance& bow = archer->Worn[0];
  EXPECT_EQ(bow.Code >> 8 & 15, 1);
  EXPECT_EQ(bow.SourceEquipment.Class, 1);
  EXPECT_EQ(bow.SourceEquipment.OwnKind, 5);

  auto imp = unitRowDefinition(&t, 2, 1);
  ASSERT_TRUE(imp) << imp.error().message();
  EXPECT_EQ(imp->Def.HealthMax, 66);
  EXPECT_EQ(imp->Def.Combat.Reach, 1);
  EXPECT_EQ(imp->Worn, WornList{});

  EXPECT_EQ(unitRowDefinition(&t, 2, 4).error().message(),
            "mapload: difficulty 4 is not 1, 2 or 3");
  // A weapon that casts carries its spell as the mission's spell rules give it.
  auto mage = unitRowDefinition(&t, 3, 2);
  ASSERT_TRUE(mage) << mage.error().message();
  EXPECT_EQ(mage->Worn[0].SourceEquipment.Spell,
            (shopitem::SourceItemSpell{
                .Present = true, .ID = 1, .Range = 6, .Defensive = 0, .ManaCost = 12}));

  auto found = definitionFor(&t, 2, creature(2));
  ASSERT_TRUE(found);
  ASSERT_TRUE(*found);
  EXPECT_EQ((*found)->Def.HealthMax, 100);
  zmp::Unit guard;
  guard.ClassID = 3;
  auto none = definitionFor(&t, 2, guard);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

TEST(Definitions, PersonRowsWithTheirGear) {
  const data::Table t = definitionTable();
  zmp::Unit guard;
  guard.ClassID = 3;
  auto got = definitionForHuman(&t, nullptr, guard);
  ASSERT_TRUE(got) << got.error().message();
  ASSERT_TRUE(*got);
  EXPECT_NE((*got)->Worn[0], ItemInstance{});
  EXPECT_NE((*got)->Worn[3], ItemInstance{});
  ASSERT_TRUE((*got)->Weapon);
  EXPECT_EQ(personRowName(&t, guard), "Guard NPC");

  // Skipped gear: by type or server number nothing; as an NPC the row's gear still comes.
  guard.Tail.SkipGear = true;
  auto bare = definitionForHuman(&t, nullptr, guard);
  ASSERT_TRUE(bare && *bare);
  EXPECT_EQ((*bare)->Worn, WornList{});
  EXPECT_FALSE((*bare)->Weapon);
  const Resolution npc{kNPCArm, 1, 40};
  auto npc_gear = definitionForHuman(&t, &npc, guard);
  ASSERT_TRUE(npc_gear && *npc_gear);
  EXPECT_TRUE((*npc_gear)->Weapon);

  auto creature_row = definitionForHuman(&t, nullptr, creature(1));
  ASSERT_TRUE(creature_row);
  EXPECT_FALSE(*creature_row);
  EXPECT_EQ(personRowName(&t, creature(1)), "");
  EXPECT_EQ(personRowName(nullptr, guard), "");
}

TEST(Definitions, ItemSpellsFromTheSpellRules) {
  const data::Table t = definitionTable();
  shopitem::ItemInstance sword;
  sword.Code = 0x0101;
  sword.Effects = {{12, 0, 1}, {41, 0, 2}, {41, 0, 1}};
  std::vector<sim::SpellRule> rules(2);
  rules[0] = {.ID = 1, .ManaCost = 70000, .MaxRange = 6, .Defensive = true};
  rules[1] = {.ID = 2, .ManaCost = -5, .MaxRange = 3};
  const auto got = SourceEquippedItem(&t, sword, rules);
  EXPECT_EQ(got.SourceEquipment.Spell,
            (shopitem::SourceItemSpell{
                .Present = true, .ID = 2, .Range = 3, .Defensive = 0, .ManaCost = 0}));
  sword.Effects = {{41, 0, 1}};
  EXPECT_EQ(SourceEquippedItem(&t, sword, rules).SourceEquipment.Spell.ManaCost, 65535);
  // Only the first cast counts, and a rule must stand at its own number.
  sword.Effects = {{41, 0, 3}, {41, 0, 1}};
  EXPECT_FALSE(SourceEquippedItem(&t, sword, rules).SourceEquipment.Spell.Present);
}

}  // namespace
}  // namespace vellmark::mapload
