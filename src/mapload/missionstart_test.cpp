#include "mapload/missionstart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "data/table.h"
#include "formats/zmp/map.h"
#include "mapload/actordef.h"
#include "mapload/partyactors.h"
#include "mapload/roster.h"
#include "sim/buildingcasters.h"
#include "sim/byteform.h"
#include "sim/cellentry.h"
#include "sim/items.h"
#include "sim/items_ops.h"
#include "sim/movers.h"
#include "sim/notyet.h"
#include "sim/outposts.h"
#include "sim/players.h"
#include "sim/sourceequip.h"
#include "sim/tick.h"
#include "testkit/roundtrip.h"
#include "testkit/table_builder.h"
#include "testkit/unit_rows.h"
#include "testkit/zmp_builder.h"

namespace vellmark::mapload {
namespace {

namespace zf = testkit::zmpfile;

constexpr std::uint16_t kPotion = 0x0E01;
constexpr std::int32_t kHireClass = 3;
constexpr std::int32_t kWolfHealth = 45;

// Units: 1 "Wolf" (type 40, face 2, server 700, health 45). Humans: 1 "Guard NPC" (type 3, server
// 201), which the party's hire takes as its class row, and 2 "Short" (type 9), a row too short to
// read. Spells: "Spark" and "Ward". MagicItems: 1 "Potion Big Healing" (+40 health). Buildings:
// 1 "Tower" (2 x 1). The second
// game's table keys its units by server number.
std::shared_ptr<const data::Table> missionTable(int game) {
  testkit::DataBinBuilder bin;
  std::vector<std::int32_t> wolf_row = testkit::UnitRowCells(40, 2, 700);
  wolf_row[4] = kWolfHealth;
  bin.row(testkit::kUnits, {.name = "Wolf", .params = wolf_row});
  bin.row(testkit::kHumans,
          {.name = "Guard NPC", .params = testkit::HumanRowCells(kHireClass, 201)});
  std::vector<std::int32_t> short_row(20, -1);
  short_row[16] = 9;
  bin.row(testkit::kHumans, {.name = "Short", .params = short_row});
  bin.row(
      testkit::kSpells,
      {.name = "Spark",
       .params = testkit::SpellRowCells({.mana = 3, .range = 4, .damageMin = 1, .damageMax = 2})});
  bin.row(testkit::kSpells,
          {.name = "Ward", .params = testkit::SpellRowCells({.mana = 5, .defensive = true})});
  bin.row(testkit::kMagicItems,
          {.name = "Potion Big Healing", .params = {60}, .strings = {"health=40"}});
  bin.row(testkit::kBuildings, {.name = "Tower", .params = {2, 1, 0, 50, 0, 0x3}});
  testkit::ItemRows(bin);
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  auto t = std::make_shared<data::Table>(made ? std::move(*made) : data::Table{});
  t->UnitKeys = static_cast<std::uint8_t>(game);
  return t;
}

// A wolf at the cell, keyed for the game.
zf::Bytes wolf(int game, std::uint32_t col, std::uint32_t row, std::uint16_t unit_id,
               std::uint8_t facing = 0) {
  if (game == 0) {
    return zf::unitRecord1({.x = col << 8,
                            .y = row << 8,
                            .class_id = 40,
                            .class_sub = 2,
                            .facing = facing,
                            .unit_id = unit_id});
  }
  return zf::unitRecord2({.x = col << 8, .y = row << 8, .server_id = 700, .unit_id = unit_id});
}

// A map of `wolves` wolves in a row from (10, 10) with the drop cells its script names.
zmp::Map missionMap(int game, int wolves, const std::vector<Cell>& drops) {
  zf::MapLayout layout = zf::basicMap(game, 64, 64);
  std::vector<zf::Bytes> units;
  for (int i = 0; i < wolves; ++i) {
    units.push_back(
        wolf(game, 10 + 2 * static_cast<std::uint32_t>(i), 10, static_cast<std::uint16_t>(20 + i)));
  }
  layout.units = std::move(units);
  if (!drops.empty()) {
    std::vector<zf::Node> actions;
    for (const Cell& c : drops) {
      zf::Node n{.opcode = 65538, .id = static_cast<std::uint32_t>(actions.size() + 1)};
      n.values[0] = static_cast<std::uint32_t>(c.X);
      n.values[1] = static_cast<std::uint32_t>(c.Y);
      actions.push_back(n);
    }
    layout.script = zf::scriptSection(actions, {}, {});
  }
  const zf::Bytes bytes = zf::build(layout);
  auto map = game == 1 ? zmp::OpenKES2(bytes) : zmp::Open(bytes);
  EXPECT_TRUE(map) << map.error().message();
  return map ? std::move(*map) : zmp::Map{};
}

PartyMember hero(std::string name, bool mage) {
  PartyMember m;
  m.Name = std::move(name);
  m.Hero.Stats = {.Body = 40, .Reaction = 30, .Mind = 35, .Spirit = 30};
  m.Hero.Skill = {10, 5, 6, 7, 8, 9};
  m.Mage = mage;
  m.Profile = {.Fighter = !mage, .HealthColumn = true};
  m.FigureDir = mage ? "mmage" : "mfighter";
  return m;
}

// Six members: the starting hero with a sword, a helm and a potion; a mage with a spell book;
// a hired guard; a member that kept its cell; two plain heroes.
Party sixMembers() {
  Party p;
  PartyMember lead = hero("Lead", false);
  lead.StartingHero = true;
  lead.PlayerCharacter = true;
  lead.WornItems[0] = {.Code = 0x0101};
  lead.WornItems[1] = {.Code = 0x0401};
  lead.CarriedItems = {{.Code = kPotion}};
  p.push_back(lead);
  PartyMember mage = hero("Sage", true);
  mage.KnownSpells = 0b110;
  mage.Book.State = 2;  // a book with its own slot values
  mage.Book.Slots[0] = {.Range = 4, .Defensive = 0, .ManaCost = 3};
  mage.Book.Slots[1] = {.Range = 0, .Defensive = 1, .ManaCost = 5};
  p.push_back(mage);
  PartyMember hire = hero("Guard", false);
  hire.MercenaryType = 3;
  hire.Class = kHireClass;
  p.push_back(hire);
  PartyMember kept = hero("Kept", false);
  kept.Saved = Saved{.Cell = {40, 41}, .HP = 30, .MaxHP = 60, .Mana = 0, .MaxMana = 10};
  p.push_back(kept);
  p.push_back(hero("Fourth", false));
  p.push_back(hero("Fifth", true));
  return p;
}

const sim::Entity& unit(const sim::World& w, sim::EntityID id) {
  const std::int64_t at = sim::indexOfEntity(w.entities, id);
  EXPECT_GE(at, 0) << id;
  return w.entities[static_cast<std::size_t>(std::max<std::int64_t>(at, 0))];
}

// The world's byte form reads back to the same bytes.
void expectRoundTrip(const sim::World& w) {
  EXPECT_EQ(testkit::roundTripFault(w), "");
}

TEST(MissionStart, BothGamesStartAPartyOfSixEndToEnd) {
  for (int game : {0, 1}) {
    SCOPED_TRACE(game);
    const auto table = missionTable(game);
    const zmp::Map map = missionMap(game, 4, {{20, 22}});
    const Party party = sixMembers();
    const Party before = CloneParty(party);

    auto started = StartCampaignMission(&map, table, 2, party, 10);
    ASSERT_TRUE(started) << started.error().message();
    const sim::World& w = started->World;
    const Start& s = started->Start;
    EXPECT_EQ(party, before);  // the caller's records are only read

    EXPECT_EQ(s.Authorised, 1);
    EXPECT_FALSE(s.Fallback);
    EXPECT_EQ(s.Drop, (Cell{20, 22}));
    EXPECT_EQ(s.Crowded, 0);
    EXPECT_EQ(s.IDs, (std::vector<sim::EntityID>{4, 5, 6, 7, 8, 9}));
    ASSERT_EQ(s.Cells.size(), 6u);
    ASSERT_EQ(w.entities.size(), 10u);
    for (std::size_t k = 0; k < 6; ++k) {
      SCOPED_TRACE(k);
      const sim::Entity& e = unit(w, s.IDs[k]);
      EXPECT_EQ((Cell{e.X, e.Y}), s.Cells[k]);
      EXPECT_FALSE(e.OffMap);
      EXPECT_EQ(e.Owner, 1u);
      if (k != 3) {
        EXPECT_LE(std::abs(e.X - 20), 4);
        EXPECT_LE(std::abs(e.Y - 22), 4);
      }
    }
    // Members stand on cells of their own.
    for (std::size_t a = 0; a < 6; ++a) {
      for (std::size_t b = a + 1; b < 6; ++b) EXPECT_NE(s.Cells[a], s.Cells[b]);
    }
    EXPECT_EQ(s.Cells[3], (Cell{40, 41}));  // the kept cell

    // Items, the book and the hire's tie reach the units.
    const sim::Entity& lead = unit(w, 4);
    EXPECT_EQ(sim::EquippedItems(w, 4).first[0].Code, 0x0101);
    const auto [carried, found] = sim::CarriedItems(w, 4);
    ASSERT_TRUE(found);
    ASSERT_EQ(carried.size(), 1u);
    EXPECT_EQ(carried[0].Code, kPotion);
    EXPECT_TRUE(lead.GainsXP);
    EXPECT_EQ(unit(w, 5).Book, party[1].Book);
    EXPECT_EQ(unit(w, 5).KnownSpells & 0b110u, 0b110u);
    EXPECT_EQ(unit(w, 6).TypeID, kHireClass);
    EXPECT_FALSE(unit(w, 6).GainsXP);
    EXPECT_EQ(unit(w, 7).HP, 30);
    // The map's own units keep their identities and cells.
    for (sim::EntityID j = 0; j < 4; ++j) {
      EXPECT_EQ(unit(w, j).X, 10 + 2 * static_cast<std::int32_t>(j));
      EXPECT_EQ(unit(w, j).MapUnitID, 20 + j);
    }
    // The party's movers are marked as joined.
    if (sim::keepsMovers(w)) {
      for (const sim::MoverRecord& m : w.movers) {
        EXPECT_EQ(m.Joined, m.Entity >= 4) << m.Entity;
      }
      EXPECT_EQ(w.movers.size(), 10u);
    }
    EXPECT_TRUE(static_cast<bool>(w.sourceDerive));
    // The members' worn gear keeps its game-form records, which the byte form carries.
    EXPECT_GT(sim::sourceEquipmentSectionLen(w), 0u);

    expectRoundTrip(w);
    sim::World stepped = w;
    for (int tick = 0; tick < 48; ++tick) {
      auto step = sim::StepReported(stepped, {});
      ASSERT_TRUE(step) << step.error().message();
    }
    EXPECT_EQ(stepped.Tick(), 48u);
    expectRoundTrip(stepped);
  }
}

TEST(MissionStart, DropCells) {
  struct Case {
    const char* name;
    std::vector<Cell> drops;
    std::int64_t authorised;
    bool fallback;
  };
  const Case cases[] = {
      {"no drop cell", {}, 0, true},
      {"a drop cell on column 0 is unusable", {{0, 12}}, 1, true},
      {"a drop cell on row 0 is unusable", {{12, 0}}, 1, true},
      {"one usable cell", {{25, 26}}, 1, false},
      {"one of three", {{25, 26}, {30, 31}, {35, 36}}, 3, false},
  };
  const auto table = missionTable(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const zmp::Map map = missionMap(0, 2, c.drops);
    for (const bool empty : {true, false}) {
      SCOPED_TRACE(empty ? "empty party" : "party of two");
      const Party party = empty ? Party{} : Party{hero("A", false), hero("B", true)};
      auto started = StartCampaignMission(&map, table, 2, party, 10);
      ASSERT_TRUE(started) << started.error().message();
      const Start& s = started->Start;
      EXPECT_EQ(s.Authorised, c.authorised);
      EXPECT_EQ(s.Fallback, c.fallback);
      EXPECT_NE(s.ConstructionTable, nullptr);
      if (c.fallback) {
        EXPECT_GE(s.Drop.X, 30);
        EXPECT_LE(s.Drop.X, 100);
        EXPECT_GE(s.Drop.Y, 30);
        EXPECT_LE(s.Drop.Y, 100);
      } else {
        EXPECT_NE(std::find(c.drops.begin(), c.drops.end(), s.Drop), c.drops.end());
      }
      if (empty) {
        // The roster world itself: the map's units and nothing else.
        EXPECT_TRUE(s.Cells.empty());
        EXPECT_TRUE(s.IDs.empty());
        EXPECT_EQ(s.Crowded, 0);
        ASSERT_EQ(started->World.entities.size(), 2u);
        EXPECT_EQ(started->World.entities[1].MapUnitID, 21);
      } else {
        EXPECT_EQ(s.IDs, (std::vector<sim::EntityID>{2, 3}));
      }
    }
  }
}

TEST(MissionStart, SavedCellsArePresetAndZeroIsNone) {
  const auto table = missionTable(0);
  const zmp::Map map = missionMap(0, 3, {{20, 20}});
  Party party{hero("A", false), hero("B", false), hero("C", false)};
  party[0].Saved = Saved{.Cell = {50, 51}, .HP = 10, .MaxHP = 60};
  party[1].Saved = Saved{.Cell = {0, 0}, .HP = 10, .MaxHP = 60};
  auto started = StartCampaignMission(&map, table, 2, party, 10);
  ASSERT_TRUE(started) << started.error().message();
  const Start& s = started->Start;
  EXPECT_EQ(s.IDs, (std::vector<sim::EntityID>{3, 4, 5}));
  EXPECT_EQ(s.Cells[0], (Cell{50, 51}));
  EXPECT_NE(s.Cells[1], (Cell{0, 0}));
  EXPECT_LE(std::abs(s.Cells[1].X - 20), 4);
  EXPECT_EQ(s.Crowded, 0);
  for (std::size_t k = 0; k < 3; ++k) {
    const sim::Entity& e = unit(started->World, s.IDs[k]);
    EXPECT_EQ((Cell{e.X, e.Y}), s.Cells[k]);
  }
}

TEST(MissionStart, SameInputsGiveTheSameWorld) {
  const auto table = missionTable(1);
  const zmp::Map map = missionMap(1, 5, {{20, 20}, {30, 30}, {40, 40}});
  const Party party = sixMembers();
  auto a = StartCampaignMission(&map, table, 2, party, 10);
  auto b = StartCampaignMission(&map, table, 2, party, 10);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Start.Drop, b->Start.Drop);
  EXPECT_EQ(a->Start.Cells, b->Start.Cells);
  EXPECT_EQ(sim::Hash(a->World), sim::Hash(b->World));
  for (std::size_t i = 0; i < a->World.entities.size(); ++i) {
    EXPECT_EQ(a->World.entities[i].Facing, b->World.entities[i].Facing);
  }

  // Other draws place the party elsewhere; the same draws again give the same start.
  sim::Draws first = sim::Draws::SplitMix(77);
  sim::Draws second = sim::Draws::SplitMix(77);
  auto c = startMission(&map, table, 2, party, 10, &first, false);
  auto d = startMission(&map, table, 2, party, 10, &second, false);
  ASSERT_TRUE(c && d);
  EXPECT_EQ(first.State(), second.State());
  EXPECT_NE(first.State(), 77u);
  EXPECT_EQ(c->Start.Cells, d->Start.Cells);
  EXPECT_EQ(sim::Hash(c->World), sim::Hash(d->World));
}

TEST(MissionStart, MapFacingsOneToEightTurnUnits) {
  zf::MapLayout layout = zf::basicMap(0, 64, 64);
  std::vector<zf::Bytes> units;
  for (const std::uint8_t facing : {1, 3, 9, 0}) {
    units.push_back(wolf(0, 10 + 2 * static_cast<std::uint32_t>(units.size()), 10,
                         static_cast<std::uint16_t>(20 + units.size()), facing));
  }
  layout.units = std::move(units);
  auto map = zmp::Open(zf::build(layout));
  ASSERT_TRUE(map) << map.error().message();
  auto started = StartCampaignMission(&*map, missionTable(0), 2, {}, 10);
  ASSERT_TRUE(started) << started.error().message();
  const std::vector<sim::Entity>& e = started->World.entities;
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].Facing, 0);   // facing 1: the first of eight
  EXPECT_EQ(e[1].Facing, 64);  // facing 3
  // 9 and 0 give nothing: the start draw, 64 to 192.
  for (const std::size_t i : {2u, 3u}) {
    EXPECT_GE(e[i].Facing, 64);
    EXPECT_LE(e[i].Facing, 192);
  }
}

TEST(MissionStart, TheGameGeneratorTakesOverFromTheDraws) {
  const auto table = missionTable(0);
  const zmp::Map map = missionMap(0, 3, {{20, 20}, {24, 24}});
  for (const bool empty : {true, false}) {
    SCOPED_TRACE(empty ? "empty party" : "party");
    const Party party = empty ? Party{} : sixMembers();
    sim::Draws draws = sim::Draws::Game(0x12345678);
    auto started = startMission(&map, table, 2, party, 10, &draws, false);
    ASSERT_TRUE(started) << started.error().message();
    // The facings, the drop cell and the placement all drew.
    EXPECT_NE(draws.State(), 0x12345678u);
    EXPECT_TRUE(started->World.rng.original);
    EXPECT_EQ(started->World.rng.state, draws.State() & 0xFFFFFFFFu);
  }
  // SplitMix draws leave the world's own seeded generator.
  sim::Draws mix = sim::Draws::SplitMix(5);
  auto plain = startMission(&map, table, 2, sixMembers(), 10, &mix, false);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->World.rng.original);
}

TEST(MissionStart, AFailingMemberFailsTheStart) {
  const auto table = missionTable(0);
  const zmp::Map map = missionMap(0, 2, {{20, 20}});
  Party party = sixMembers();
  party[4].MercenaryType = 3;
  party[4].Class = 9;  // the row too short to read
  auto started = StartCampaignMission(&map, table, 2, party, 10);
  ASSERT_FALSE(started);
  const auto direct = partyMemberActor(table.get(), OwnParty(party)[4], 6, {20, 20},
                                       OwnParty(party)[0], partyActorKind);
  ASSERT_FALSE(direct);
  EXPECT_EQ(started.error().message(), direct.error().message());

  // A campaign unit whose Units row the table does not have.
  Party unit_member = sixMembers();
  unit_member[5] = PartyMember{
      .Temporary = true, .DefinitionRow = 9, .CampaignHire = 4, .CampaignUnit = true, .Class = 61};
  auto no_row = StartCampaignMission(&map, table, 2, unit_member, 10);
  ASSERT_FALSE(no_row);
  EXPECT_EQ(no_row.error().message(), "campaign Unit row 9 unavailable");

  // The roster's own refusal passes unchanged.
  auto difficulty = StartCampaignMission(&map, table, 4, party, 10);
  ASSERT_FALSE(difficulty);
  EXPECT_EQ(difficulty.error().message(), "mapload: difficulty 4 is not 1, 2 or 3");
}

// Unit members join as creatures of their Units rows: a machine hired in a tavern by its class
// and face, and a unit the campaign gives by its row.
TEST(MissionStart, UnitMembersJoinAsCreatures) {
  const auto table = missionTable(0);
  const zmp::Map map = missionMap(0, 2, {{20, 20}});
  Party party{hero("Lead", false)};
  party[0].StartingHero = true;
  PartyMember machine;
  machine.MercenaryType = 2;
  machine.Class = 40;
  machine.FigureFace = 2;
  party.push_back(machine);
  party.push_back(PartyMember{
      .Temporary = true, .DefinitionRow = 1, .CampaignHire = 4, .CampaignUnit = true, .Class = 61});
  auto started = StartCampaignMission(&map, table, 2, party, 10);
  ASSERT_TRUE(started) << started.error().message();
  const sim::World& w = started->World;
  EXPECT_EQ(started->Start.IDs, (std::vector<sim::EntityID>{2, 3, 4}));
  EXPECT_TRUE(unit(w, 2).Humanoid);
  for (const sim::EntityID id : {3u, 4u}) {
    SCOPED_TRACE(id);
    const sim::Entity& e = unit(w, id);
    EXPECT_FALSE(e.Humanoid);
    EXPECT_EQ(e.Owner, 1u);
    EXPECT_EQ(e.MaxHP, kWolfHealth);  // the wolf row the map's units come from too
    EXPECT_FALSE(e.OffMap);
  }
  sim::World stepped = w;
  for (int tick = 0; tick < 16; ++tick) ASSERT_TRUE(sim::StepReported(stepped, {}));
}

// What the start passes over is kept in the record, and the start goes on.
TEST(MissionStart, PassedOverStepsAreOnRecord) {
  testkit::DataBinBuilder bin;
  bin.row(testkit::kSpells, {.name = "Broken", .params = {1, 2}});  // too short to read
  testkit::ItemRows(bin);
  auto made = testkit::TableOf(std::move(bin));
  ASSERT_TRUE(made) << made.error().message();
  const auto broken = std::make_shared<const data::Table>(std::move(*made));
  const zmp::Map map = missionMap(0, 1, {{20, 20}});
  Party party{hero("A", false), hero("B", false)};
  party[1].PotionEffect = sim::AttachedEffect{.Kind = 0, .Remaining = 5};

  auto started = StartCampaignMission(&map, broken, 2, party, 10);
  ASSERT_TRUE(started) << started.error().message();
  const std::vector<std::string>& said = started->Start.Diagnostics;
  ASSERT_EQ(said.size(), 2u);
  EXPECT_TRUE(said[0].starts_with("spell table not loaded: ")) << said[0];
  EXPECT_EQ(said[1], "member 1 (unit 2): potion effect not restored");
  EXPECT_TRUE(started->World.spells.empty());

  auto clean = StartCampaignMission(&map, missionTable(0), 2, Party{hero("A", false)}, 10);
  ASSERT_TRUE(clean);
  EXPECT_TRUE(clean->Start.Diagnostics.empty());
}

TEST(MissionStart, NoMapAndNoTable) {
  auto started = StartCampaignMission(nullptr, nullptr, 1, Party{hero("A", false)}, 0);
  ASSERT_TRUE(started) << started.error().message();
  EXPECT_TRUE(started->Start.Fallback);
  EXPECT_EQ(started->Start.Authorised, 0);
  EXPECT_EQ(started->Start.IDs, (std::vector<sim::EntityID>{0}));
  EXPECT_FALSE(started->World.rules.SchoolPools());
}

}  // namespace
}  // namespace vellmark::mapload

namespace vellmark::mapload {
namespace {

sim::ScriptRef kes2Script() {
  auto made = sim::NewKES2Script({}, {}, {});
  EXPECT_TRUE(made) << made.error().message();
  return made ? *made : nullptr;
}

TEST(MissionStartScripted, BuildsTheWorldAgainWithTheScriptsProfile) {
  struct Case {
    const char* name;
    sim::ScriptRef script;
    sim::ScriptDialect dialect;
  };
  const Case cases[] = {{"no script: the first dialect", nullptr, 0},
                        {"a second-game script", kes2Script(), 1}};
  const auto table = missionTable(1);
  const zmp::Map map = missionMap(1, 3, {{20, 20}});
  const Party party = sixMembers();
  auto campaign = StartCampaignMission(&map, table, 2, party, 10);
  ASSERT_TRUE(campaign) << campaign.error().message();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto started = startMissionScripted(&map, table, 2, party, 10, c.script, nullptr);
    ASSERT_TRUE(started) << started.error().message();
    const sim::World& w = started->World;
    EXPECT_EQ(w.game.dialect, c.dialect);
    // The same fixed draws place the party where the campaign start does.
    EXPECT_EQ(started->Start.IDs, campaign->Start.IDs);
    EXPECT_EQ(started->Start.Cells, campaign->Start.Cells);
    ASSERT_EQ(w.entities.size(), campaign->World.entities.size());
    for (std::size_t i = 0; i < w.entities.size(); ++i) {
      EXPECT_EQ(w.entities[i].X, campaign->World.entities[i].X);
      EXPECT_EQ(w.entities[i].Facing, campaign->World.entities[i].Facing);
    }
    // The players, the carried stock and the table's hooks come across.
    const auto players = sim::CurrentPlayers(w);
    ASSERT_TRUE(players);
    EXPECT_EQ(players, sim::CurrentPlayers(campaign->World));
    EXPECT_EQ(sim::CarriedItems(w, 3).first, sim::CarriedItems(campaign->World, 3).first);
    EXPECT_TRUE(static_cast<bool>(w.sourceDerive));
    // Movers are started whatever the profile holds, the party's as joined.
    EXPECT_EQ(w.movers.empty(), !sim::keepsMovers(w));
    for (const sim::MoverRecord& m : w.movers) EXPECT_EQ(m.Joined, m.Entity >= 3) << m.Entity;

    for (int tick = 0; tick < 24; ++tick) {
      auto step = sim::StepReported(started->World, {});
      ASSERT_TRUE(step) << step.error().message();
    }
    expectRoundTrip(started->World);
  }
}

// The final world of every start keeps what the map's roster world held beside its units: cell
// tails, building casters, sacks, relations, the diary's view of the units and the raised-body
// template.
TEST(MissionStartScripted, StartedWorldsKeepTheRosterWorldsParts) {
  zf::MapLayout layout = zf::basicMap(1, 64, 64);
  layout.units = std::vector<zf::Bytes>{wolf(1, 10, 10, 20), wolf(1, 12, 10, 21)};
  layout.objects = std::vector<zf::Bytes>{
      zf::objectRecord({.x = 12 << 8, .y = 12 << 8, .kind = 1, .field0c = 1, .key = 700})};
  layout.groups = std::vector<zf::Bytes>{zf::groupRecord({.relation = {2, 1}}),
                                         zf::groupRecord({.relation = {1, 2}})};
  layout.loot = std::vector<zf::Bytes>{
      zf::lootRecord({.x = 15 << 8, .y = 16 << 8, .gold = 30, .items = {{0x0E01}}}, true)};
  layout.markers = std::vector<zf::Bytes>{
      zf::markerRecord({.tag = 2, .x = 13, .y = 13, .a = 4, .b = 700, .spell_raw = 0x20009}),
      zf::markerRecord(
          {.x = 18, .y = 19, .a = 1, .spell_raw = 0x3000A, .elements = {{1, 2, 0}, {3, 4, 0}}}),
  };
  auto map = zmp::OpenKES2(zf::build(layout));
  ASSERT_TRUE(map) << map.error().message();
  const auto table = missionTable(1);
  auto roster = FromZMPRoster(&*map, table.get(), 2);
  ASSERT_TRUE(roster) << roster.error().message();
  const sim::World& rw = roster->World;
  ASSERT_FALSE(sim::CellTails(rw).empty());
  ASSERT_FALSE(rw.sacks.empty());
  ASSERT_TRUE(rw.diary.units);
  ASSERT_EQ(rw.authoredBuildingCasters.size(), 1u);

  struct Case {
    const char* name;
    std::function<Result<StartedWorld>()> start;
  };
  const Party party = sixMembers();
  const Case cases[] = {
      {"campaign", [&] { return StartCampaignMission(&*map, table, 2, party, 10); }},
      {"scripted without a script",
       [&] { return startMissionScripted(&*map, table, 2, party, 10, nullptr, nullptr); }},
      {"scripted with a second-game script",
       [&] { return startMissionScripted(&*map, table, 2, party, 10, kes2Script(), nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto started = c.start();
    ASSERT_TRUE(started) << started.error().message();
    const sim::World& w = started->World;
    EXPECT_EQ(sim::CellTails(w), sim::CellTails(rw));
    // A game whose buildings cast makes the map's casters act; another keeps them authored.
    EXPECT_EQ(sim::BuildsCasters(w) ? w.buildingCasters : w.authoredBuildingCasters,
              rw.authoredBuildingCasters);
    EXPECT_EQ(w.Structures(), rw.Structures());
    EXPECT_EQ(sim::Sacks(w), sim::Sacks(rw));
    EXPECT_EQ(w.Relations(), rw.Relations());
    EXPECT_EQ(w.diary, rw.diary);
    EXPECT_EQ(w.ghost, rw.ghost);
    EXPECT_EQ(w.spells, rw.spells);
  }
}

TEST(MissionStartScripted, TheGameGeneratorCarriesOver) {
  const auto table = missionTable(0);
  const zmp::Map map = missionMap(0, 3, {{20, 20}});
  sim::Draws draws = sim::Draws::Game(99);
  auto started = startMissionScripted(&map, table, 2, sixMembers(), 10, nullptr, &draws);
  ASSERT_TRUE(started) << started.error().message();
  EXPECT_TRUE(started->World.rng.original);
  EXPECT_EQ(started->World.rng.state, draws.State() & 0xFFFFFFFFu);
}

TEST(MissionStartScripted, FailuresPassUnchanged) {
  const zmp::Map map = missionMap(1, 2, {{20, 20}});
  auto refused = startMissionScripted(&map, missionTable(1), 0, sixMembers(), 10, nullptr, nullptr);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "mapload: difficulty 0 is not 1, 2 or 3");
  Party party = sixMembers();
  party[2].Class = 9;  // the hire's row is too short to read
  auto member = startMissionScripted(&map, missionTable(1), 2, party, 10, nullptr, nullptr);
  auto campaign = StartCampaignMission(&map, missionTable(1), 2, party, 10);
  ASSERT_FALSE(member);
  ASSERT_FALSE(campaign);
  EXPECT_EQ(member.error().message(), campaign.error().message());
}

TEST(MissionStartScripted, StartsWithSpellCreaturesAndTheMapsOutposts) {
  auto spelled = std::make_shared<data::Table>(*missionTable(1));
  const zmp::Map map = missionMap(1, 2, {{20, 20}});
  auto plain = startMissionScripted(&map, spelled, 2, sixMembers(), 10, kes2Script(), nullptr);
  ASSERT_TRUE(plain) << plain.error().message();
  EXPECT_TRUE(plain->World.outposts.empty()) << "a map without outpost records has none";
  spelled->SpellArms = true;
  auto creatures = startMissionScripted(&map, spelled, 2, sixMembers(), 10, kes2Script(), nullptr);
  ASSERT_TRUE(creatures) << creatures.error().message();

  // Two computer wolves of group 3 and one of group 4 on a map that runs outposts; its one
  // record reloads group 3 after 50 passes.
  auto outpostMap = [](std::uint32_t word70) {
    zf::MapLayout layout = zf::basicMap(1, 64, 64);
    std::vector<zf::Bytes> units;
    for (const auto& [col, group] : {std::pair{30u, 3u}, {32u, 3u}, {40u, 4u}}) {
      units.push_back(zf::unitRecord2({.x = col << 8,
                                       .y = 30u << 8,
                                       .server_id = 700,
                                       .owner = 2,
                                       .unit_id = static_cast<std::uint16_t>(col),
                                       .group_id = group}));
    }
    layout.units = std::move(units);
    layout.meta.word70 = word70;
    layout.meta.count10 = 1;
    zf::Bytes entry;
    for (const std::uint32_t v : {3u, 50u, 2u, 0u}) zf::put32(entry, v);
    layout.ext10 = entry;
    auto map = zmp::OpenKES2(zf::build(layout));
    EXPECT_TRUE(map) << map.error().message();
    return map ? std::move(*map) : zmp::Map{};
  };
  const auto table = missionTable(1);
  const zmp::Map running = outpostMap(2);
  ASSERT_TRUE(running.OutpostEntries());
  auto started = startMissionScripted(&running, table, 2, {}, 10, kes2Script(), nullptr);
  ASSERT_TRUE(started) << started.error().message();
  const std::vector<sim::Outpost> got = sim::Outposts(started->World);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Owner, 2u);
  EXPECT_EQ(got[0].Group, 3u);
  EXPECT_EQ(got[0].Reload, 50);
  EXPECT_EQ(got[0].Countdown, 50);
  EXPECT_EQ(got[0].Members.size(), 2u);
  EXPECT_EQ(got[1].Group, 4u);
  EXPECT_EQ(got[1].Reload, sim::kOutpostReload) << "no record names group 4";
  EXPECT_EQ(got[1].Members.size(), 1u);
  expectRoundTrip(started->World);

  // Without a script the start takes the first game's profile, which has no outposts.
  auto unscripted = startMissionScripted(&running, table, 2, {}, 10, nullptr, nullptr);
  ASSERT_TRUE(unscripted) << unscripted.error().message();
  EXPECT_TRUE(unscripted->World.outposts.empty());
  const zmp::Map idle = outpostMap(1);
  auto unrun = startMissionScripted(&idle, table, 2, {}, 10, kes2Script(), nullptr);
  ASSERT_TRUE(unrun) << unrun.error().message();
  EXPECT_TRUE(unrun->World.outposts.empty()) << "a map whose word 70 is 1 runs no outposts";
}

}  // namespace
}  // namespace vellmark::mapload
