#include "mapload/campaignactor.h"

#include <gtest/gtest.h>

#include "data/npcs.h"
#include "data/table.h"
#include "formats/reg/reg.h"
#include "testkit/npcreg_builder.h"
#include "testkit/table_builder.h"
#include "testkit/unit_rows.h"

namespace vellmark::mapload {
namespace {

std::vector<std::int32_t> person(std::int32_t type, std::int32_t server, std::int32_t face = 4) {
  std::vector<std::int32_t> p = testkit::HumanRowCells(type, server);
  p[17] = face;
  return p;
}

// Humans: 1 "Merc32" (server 300), 2 "Key510", 3 "Key511", 4 "Key512", 5 "Key710" (servers as
// named; type 30), 6 "Mage" (type 23, female, server 800), then rows up to 300 with row 300
// "Late" (type 31, server 900). Units: 1 "Bear" (type 45, face 3, server 1000).
data::Table campaignTable() {
  testkit::DataBinBuilder bin;
  bin.row(testkit::kHumans, {.name = "Merc32", .params = person(30, 300)});
  for (std::int32_t key : {510, 511, 512, 710}) {
    bin.row(testkit::kHumans, {.name = "Key" + std::to_string(key), .params = person(30, key)});
  }
  std::vector<std::int32_t> mage = person(23, 800, 9);
  mage[18] = 1;  // female
  mage[7] = 33;  // turning speed
  bin.row(testkit::kHumans, {.name = "Mage", .params = mage});
  while (bin.group(testkit::kHumans).rows.size() < 298) {
    bin.row(testkit::kHumans, {.name = "", .params = {}});
  }
  bin.row(testkit::kHumans, {.name = "Late", .params = person(31, 900)});
  bin.row(testkit::kUnits, {.name = "Bear", .params = testkit::UnitRowCells(45, 3, 1000)});
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  return made ? std::move(*made) : data::Table{};
}

TEST(CampaignActor, RowsByNameKeyAndStage) {
  const data::Table t = campaignTable();
  ASSERT_EQ(t.Humans->EntryName(299), "Late");
  struct Case {
    std::string name;
    CampaignActorRequest request;
    std::optional<std::string> member;  // the member's name; none: no member
    std::uint16_t row = 0;
  };
  CampaignActorRequest by_name{
      .Profile = {.HumanName = "Merc%d%d", .RowDefinition = true}, .Hire = 3, .Stage = 2};
  CampaignActorRequest staged{
      .Profile = {.ServerBase = 500, .ServerStride = 10, .StageDivisor = 2, .RowDefinition = true},
      .Hire = 1,
      .Stage = 5};
  CampaignActorRequest unstaged = staged;
  unstaged.Profile.ServerBase = 700;  // no row keyed 711 to 719: the key's own row stays
  CampaignActorRequest unit{.Profile = {.UnitName = "Bear", .UnitPerson = true}};
  CampaignActorRequest missing{.Profile = {.HumanName = "Merc%d%d"}, .Hire = 4, .Stage = 2};
  CampaignActorRequest late{
      .Row = 299, .Profile = {.RowDefinition = true}, .Hire = 2, .Hired = true};
  late.Profile.Temporary = true;
  const Case cases[] = {
      {"name", by_name, "Merc32", 1},
      {"stage", staged, "Key512", 4},
      {"key", unstaged, "Key710", 5},
      {"unit", unit, "Bear", 1},
      {"missing", missing, std::nullopt},
      // A hired person on a row past 255 records the first row of its type: there is none.
      {"late", late, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto m = CampaignActor(&t, {}, c.request);
    ASSERT_EQ(m.has_value(), c.member.has_value());
    if (!m) continue;
    EXPECT_EQ(m->Name, *c.member);
    EXPECT_EQ(m->DefinitionRow, c.row);
  }
}

TEST(CampaignActor, UnitsHiresAndMercenaries) {
  const data::Table t = campaignTable();
  const auto bear = CampaignActor(&t, {}, {.Profile = {.UnitName = "Bear", .UnitPerson = true}});
  ASSERT_TRUE(bear);
  EXPECT_EQ(bear->Class, 45);
  EXPECT_EQ(bear->FigureFace, 3);
  EXPECT_TRUE(bear->Profile.HealthColumn);
  EXPECT_FALSE(bear->Profile.ManaColumn);
  EXPECT_TRUE(bear->Temporary && bear->CampaignUnit);

  CampaignActorRequest hire{.Row = 1, .Profile = {.Temporary = true}, .Hire = 3, .Hired = true};
  const auto hired = CampaignActor(&t, {}, hire);
  ASSERT_TRUE(hired);
  EXPECT_EQ(hired->ID, "hire:3");
  EXPECT_EQ(hired->CampaignHire, 3);
  EXPECT_FALSE(hired->CampaignUnit);
  hire.Hire = 21;
  EXPECT_FALSE(CampaignActor(&t, {}, hire));

  const auto merc = CampaignActor(&t, {}, {.Row = 1, .Mercenary = 2});
  ASSERT_TRUE(merc);
  EXPECT_EQ(merc->MercenaryType, 2);
  EXPECT_EQ(merc->ID, "");

  // The row's figure and turning speed.
  const auto mage =
      CampaignActor(&t, {}, {.Row = 6, .Profile = {.RowFigure = true, .RowRotation = true}});
  ASSERT_TRUE(mage);
  EXPECT_EQ(mage->FigureDir, "fmage");
  EXPECT_TRUE(mage->Mage);
  EXPECT_EQ(mage->FigureFace, 9);
  EXPECT_EQ(mage->HiredRotationSpeed, 33);
}

TEST(CharacterTemplate, CompanionsAndEditedRows) {
  const data::Table t = campaignTable();
  // A companion by its row: its identity text and number, with the face written into the row.
  const auto ann = characterTemplate(&t, 7, 1, 1, 12, {}, {}, false);
  ASSERT_TRUE(ann);
  EXPECT_EQ(ann->ID, "npc:7");
  EXPECT_EQ(ann->CompanionNPC, 7);
  EXPECT_TRUE(ann->PlayerCharacter);
  EXPECT_EQ(ann->FigureFace, 12);
  EXPECT_EQ(t.Humans->EntryParams(1)[17], 4);  // the table itself is not edited

  // Without a row, the companion comes from the NPC definitions and the party: none here.
  EXPECT_FALSE(characterTemplate(&t, 7, 1, 0, 0, {}, {}, false));
  EXPECT_FALSE(CampaignActor(&t, {}, {.Identity = 7}));
  // A row past the table is refused.
  EXPECT_FALSE(characterTemplate(&t, 0, 1, 300, 0, {}, {}, false));
  EXPECT_FALSE(characterTemplate(nullptr, 0, 1, 1, 0, {}, {}, false));
}

// Companion 7 is played by server 510 (Humans row 2); companion 8 by a server no row has.
TEST(CharacterTemplate, CompanionsFoundThroughTheNPCDefinitions) {
  data::Table t = campaignTable();
  testkit::NpcReg npcs;
  npcs.npc(7, {.data_bin_id = 510, .flags = "Hero"});
  npcs.npc(8, {.data_bin_id = 999, .flags = "Hero"});
  const auto bytes = npcs.bytes();
  auto reg = reg::Parse(bytes);
  ASSERT_TRUE(reg) << reg.error().message();
  t.NPC = data::loadNPCDefs(&*reg);
  PartyMember lead;
  lead.Name = "Lead";
  lead.StartingHero = true;
  lead.FigureDir = "mfighter";
  const std::vector<PartyMember> party = {lead};

  for (const bool through_request : {false, true}) {
    SCOPED_TRACE(through_request);
    const auto made = through_request ? CampaignActor(&t, party, {.Identity = 7, .Chapter = 1})
                                      : characterTemplate(&t, 7, 1, 0, 0, {}, party, false);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Name, "Key510");
    EXPECT_EQ(made->ID, "npc:7");
    EXPECT_EQ(made->CompanionNPC, 7);
    // A template plays the character; a request's profile decides for itself.
    EXPECT_EQ(made->PlayerCharacter, !through_request);
  }
  EXPECT_FALSE(characterTemplate(&t, 8, 1, 0, 0, {}, party, false)) << "no row plays server 999";
  EXPECT_FALSE(characterTemplate(&t, 9, 1, 0, 0, {}, party, false)) << "no such companion";
  EXPECT_FALSE(characterTemplate(&t, 7, 1, 0, 0, {}, {}, false)) << "an empty party";
}

}  // namespace
}  // namespace vellmark::mapload
