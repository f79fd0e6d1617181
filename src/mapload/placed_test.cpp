#include "mapload/placed.h"

#include <gtest/gtest.h>

#include "data/npccatalogue.h"
#include "data/table.h"
#include "formats/reg/reg.h"
#include "testkit/databin_builder.h"
#include "testkit/npcreg_builder.h"
#include "testkit/table_builder.h"

namespace vellmark::mapload {
namespace {

struct PersonCells {
  std::int32_t type = 3;
  std::int32_t face = -1;
  std::int32_t gender = -1;
  std::int32_t mana = 0;
  std::int64_t server = 0;
  std::size_t length = 26;
};

std::vector<std::int32_t> person(const PersonCells& c) {
  std::vector<std::int32_t> p(c.length, -1);
  p[5] = c.mana;
  p[16] = c.type;
  p[17] = c.face;
  if (c.length > 18) p[18] = c.gender;
  p[24] = static_cast<std::int32_t>(c.server);
  return p;
}

// Humans: 1 "Guard.7" (type 3, face 3, male, server 201), 2 "Witch" (type 23, face 0, no
// gender, a caster, server 202), 3 "Knight" (type 30, face 9, female, server 203), 4 "Seer"
// (type 5, face 4, male, server 300), 5 "Aide" (type 7, face 2, male, server 301), 6 "Lady"
// (type 3, face 6, female, a caster, server 10220), 7 "Squire" (type 3, server 24).
// Units: 1 "Fish" swims. NPCs: 40 the Seer drawn as a ready-made hero, 41 and 45 the Aide,
// 22 composed and of the other calling than the player's hero, playing the Aide. NPC names
// run "name1" to "name41".
std::shared_ptr<const data::Table> placedTable(std::uint8_t keys) {
  testkit::DataBinBuilder bin;
  bin.row(testkit::kHumans,
          {.name = "Guard.7", .params = person({.face = 3, .gender = 0, .server = 201})});
  bin.row(testkit::kHumans,
          {.name = "Witch", .params = person({.type = 23, .face = 0, .mana = 10, .server = 202})});
  bin.row(
      testkit::kHumans,
      {.name = "Knight", .params = person({.type = 30, .face = 9, .gender = 1, .server = 203})});
  bin.row(testkit::kHumans,
          {.name = "Seer", .params = person({.type = 5, .face = 4, .gender = 0, .server = 300})});
  bin.row(testkit::kHumans,
          {.name = "Aide", .params = person({.type = 7, .face = 2, .gender = 0, .server = 301})});
  bin.row(testkit::kHumans,
          {.name = "Lady", .params = person({.face = 6, .gender = 1, .mana = 5, .server = 10220})});
  bin.row(testkit::kHumans, {.name = "Squire", .params = person({.server = 24})});
  std::vector<std::int32_t> fish(56, -1);
  fish[29] = 40;
  fish[30] = 1;
  fish[32] = 3;
  bin.row(testkit::kUnits, {.name = "Fish", .params = fish});
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  data::Table t = made ? std::move(*made) : data::Table{};
  t.UnitKeys = keys;
  testkit::NpcReg npcs;
  npcs.npc(40, {.data_bin_id = 300, .flags = "Hero"});
  npcs.npc(41, {.data_bin_id = 301});
  npcs.npc(45, {.data_bin_id = 301});
  npcs.npc(22, {.data_bin_id = 26, .flags = "!MyClass"});
  const auto bytes = npcs.bytes();
  auto reg = reg::Parse(bytes);
  EXPECT_TRUE(reg) << reg.error().message();
  if (reg) t.NPC = data::loadNPCDefs(&*reg);
  t.composedNPC = std::map<std::int32_t, int>{{22, 5}};
  std::vector<std::string> names;
  for (int i = 1; i <= 41; ++i) names.push_back("name" + std::to_string(i));
  t.NPCNames = std::move(names);
  return std::make_shared<const data::Table>(std::move(t));
}

zmp::Unit unitOf(std::int16_t cls, std::uint16_t sub, std::uint32_t flags = 0,
                 std::uint32_t server = 0) {
  zmp::Unit u;
  u.ClassID = cls;
  u.ClassSubID = sub;
  u.Flags = flags;
  u.ServerID = server;
  return u;
}

zmp::Unit byDefinition(std::uint32_t def, std::uint16_t sub) {
  zmp::Unit u = unitOf(3, sub);
  u.DefID = def;
  return u;
}

zmp::Unit npcUnit(std::uint16_t npc, std::uint32_t owner = 1) {
  zmp::Unit u = unitOf(3, npc, 1);
  u.Owner = owner;
  u.UnitID = static_cast<std::uint16_t>(100 + npc);
  return u;
}

TEST(PlacedFigure, FolderAndFaceOfEachWay) {
  const auto first = placedTable(0);
  const auto second = placedTable(1);
  struct Case {
    const char* name;
    const data::Table* table;
    zmp::Unit unit;
    Figure want;
  };
  const Case cases[] = {
      {"face and sex from the placement", first.get(), unitOf(3, 5, 4), {"ffighter", 5, true}},
      {"a mage type", first.get(), unitOf(23, 5, 4), {"fmage", 5, true}},
      {"face from a male row", first.get(), unitOf(3, 0), {"mfighter", 3, true}},
      {"a row without gender is female, face 0 becomes 1",
       first.get(),
       unitOf(23, 0),
       {"fmage", 1, true}},
      {"a figure type keeps its own", first.get(), byDefinition(203, 5), {"ffighter", 9, true}},
      {"a definition id with a face", first.get(), byDefinition(201, 6), {"mfighter", 6, true}},
      {"a definition id without one", first.get(), byDefinition(201, 0), {"mfighter", 3, true}},
      {"a figure NPC keeps its own", first.get(), npcUnit(40), {"mfighter", 4, true}},
      {"another NPC from its row", first.get(), npcUnit(41), {"mfighter", 2, true}},
      {"server keys never read the placement",
       second.get(),
       unitOf(3, 5, 0x14, 201),
       {"mfighter", 3, true}},
      {"a creature", first.get(), unitOf(40, 1), {}},
      {"no row", first.get(), unitOf(9, 5), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlacedFigure(c.table, c.unit), c.want);
  }
  // A row of 18 cells has no gender: the person is drawn female.
  data::HumanDef def;
  def.TypeID = 3;
  def.Face = 2;
  EXPECT_EQ(placedFigure(kHumansArm, 99, 0, first.get(), unitOf(3, 0), def),
            (Figure{"ffighter", 2, true}));
  EXPECT_EQ(figureFolder(24, false), "mmage");
}

TEST(PlacedFigure, ClientHeroesOfTheSecondGame) {
  const auto first = placedTable(0);
  const auto second = placedTable(1);
  EXPECT_EQ(PlacedClientHero(second.get(), unitOf(0, 0, 0x10, 10220)), (ClientHero{36, true}));
  EXPECT_EQ(PlacedClientHero(second.get(), unitOf(0, 0, 0x10, 24)), ClientHero{});
  EXPECT_EQ(PlacedClientHero(second.get(), unitOf(0, 0, 0x10, 10230)), ClientHero{});  // no row
  EXPECT_EQ(PlacedClientHero(first.get(), unitOf(3, 6)), ClientHero{});
}

TEST(PlacedHeroes, FaceFromTheRowName) {
  struct Case {
    const char* name;
    std::int32_t face;
    std::uint8_t want;
  };
  const Case cases[] = {
      {"Guard.7", 3, 7},  {"Guard.-7", 3, 3}, {"Guard.+7", 3, 3}, {"Guard", 3, 3},
      {"Guard.0", 3, 3},  {"Guard.x", 3, 3},  {"Guard.", 3, 3},   {"Guard", 70, 6},
      {"Guard", -2, 0},   {"a.b.12", 1, 12},  {"Guard.70", 1, 6}, {"G.99999999999", 4, 4},
      {"Guard.7x", 3, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(placedHeroFace(c.name, c.face), c.want) << c.name;
}

PartyMember heroOf(const char* dir, bool mage, bool starting = true) {
  PartyMember m;
  m.FigureDir = dir;
  m.Mage = mage;
  m.StartingHero = starting;
  return m;
}

TEST(PlacedHeroes, NamedCharactersOwnerOneFirst) {
  const auto table = placedTable(0);
  const Party party = {heroOf("mfighter", false)};
  zmp::Map map;
  map.Groups.resize(3);
  map.Units = {npcUnit(40, 2), unitOf(40, 1), npcUnit(41), npcUnit(40, 0),
               npcUnit(40, 4), npcUnit(22),   npcUnit(45)};
  map.Units[1].Owner = 1;
  const std::vector<PlacedHero> heroes = PlacedHeroes(&map, table, party, 0);
  ASSERT_EQ(heroes.size(), 3u);
  EXPECT_EQ(heroes[0].Record, 2);
  EXPECT_EQ(heroes[0].UnitID, 141);
  EXPECT_EQ(heroes[0].Traits, (data::HeroTraits{false, false, 2}));
  EXPECT_EQ(heroes[1].Record, 5);
  EXPECT_EQ(heroes[2].Record, 0);
  // The ready-made figure is a hero class, face from its row name.
  EXPECT_EQ(heroes[2].Traits, (data::HeroTraits{false, false, 4}));

  // Without groups only owner 1 counts.
  map.Groups.clear();
  EXPECT_EQ(PlacedHeroes(&map, table, party, 0).size(), 2u);
  EXPECT_TRUE(PlacedHeroes(nullptr, table, party, 0).empty());
  EXPECT_TRUE(PlacedHeroes(&map, nullptr, party, 0).empty());

  // A composed character is named by the kind it takes beside the party's hero.
  EXPECT_EQ(placedHeroName(table.get(), party, npcUnit(22)), "name23");
  const Party mage = {heroOf("fmage", true)};
  EXPECT_EQ(placedHeroName(table.get(), mage, npcUnit(22)), "name22");
  EXPECT_EQ(placedHeroName(table.get(), party, npcUnit(41)), "name41");
  EXPECT_EQ(placedHeroName(table.get(), party, npcUnit(45)), "");
  EXPECT_FALSE(placedHeroTraits(table.get(), party, npcUnit(45)).Ok);
  EXPECT_FALSE(placedHeroTraits(table.get(), party, unitOf(3, 0)).Ok);  // not an NPC
}

TEST(PlacedHeroes, StartingHeroKind) {
  const std::vector<std::int32_t> bank = {0, 5, 1};
  struct Case {
    const char* name;
    Party party;
    std::optional<HeroSlots> slots;
    std::uint8_t want;
  };
  const Case cases[] = {
      {"female switch", {}, HeroSlots{0, 1}, 1},
      {"both switches", {}, HeroSlots{2, 1}, 3},
      {"slots outside the bank", {heroOf("fmage", true)}, HeroSlots{-1, 3}, 0},
      {"the starting hero",
       {heroOf("ffighter", false, false), heroOf("mmage", true)},
       std::nullopt,
       2},
      {"else the first member",
       {heroOf("ffighter", false, false), heroOf("mmage", true, false)},
       std::nullopt,
       1},
      {"an empty party", {}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StartingHeroKind(c.party, c.slots, bank).value, c.want);
  }
  const auto table = placedTable(0);
  EXPECT_EQ(tableForPartyNPCs(table, {}, 0), table);
}

sim::ActorDefinition baseDefinition() {
  sim::ActorDefinition d;
  d.HP = d.MaxHP = 100;
  d.Mana = d.MaxMana = 50;
  d.Combat.Defence = 5;
  d.Combat.Absorption = 2;
  d.Skill = {9, 1, 1, 1, 1, 1};
  d.Protection = {1, 1, 1, 1, 1};
  d.GoldChance = 10;
  d.TreasureMin = 1;
  d.TreasureMax = 5;
  d.DeathItem.Chance = 3;
  return d;
}

TEST(WithTailWords, AuthoredValuesOverTheDefinition) {
  struct Case {
    const char* name;
    Arm arm;
    zmp::Unit unit;
    void (*want)(sim::ActorDefinition&);
  };
  auto with = [](auto change) {
    zmp::Unit u;
    change(u);
    return u;
  };
  const Case cases[] = {
      {"current health above a new maximum", kHumansArm, with([](zmp::Unit& u) {
         u.HasCurrentHP = true;
         u.CurrentHP = 60;
         u.Tail.HealthMax = 40;
       }),
       [](sim::ActorDefinition& d) { d.HP = d.MaxHP = 40; }},
      {"a new maximum alone", kHumansArm, with([](zmp::Unit& u) { u.Tail.HealthMax = 40; }),
       [](sim::ActorDefinition& d) { d.HP = d.MaxHP = 40; }},
      {"current health below a raised maximum", kHumansArm, with([](zmp::Unit& u) {
         u.HasCurrentHP = true;
         u.CurrentHP = 60;
         u.Tail.HealthMax = 200;
       }),
       [](sim::ActorDefinition& d) {
         d.HP = 60;
         d.MaxHP = 200;
       }},
      {"current health alone may exceed the maximum", kUnitsArm, with([](zmp::Unit& u) {
         u.HasCurrentHP = true;
         u.CurrentHP = 130;
       }),
       [](sim::ActorDefinition& d) { d.HP = 130; }},
      {"mana above a new maximum", kHumansArm, with([](zmp::Unit& u) {
         u.Tail.HasMana = true;
         u.Tail.Mana = 30;
         u.Tail.ManaMax = 20;
       }),
       [](sim::ActorDefinition& d) { d.Mana = d.MaxMana = 20; }},
      {"a raised mana maximum fills", kHumansArm, with([](zmp::Unit& u) { u.Tail.ManaMax = 80; }),
       [](sim::ActorDefinition& d) { d.Mana = d.MaxMana = 80; }},
      {"no loot", kNPCArm, with([](zmp::Unit& u) { u.Tail.NoLoot = true; }),
       [](sim::ActorDefinition& d) {
         d.SuppressCorpseLoot = true;
         d.GoldChance = d.TreasureMin = d.TreasureMax = 0;
         d.DeathItem = {};
       }},
      {"defence, skills and protections", kServerIDArm, with([](zmp::Unit& u) {
         u.Tail.Defence = 8;
         u.Tail.Absorption = 3;
         u.Tail.Skill = {2, 0, 0, 0, 7};
         u.Tail.Protection = {0, 4, 0, 0, 6};
       }),
       [](sim::ActorDefinition& d) {
         d.Combat.Defence = 8;
         d.Combat.Absorption = 3;
         d.Skill = {9, 2, 1, 1, 1, 7};
         d.Protection = {1, 4, 1, 1, 6};
       }},
      {"the fifth skill alone changes nothing", kHumansArm, with([](zmp::Unit& u) {
         u.Tail.Skill = {0, 0, 0, 0, 7};
       }),
       [](sim::ActorDefinition&) {}},
      {"an NPC keeps its row's defence and skills", kNPCArm, with([](zmp::Unit& u) {
         u.Tail.Defence = 8;
         u.Tail.Skill = {2, 2, 2, 2, 7};
         u.Tail.Protection = {4, 4, 4, 4, 4};
       }),
       [](sim::ActorDefinition&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::ActorDefinition want = baseDefinition();
    c.want(want);
    const sim::ActorDefinition got = withTailWords(c.arm, baseDefinition(), c.unit);
    EXPECT_EQ(got.HP, want.HP);
    EXPECT_EQ(got.MaxHP, want.MaxHP);
    EXPECT_EQ(got.Mana, want.Mana);
    EXPECT_EQ(got.MaxMana, want.MaxMana);
    EXPECT_EQ(got.Combat, want.Combat);
    EXPECT_EQ(got.Skill, want.Skill);
    EXPECT_EQ(got.Protection, want.Protection);
    EXPECT_EQ(got.SuppressCorpseLoot, want.SuppressCorpseLoot);
    EXPECT_EQ(got.GoldChance, want.GoldChance);
    EXPECT_EQ(got.TreasureMin, want.TreasureMin);
    EXPECT_EQ(got.TreasureMax, want.TreasureMax);
    EXPECT_EQ(got.DeathItem, want.DeathItem);
  }
}

TEST(UnitDomain, FromTheSpawnBlock) {
  const auto table = placedTable(0);
  const auto fish = UnitDomain(table.get(), unitOf(40, 1));
  ASSERT_TRUE(fish) << fish.error().message();
  EXPECT_EQ(*fish, 2);
  const auto guard = UnitDomain(table.get(), unitOf(3, 0));
  ASSERT_TRUE(guard) << guard.error().message();
  EXPECT_EQ(*guard, 0);
  EXPECT_EQ(UnitDomain(nullptr, unitOf(40, 1)).value_or(9), 0);
}

}  // namespace
}  // namespace vellmark::mapload
