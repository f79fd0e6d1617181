#include "mapload/rostertemplate.h"

#include <gtest/gtest.h>

#include "data/table.h"
#include "formats/reg/reg.h"
#include "mapload/definitions.h"
#include "testkit/databin_builder.h"
#include "testkit/npcreg_builder.h"
#include "testkit/table_builder.h"

namespace vellmark::mapload {
namespace {

// A Humans row of 26 slots: body 40, reaction 35, mind 20, spirit 25, health 30, skills
// 10 to 15 holding 1, 2, 3, 9, 4, 5, face 2, male, under the type and server number.
std::vector<std::int32_t> personCells(std::int32_t type, std::int32_t server,
                                      std::int32_t mana = 0) {
  std::vector<std::int32_t> p(26, -1);
  p[0] = 40;
  p[1] = 35;
  p[2] = 20;
  p[3] = 25;
  p[4] = 30;
  p[5] = mana;
  const std::int32_t skills[] = {1, 2, 3, 9, 4, 5};
  for (int i = 0; i < 6; ++i) p[static_cast<std::size_t>(10 + i)] = skills[i];
  p[16] = type;
  p[17] = 2;
  p[18] = 0;
  p[24] = server;
  return p;
}

// Humans: 1 "Guard NPC" (type 3, server 201) with a sword and a helm, 2 "Rider" (type 19,
// server 202, a caster knowing spells 5), 3 "Seer_Hero" (type 3, server 203) played by NPC 40.
// Units: 1 "Wolf".
data::Table templateTable() {
  testkit::DataBinBuilder bin;
  testkit::ItemRows(bin);
  bin.row(testkit::kHumans,
          {.name = "Guard NPC", .params = personCells(3, 201), .strings = {"Sword", "", "Helm"}});
  std::vector<std::int32_t> rider = personCells(19, 202, 10);
  rider[25] = 5;
  bin.row(testkit::kHumans, {.name = "Rider", .params = rider});
  bin.row(testkit::kHumans, {.name = "Seer_Hero", .params = personCells(3, 203)});
  std::vector<std::int32_t> wolf(56, -1);
  wolf[29] = 40;
  wolf[30] = 1;
  bin.row(testkit::kUnits, {.name = "Wolf", .params = wolf});
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  data::Table t = made ? std::move(*made) : data::Table{};
  t.ActorKindWords = true;
  testkit::NpcReg npcs;
  npcs.npc(40, {.data_bin_id = 203});
  const auto bytes = npcs.bytes();
  auto reg = reg::Parse(bytes);
  EXPECT_TRUE(reg) << reg.error().message();
  if (reg) t.NPC = data::loadNPCDefs(&*reg);
  return t;
}

zmp::Unit person(std::int16_t type, std::uint16_t sub, std::uint32_t flags = 0) {
  zmp::Unit u;
  u.ClassID = type;
  u.ClassSubID = sub;
  u.Flags = flags;
  return u;
}

TEST(RosterTemplate, APlacedPersonAsAPartyMember) {
  const data::Table t = templateTable();
  zmp::Unit guard = person(3, 5, 4);
  guard.Tail.Body = 50;
  guard.Tail.Speed = 7;
  guard.Tail.HealthMax = 90;
  const auto m = rosterTemplate(&t, 3, std::nullopt, guard);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->ID, "join:3");
  EXPECT_EQ(m->Name, "Guard NPC");
  EXPECT_TRUE(m->PlayerCharacter);
  EXPECT_TRUE(m->SuppressCorpseLoot);
  EXPECT_EQ(m->Class, 3);
  EXPECT_FALSE(m->Mage);
  EXPECT_EQ(m->FigureDir, "ffighter");  // the placement's own face and sex
  EXPECT_EQ(m->FigureFace, 5);
  EXPECT_EQ(m->Profile, (data::Profile{.Fighter = true, .HealthColumn = true}));
  EXPECT_EQ(m->Hero.Stats, (data::StatBlock{.Body = 50, .Reaction = 35, .Mind = 20, .Spirit = 25}));
  EXPECT_EQ(m->Hero.Skill, (std::array<std::int32_t, 6>{1, 2, 3, 9, 4, 5}));
  EXPECT_EQ(m->Hero.AuthoredSpeed, 7);
  EXPECT_EQ(m->Hero.AuthoredHealthMax, 90);
  EXPECT_EQ(m->Hero.AuthoredSight, 0);
  EXPECT_EQ(m->CompanionNPC, 0);
  EXPECT_EQ(m->MainSkill, 0);  // a row that is no hero or start row

  const Resolution r = Resolve(&t, guard);
  const auto human = definitionForHuman(&t, &r, guard);
  ASSERT_TRUE(human && *human);
  const HumanRowDefinition& h = **human;
  EXPECT_NE(h.Worn[0].Code, 0);
  EXPECT_EQ(m->WornItems, h.Worn);
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(m->Worn[i], h.Worn[i].Code) << i;
  EXPECT_EQ(m->CarriedItems, h.Carried);
  ASSERT_EQ(m->Carried.size(), h.Carried.size());
  ASSERT_TRUE(m->Weapon);
  EXPECT_EQ(m->Weapon->Name, "Sword");
  EXPECT_EQ(m->Membership().Kind, MembershipNone);
}

TEST(RosterTemplate, GivenRowsNPCsAndRefusals) {
  const data::Table t = templateTable();
  const auto rider = rosterTemplate(&t, 0, 2, person(3, 0));
  ASSERT_TRUE(rider);
  EXPECT_EQ(rider->Name, "Rider");
  EXPECT_EQ(rider->ID, "join:0");
  EXPECT_EQ(rider->Profile,
            (data::Profile{.HealthColumn = true, .ManaColumn = true, .Rider = true}));
  EXPECT_EQ(rider->KnownSpells, 5u);
  EXPECT_FALSE(rider->SuppressCorpseLoot);
  EXPECT_EQ(rider->Worn, WornCodes{});
  EXPECT_FALSE(rider->Weapon);

  const auto seer = rosterTemplate(&t, 12, std::nullopt, person(3, 40, 1));
  ASSERT_TRUE(seer);
  EXPECT_EQ(seer->Name, "Seer_Hero");
  EXPECT_EQ(seer->CompanionNPC, 40);
  EXPECT_EQ(seer->Membership(), (Membership{MembershipCompanion, 40, false, false}));
  EXPECT_EQ(seer->MainSkill, 3);  // the largest school skill, 9

  // An authored skip of gear holds for a person placed by type.
  zmp::Unit bare = person(3, 0);
  bare.Tail.SkipGear = true;
  const auto skipped = rosterTemplate(&t, 1, std::nullopt, bare);
  ASSERT_TRUE(skipped);
  EXPECT_EQ(skipped->WornItems, WornInstances{});
  EXPECT_FALSE(skipped->Weapon);

  EXPECT_FALSE(rosterTemplate(&t, 0, std::nullopt, person(40, 1)));  // a creature
  EXPECT_FALSE(rosterTemplate(&t, 0, std::nullopt, person(9, 0)));   // no row of the type
  EXPECT_FALSE(rosterTemplate(&t, 0, 0, person(3, 0)));
  EXPECT_FALSE(rosterTemplate(&t, 0, 4, person(3, 0)));
  EXPECT_FALSE(rosterTemplate(nullptr, 0, 1, person(3, 0)));
  EXPECT_FALSE(rosterTemplate(nullptr, 0, std::nullopt, person(3, 0)));
}

}  // namespace
}  // namespace vellmark::mapload
