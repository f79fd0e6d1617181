#include "mapload/siege.h"

#include <gtest/gtest.h>

#include "data/table.h"
#include "mapload/partyactors.h"
#include "mapload/partypotions.h"
#include "testkit/table_builder.h"

namespace vellmark::mapload {
namespace {

// A Units row of 56 cells: type 40 in cell 29, the face in 30, health 100 at the middle
// difficulty; the rest the definition's defaults.
std::vector<std::int32_t> unitCells(int face) {
  std::vector<std::int32_t> p(56, -1);
  p[4] = 100;
  p[15] = 7;
  p[29] = 40;
  p[30] = face;
  return p;
}

data::Table siegeTable() {
  testkit::DataBinBuilder bin;
  testkit::ItemRows(bin);
  bin.row(testkit::kUnits, {.name = "Ram", .params = unitCells(1)});
  bin.row(testkit::kUnits, {.name = "Archer", .params = unitCells(2), .strings = {"", "Bow"}});
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  return made ? std::move(*made) : data::Table{};
}

// A machine hired in a tavern: a tavern unit type standing for Units type 40 with a face.
PartyMember tavernMachine(int face) {
  PartyMember m;
  m.MercenaryType = 2;
  m.Class = 40;
  m.FigureFace = face;
  return m;
}

// A unit the campaign gives, by its Units row.
PartyMember campaignUnit(std::uint16_t row) {
  PartyMember m;
  m.Temporary = true;
  m.CampaignHire = 4;
  m.CampaignUnit = true;
  m.DefinitionRow = row;
  m.Class = 61;
  return m;
}

TEST(Siege, DefinitionsAtTheMiddleDifficulty) {
  const data::Table t = siegeTable();
  struct Case {
    const char* name;
    PartyMember member;
    std::int32_t max_hp;
    std::uint8_t worn_class;  // the record class of the weapon worn, 0 none
    std::int32_t block_class;
  };
  const Case cases[] = {
      {"tavern machine by class and face", tavernMachine(1), 100, 0, 40},
      {"tavern machine with a bow", tavernMachine(2), 100, 1, 40},
      {"campaign unit by its row", campaignUnit(2), 100, 1, 61},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = siegeDefinition(&t, c.member);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(got->Block.MaxHP, c.max_hp);
    EXPECT_EQ(got->Definition.MaxHP, c.max_hp);
    EXPECT_EQ(got->Definition.TypeID, 40);
    EXPECT_EQ(got->Block.Class, c.block_class);
    EXPECT_EQ(got->Definition.Class, c.block_class);
    EXPECT_EQ(got->Block.Worn[0].SourceEquipment.Class, c.worn_class);
  }
}

TEST(Siege, CampaignRowsOutsideTheUnits) {
  const data::Table t = siegeTable();
  const data::Table no_units;
  struct Case {
    const data::Table* table;
    std::uint16_t row;
    const char* message;
  };
  const Case cases[] = {
      {&t, 0, "campaign Unit row 0 unavailable"},
      {&t, 3, "campaign Unit row 3 unavailable"},
      {&no_units, 1, "campaign Unit row 1 unavailable"},
      {nullptr, 1, "campaign Unit row 1 unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto got = siegeDefinition(c.table, campaignUnit(c.row));
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), c.message);
  }
}

TEST(Siege, HiredMachineJoinsAsAUnit) {
  const data::Table t = siegeTable();
  const auto kind = [](const data::Table*, const PartyMember&, const SpawnBlock& block) {
    return ActorKind{static_cast<std::uint16_t>(block.TypeID), 0};
  };
  const auto actor = partyMemberActor(&t, tavernMachine(2), 7, {3, 4}, PartyMember{}, kind);
  ASSERT_TRUE(actor) << actor.error().message();
  EXPECT_FALSE(actor->Unit.Humanoid);
  EXPECT_EQ(actor->Unit.MaxHP, 100);
  EXPECT_EQ(actor->Unit.KindWord, 40);
  EXPECT_EQ(actor->Unit.Owner, 1u);
  ASSERT_TRUE(actor->Stock);
  EXPECT_EQ(actor->Stock->EquippedItems[0].SourceEquipment.Class, 1);

  // The party display shows the machine's own pools, not a person's.
  const auto shown = PartyDisplayWithTable(&t, tavernMachine(2));
  ASSERT_TRUE(shown) << shown.error().message();
  EXPECT_EQ(shown->Health, 100);
  EXPECT_EQ(shown->Derived.HealthMax, 100);
}

TEST(Siege, HireActors) {
  const data::Table t = siegeTable();
  struct Case {
    const char* name;
    PartyMember member;
    std::int32_t identity;
    std::uint32_t bound;
    std::uint16_t row;
    std::uint32_t backing;
    std::uint8_t weapon_class;
  };
  const Case cases[] = {
      {"tavern machine with a bow under identity 0", tavernMachine(2), 0, 1, 2, 0, 1},
      {"tavern machine under its own identity", tavernMachine(1), 7, 7, 1, 0, 0},
      {"campaign unit by its row", campaignUnit(2), 3, 3, 2, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = SiegeHireActor(&t, c.identity, c.member);
    ASSERT_TRUE(got) << got.error().message();
    const sim::Entity& e = got->Actor;
    EXPECT_EQ(e.Owner, 1u);
    EXPECT_EQ(e.ID, 0u);
    EXPECT_EQ(e.MaxHP, 100);  // the middle difficulty
    EXPECT_FALSE(e.Humanoid);
    EXPECT_EQ(e.SourceBinding.Class, 4);  // a made creature
    EXPECT_EQ(e.SourceBinding.Identity, c.bound);
    EXPECT_EQ(e.SourceBinding.RuntimeID, 1u);
    EXPECT_EQ(e.SourceBinding.TokenRow, c.row);
    EXPECT_EQ(e.SourceBinding.DisplayBacking, c.backing);
    EXPECT_EQ(e.ActorLoad.Source.Class, 1);
    EXPECT_EQ(got->Worn[0].SourceEquipment.Class, c.weapon_class);
    // The load counts what the hire wears.
    EXPECT_EQ(e.ActorLoad.OwnWeight, got->Worn[0].Weight);
    EXPECT_EQ(e.ActorLoad.Source.Stats[sim::kSourceWeight],
              static_cast<std::uint16_t>(got->Worn[0].Weight));
  }
}

TEST(Siege, HireRefusals) {
  const data::Table t = siegeTable();
  PartyMember innkeeper = tavernMachine(1);
  innkeeper.MercenaryType = 3;  // a tavern type that is a person
  PartyMember companion;
  companion.CompanionNPC = 5;
  struct Case {
    PartyMember member;
    const char* message;
  };
  const Case cases[] = {
      {innkeeper, "mapload: tavern type 3 is not a siege hire"},
      {companion, "mapload: tavern type 0 is not a siege hire"},
      {campaignUnit(0), "campaign Unit row 0 unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto got = SiegeHireActor(&t, 1, c.member);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), c.message);
  }
}

}  // namespace
}  // namespace vellmark::mapload
