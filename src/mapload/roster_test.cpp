#include "mapload/roster.h"

#include <gtest/gtest.h>

#include "data/table.h"
#include "sim/areashapes.h"
#include "sim/byteform.h"
#include "sim/deathroll.h"
#include "sim/items_ops.h"
#include "sim/notyet.h"
#include "sim/tick.h"
#include "testkit/table_builder.h"
#include "testkit/unit_rows.h"
#include "testkit/zmp_builder.h"

namespace vellmark::mapload {
namespace {

namespace zf = testkit::zmpfile;

// Units (type 40): 1 "Wolf" (face 2, server 700, health 100), 2 "Ghost" (face 1), 3 "Broken"
// (face 3, server 702) whose damage selector does not read. Humans: 1 "Guard NPC" (type 3,
// server 201).
// MagicItems: 1 "Potion Big Healing" (+40 health). Each game's switches as its table has them;
// the second game's units may leave items when they die.
data::Table rosterTable(int game) {
  testkit::DataBinBuilder bin;
  std::vector<std::int32_t> wolf = testkit::UnitRowCells(40, 2, 700);
  wolf[4] = 100;
  wolf[41] = 20;  // the death-item chance, minimum, maximum and mask
  wolf[42] = 1;
  wolf[43] = 3;
  wolf[44] = 0x10;
  bin.row(testkit::kUnits, {.name = "Wolf", .params = wolf});
  bin.row(testkit::kUnits, {.name = "Ghost", .params = testkit::UnitRowCells(40, 1, 0)});
  std::vector<std::int32_t> broken = testkit::UnitRowCells(40, 3, 702);
  broken[13] = 1;  // a damage selector no definition supports
  bin.row(testkit::kUnits, {.name = "Broken", .params = broken});
  bin.row(testkit::kHumans, {.name = "Guard NPC", .params = testkit::HumanRowCells(3, 201)});
  bin.row(testkit::kMagicItems,
          {.name = "Potion Big Healing", .params = {60}, .strings = {"health=40"}});
  testkit::ItemRows(bin);
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  data::Table t = made ? std::move(*made) : data::Table{};
  t.UnitKeys = static_cast<std::uint8_t>(game);
  if (game == 1) {
    t.CreatureDifficulty = data::CreatureDifficulty{.EasyHealthNum = 1,
                                                    .EasyHealthDen = 2,
                                                    .EasyHalvesWimpy = true,
                                                    .MapKeepsRows = true,
                                                    .ByteDamage = true};
    t.CarryStockOnly = true;
    t.SchoolPoolExperience = true;
    t.ClassStatCaps = true;
    t.StraightCone[2] = {-1, 0, 1};
    t.DeathItems = [](std::int32_t, std::int32_t, std::uint32_t,
                      const std::function<std::int32_t()>&) {
      return std::vector<shopitem::ItemInstance>{{.Code = 0x0E01}};
    };
  }
  return t;
}

enum class Kind { wolf, guard, unknown, broken };

// A placement of the kind at the cell, keyed for the game; hp < 0 leaves the health unwritten.
zf::Bytes placement(int game, Kind kind, int col, int row, std::uint16_t unit_id, int hp = -1) {
  const std::uint32_t x = static_cast<std::uint32_t>(col) << 8;
  const std::uint32_t y = static_cast<std::uint32_t>(row) << 8;
  const auto health = static_cast<std::uint16_t>(hp < 0 ? 0xFFFF : hp);
  if (game == 0) {
    zf::Unit1 u{.x = x, .y = y, .hp = health, .unit_id = unit_id};
    switch (kind) {
      case Kind::wolf:
        u.class_id = 40, u.class_sub = 2;
        break;
      case Kind::guard:
        u.class_id = 3;
        break;
      case Kind::unknown:
        u.class_id = 77, u.class_sub = 9;
        break;
      case Kind::broken:
        u.class_id = 40, u.class_sub = 3;
        break;
    }
    return zf::unitRecord1(u);
  }
  zf::Unit2 u{.x = x, .y = y, .hp = health, .unit_id = unit_id};
  switch (kind) {
    case Kind::wolf:
      u.server_id = 700;
      break;
    case Kind::guard:
      u.flags = 0x10, u.server_id = 201;
      break;
    case Kind::unknown:
      u.server_id = 999;
      break;
    case Kind::broken:
      u.server_id = 702;
      break;
  }
  return zf::unitRecord2(u);
}

zmp::Map decoded(int game, zf::MapLayout layout) {
  const zf::Bytes bytes = zf::build(layout);
  auto map = game == 1 ? zmp::OpenKES2(bytes) : zmp::Open(bytes);
  EXPECT_TRUE(map) << map.error().message();
  return map ? std::move(*map) : zmp::Map{};
}

zmp::Map unitMap(int game, std::vector<zf::Bytes> units, std::uint32_t word70 = 0) {
  zf::MapLayout layout = zf::basicMap(game, 32, 32);
  layout.meta.word70 = word70;
  layout.units = std::move(units);
  return decoded(game, std::move(layout));
}

TEST(Roster, RefusesADifficultyOutsideOneToThree) {
  const data::Table t = rosterTable(0);
  for (const std::int64_t difficulty : {0, 4, -1}) {
    SCOPED_TRACE(difficulty);
    const auto made = FromZMPRoster(nullptr, &t, difficulty);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message(),
              "mapload: difficulty " + std::to_string(difficulty) + " is not 1, 2 or 3");
  }
}

// A map of each game with a creature that owns gold and a potion, a person, a placement of no
// row, a creature placed dead, a sack on the ground and player relations.
TEST(Roster, TestkitMapsOfBothGamesBecomeWorlds) {
  for (int game : {0, 1}) {
    SCOPED_TRACE(game);
    const data::Table t = rosterTable(game);
    zf::MapLayout layout = zf::basicMap(game, 32, 32);
    layout.units = std::vector<zf::Bytes>{
        placement(game, Kind::wolf, 4, 5, 11, 50),
        placement(game, Kind::guard, 6, 5, 12),
        placement(game, Kind::unknown, 8, 5, 13),
        placement(game, Kind::wolf, 10, 5, 14, 0),
    };
    layout.groups = std::vector<zf::Bytes>{zf::groupRecord({.relation = {2, 1}}),
                                           zf::groupRecord({.relation = {1, 2}})};
    layout.loot = std::vector<zf::Bytes>{
        zf::lootRecord({.x = 15 << 8, .y = 16 << 8, .gold = 30, .items = {{0x0E01}}}, true),
        zf::lootRecord({.owner = 11, .gold = 9, .items = {{0x0E01, 1, 0}}}, true),
    };
    const zmp::Map map = decoded(game, layout);

    auto made = FromZMPRoster(&map, &t, 2);
    ASSERT_TRUE(made) << made.error().message();
    sim::World& w = made->World;
    ASSERT_EQ(w.entities.size(), 4u);
    for (std::size_t j = 0; j < 4; ++j) {
      EXPECT_EQ(w.entities[j].ID, j);
      EXPECT_EQ(w.entities[j].X, 4 + 2 * static_cast<std::int32_t>(j));
      EXPECT_EQ(w.entities[j].Y, 5);
      EXPECT_EQ(w.entities[j].MapUnitID, 11 + j);
    }
    const sim::Entity& wolf = w.entities[0];
    EXPECT_EQ(wolf.MaxHP, 100);
    EXPECT_EQ(wolf.Purse, 9u);
    const auto [carried, found] = sim::CarriedItems(w, 0);
    ASSERT_TRUE(found);
    if (game == 0) {
      // The potion marked for use is drunk at once, even by a creature.
      EXPECT_EQ(wolf.HP, 90);
      EXPECT_TRUE(carried.empty());
    } else {
      // The second game's owned stock is only carried.
      EXPECT_EQ(wolf.HP, 50);
      ASSERT_EQ(carried.size(), 1u);
      EXPECT_EQ(carried[0].Code, 0x0E01);
    }
    // The second game's table hands the world its rules, death items and aim cones.
    const sim::DeathItemRoll roll =
        game == 1 ? sim::DeathItemRoll{20, 1, 3, 0x10} : sim::DeathItemRoll{};
    EXPECT_EQ(wolf.DeathItem, roll);
    EXPECT_EQ(static_cast<bool>(sim::DeathItemDrawOf(w)), game == 1);
    EXPECT_EQ(w.rules.SchoolPools(), game == 1);
    EXPECT_EQ(w.rules.ClassStatCaps(), game == 1);
    EXPECT_EQ(sim::GetStraightCone(w).Present[2], game == 1);
    EXPECT_TRUE(w.entities[1].Humanoid);
    ASSERT_TRUE(made->Templates);
    EXPECT_EQ(made->Templates->size(), 1u);
    EXPECT_TRUE(made->Templates->contains(1));
    const sim::Entity& unknown = w.entities[2];
    EXPECT_EQ(unknown.MaxHP, 100);
    EXPECT_EQ(unknown.Speed, 10);
    EXPECT_EQ(unknown.ScanRange, 5);
    EXPECT_EQ(w.entities[3].Decay, 1);  // placed dead: a body
    EXPECT_EQ(w.ghost.Class, 40);
    EXPECT_EQ(w.ghost.TypeID, 40);
    EXPECT_EQ(w.Relations()[50 + 2], 1);
    ASSERT_EQ(w.sacks.size(), 1u);
    EXPECT_EQ(w.sacks[0].Gold, 30u);

    // Every placed unit carries a game-form basis and the humans a native class; the world
    // round-trips through the byte form with them.
    auto form = sim::MarshalBinary(w);
    ASSERT_TRUE(form) << form.error().message();
    sim::World back = w;
    const Status read = sim::UnmarshalBinary(back, *form);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(back.entities, w.entities);
    auto again = sim::MarshalBinary(back);
    ASSERT_TRUE(again) << again.error().message();
    EXPECT_EQ(*again, *form);
    for (int tick = 0; tick < 32; ++tick) {
      auto step = sim::StepReported(w, {});
      ASSERT_TRUE(step) << step.error().message();
    }
  }
}

TEST(Roster, AFailingPlacementIsNamedByItsIndex) {
  for (int game : {0, 1}) {
    SCOPED_TRACE(game);
    const data::Table t = rosterTable(game);
    const zmp::Map map = unitMap(
        game, {placement(game, Kind::wolf, 4, 5, 1), placement(game, Kind::broken, 6, 5, 2)});
    const auto made = FromZMPRoster(&map, &t, 2);
    ASSERT_FALSE(made);
    const std::string message = made.error().message();
    EXPECT_TRUE(message.starts_with("mapload: placement 1: ")) << message;
    EXPECT_TRUE(message.ends_with("damage selector 1 is not supported")) << message;
  }
}

// A second-game map for several players is always played at difficulty 2; a first-game map
// keeps the asked difficulty.
TEST(Roster, MapsForSeveralPlayersAndTheDifficulty) {
  struct Case {
    int game;
    std::uint32_t word70;
    std::int32_t health;
  };
  const std::vector<Case> cases = {{0, 0, 150}, {0, 2, 150}, {1, 1, 150}, {1, 2, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.game << " " << c.word70);
    const data::Table t = rosterTable(c.game);
    const zmp::Map map = unitMap(c.game, {placement(c.game, Kind::wolf, 4, 5, 1)}, c.word70);
    const auto made = FromZMPRoster(&map, &t, 3);
    ASSERT_TRUE(made) << made.error().message();
    EXPECT_EQ(made->World.entities[0].MaxHP, c.health);
  }
}

// Without a table no placement finds a row: every unit is a default one and the rules are
// zero.
TEST(Roster, WithoutATableEveryUnitIsADefaultOne) {
  const zmp::Map map =
      unitMap(0, {placement(0, Kind::wolf, 4, 5, 1), placement(0, Kind::guard, 6, 5, 2)});
  const auto made = FromZMPRoster(&map, nullptr, 1);
  ASSERT_TRUE(made) << made.error().message();
  EXPECT_FALSE(made->Templates);
  for (const sim::Entity& e : made->World.entities) {
    EXPECT_EQ(e.MaxHP, 100);
    EXPECT_FALSE(e.Humanoid);
  }
  EXPECT_EQ(made->World.ghost, sim::GhostTemplate{});
  EXPECT_TRUE(made->World.rules.IsDefault());
  EXPECT_FALSE(made->World.rules.SchoolPools());
}

}  // namespace
}  // namespace vellmark::mapload
