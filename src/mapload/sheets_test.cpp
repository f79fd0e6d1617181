#include "mapload/sheets.h"

#include <gtest/gtest.h>

#include "data/heroes.h"
#include "data/table.h"
#include "formats/reg/reg.h"
#include "mapload/gear.h"
#include "testkit/databin_builder.h"
#include "testkit/npcreg_builder.h"
#include "testkit/table_builder.h"

namespace vellmark::mapload {
namespace {

// Units: 1 "Bear" (type 40, face 1: body 50, reaction 20, mind 10, spirit 5, scan 7,
// protections 1 to 5, resistances 11 to 15), 2 "Broken" (an unsupported damage selector, type
// 41). Humans: 1 "Guard" (type 3, skills 9, 2, 150, 4, 5, 6), 2 "Seer" (type 4, a caster, server
// 300), played by NPC 40 named "Sage".
data::Table sheetTable() {
  testkit::DataBinBuilder bin;
  testkit::ItemRows(bin);
  std::vector<std::int32_t> bear(45, -1);
  bear[0] = 50;
  bear[1] = 20;
  bear[2] = 10;
  bear[3] = 5;
  bear[10] = 7;
  for (int i = 0; i < 5; ++i) {
    bear[static_cast<std::size_t>(19 + i)] = 1 + i;
    bear[static_cast<std::size_t>(24 + i)] = 11 + i;
  }
  bear[29] = 40;
  bear[30] = 1;
  bin.row(testkit::kUnits, {.name = "Bear", .params = bear});
  std::vector<std::int32_t> broken(45, -1);
  broken[13] = 1;
  broken[29] = 41;
  broken[30] = 1;
  bin.row(testkit::kUnits, {.name = "Broken", .params = broken});
  std::vector<std::int32_t> guard(26, -1);
  const std::int32_t skills[] = {9, 2, 150, 4, 5, 6};
  for (int i = 0; i < 6; ++i) guard[static_cast<std::size_t>(10 + i)] = skills[i];
  guard[16] = 3;
  bin.row(testkit::kHumans, {.name = "Guard", .params = guard});
  std::vector<std::int32_t> seer(26, -1);
  seer[5] = 30;
  seer[16] = 4;
  seer[24] = 300;
  bin.row(testkit::kHumans, {.name = "Seer", .params = seer});
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  data::Table t = made ? std::move(*made) : data::Table{};
  testkit::NpcReg npcs;
  npcs.npc(40, {.data_bin_id = 300});
  const auto bytes = npcs.bytes();
  auto reg = reg::Parse(bytes);
  EXPECT_TRUE(reg) << reg.error().message();
  if (reg) t.NPC = data::loadNPCDefs(&*reg);
  std::vector<std::string> names(40);
  names[39] = "Sage";
  t.NPCNames = std::move(names);
  return t;
}

zmp::Unit unitOf(std::int16_t cls, std::uint16_t sub, std::uint32_t flags = 0) {
  zmp::Unit u;
  u.ClassID = cls;
  u.ClassSubID = sub;
  u.Flags = flags;
  return u;
}

TEST(Sheets, CreaturesAndPersons) {
  const data::Table t = sheetTable();
  const auto bear = creatureSheet(t.Units, 1);
  ASSERT_TRUE(bear);
  EXPECT_EQ(bear->Band, kCreatureSheet);
  EXPECT_EQ(bear->Body, 50);
  EXPECT_EQ(bear->Spirit, 5);
  EXPECT_EQ(bear->Elemental, (std::array<std::int32_t, 5>{1, 2, 3, 4, 5}));
  EXPECT_EQ(bear->WeaponKind, (std::array<std::int32_t, 5>{11, 12, 13, 14, 15}));
  EXPECT_EQ(bear->Skill, (std::array<std::int32_t, 6>{0, 11, 12, 13, 14, 15}));
  EXPECT_EQ(bear->Sight, 7);
  EXPECT_FALSE(bear->Mage);
  EXPECT_FALSE(creatureSheet(t.Units, 2));
  EXPECT_FALSE(creatureSheet(t.Units, 3));

  const auto guard = personSheet(t.Humans, 1);
  ASSERT_TRUE(guard);
  EXPECT_EQ(guard->Band, kPersonSheet);
  EXPECT_FALSE(guard->Mage);
  // The skills stand as the row gives them; the rest is derived with nothing worn.
  EXPECT_EQ(guard->Skill, (std::array<std::int32_t, 6>{9, 2, 150, 4, 5, 6}));
  data::Hero hero;
  hero.Stats = data::HumanDefaults().Stats;
  hero.Skill = guard->Skill;
  const data::Derived d = hero.Recompute({.Fighter = true, .HealthColumn = true}, data::Loadout{});
  EXPECT_EQ(guard->Body, d.Stats.Body);
  EXPECT_EQ(guard->Experience, d.Experience);
  EXPECT_EQ(guard->Sight, d.Sight);
  EXPECT_EQ(guard->WeaponKind, d.Protections.Resistance);
  EXPECT_TRUE(personSheet(t.Humans, 2)->Mage);
  EXPECT_FALSE(personSheet(t.Humans, 0));
}

TEST(Sheets, PlacedUnitsByIdentity) {
  const data::Table t = sheetTable();
  zmp::Map map;
  map.Units = {unitOf(40, 1), unitOf(3, 0), unitOf(41, 1), unitOf(3, 40, 1), unitOf(9, 0)};
  const auto sheets = PlacedSheets(&map, &t);
  ASSERT_EQ(sheets.size(), 3u);
  EXPECT_EQ(sheets.at(0).Band, kCreatureSheet);
  EXPECT_EQ(sheets.at(1).Band, kPersonSheet);
  EXPECT_EQ(sheets.at(1).Name, "");
  EXPECT_EQ(sheets.at(3).Name, "Sage");
  EXPECT_TRUE(sheets.at(3).Mage);
  EXPECT_TRUE(PlacedSheets(nullptr, &t).empty());
  EXPECT_TRUE(PlacedSheets(&map, nullptr).empty());
}

TEST(Sheets, CharacterCells) {
  const data::Table t = sheetTable();
  EXPECT_TRUE(CheckCharacterCells(&t, {{0, "Sword"}, {1, ""}, {2, "Helm"}}));
  EXPECT_TRUE(CheckCharacterCells(&t, {}));
  const auto weapon = CheckCharacterCells(&t, {{2, "Stick"}, {0, "Twig"}});
  ASSERT_FALSE(weapon);
  const auto alone = resolveWeaponCell("Twig", &t);
  ASSERT_FALSE(alone);
  EXPECT_EQ(weapon.error().message(), "\"Twig\": " + alone.error().message());
  const auto armour = CheckCharacterCells(&t, {{0, "Sword"}, {3, "Stick"}});
  ASSERT_FALSE(armour);
  EXPECT_TRUE(armour.error().message().starts_with("\"Stick\": "));
}

}  // namespace
}  // namespace vellmark::mapload
