#include "mapload/unitblocks.h"

#include <gtest/gtest.h>

#include "data/table.h"
#include "testkit/table_builder.h"
#include "testkit/zmp_builder.h"

namespace vellmark::mapload {
namespace {

namespace zf = testkit::zmpfile;

// A Units row of 56 cells: type 40 in cell 29, face in 30, server number in 55.
std::vector<std::int32_t> unitCells(int face, int server) {
  std::vector<std::int32_t> p(56, -1);
  p[29] = 40;
  p[30] = face;
  p[55] = server;
  return p;
}

// "Wolf" (face 2, server 700): body 90, health 100, speed 7, turn 12, scan 6, to-hit 40,
// a first resistance wider than a byte, and a water domain. "Digger" (face 4, server 701)
// keeps the defaults. "Guard" is a person of type 3.
data::Table blockTable(std::uint8_t keys) {
  testkit::DataBinBuilder bin;
  std::vector<std::int32_t> wolf = unitCells(2, 700);
  wolf[0] = 90;
  wolf[4] = 100;
  wolf[8] = 7;
  wolf[9] = 12;
  wolf[10] = 6;
  wolf[14] = 40;
  wolf[24] = 0x1FF;
  wolf[32] = 3;
  bin.row(testkit::kUnits, {.name = "Wolf", .params = wolf});
  bin.row(testkit::kUnits, {.name = "Digger", .params = unitCells(4, 701)});
  std::vector<std::int32_t> guard(26, 0);
  guard[16] = 3;
  guard[24] = 201;
  bin.row(testkit::kHumans, {.name = "Guard", .params = guard});
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  data::Table t = made ? std::move(*made) : data::Table{};
  t.UnitKeys = keys;
  return t;
}

// The placements of a map of the game, read back from its bytes.
std::vector<zmp::Unit> placed(int game, const std::vector<zf::Bytes>& records) {
  zf::MapLayout layout = zf::basicMap(game, 32, 32);
  layout.units = records;
  const zf::Bytes bytes = zf::build(layout);
  auto map = game == 0 ? zmp::Open(bytes) : zmp::OpenKES2(bytes);
  EXPECT_TRUE(map) << map.error().message();
  return map ? map->Units : std::vector<zmp::Unit>{};
}

TEST(UnitBlocks, CreatureRowsOfEitherGame) {
  struct Case {
    const char* name;
    int game;
    zf::Bytes record;
    std::int32_t cls;
  };
  const std::vector<Case> cases = {
      {"class keys", 0, zf::unitRecord1({.class_id = 40, .class_sub = 2}), 40},
      {"server keys", 1, zf::unitRecord2({.class_id = 5, .server_id = 700}), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const data::Table t = blockTable(static_cast<std::uint8_t>(c.game));
    const std::vector<zmp::Unit> units = placed(c.game, {c.record});
    ASSERT_EQ(units.size(), 1u);
    WornList override_worn{};
    override_worn[0].Code = 0x1234;
    auto b = blockFor(&t, 3, override_worn, units[0]);
    ASSERT_TRUE(b) << b.error().message();
    EXPECT_EQ(b->Class, c.cls);
    EXPECT_EQ(b->TypeID, 40);
    EXPECT_EQ(b->MaxHP, 150);  // the hardest difficulty's health
    EXPECT_FALSE(b->HasHP);
    EXPECT_EQ(b->Capacity, 300);  // whatever the row's body
    EXPECT_TRUE(b->NativeBasis.BodyKnown);
    EXPECT_EQ(b->NativeBasis.Body, 90);
    EXPECT_EQ(b->NativeBasis.BaseKnown, 0x3FFFFFu);
    EXPECT_EQ(b->NativeBasis.DefenceKnown, 1u << 16);
    EXPECT_EQ(b->Speed, 7);
    EXPECT_EQ(b->RotationSpeed, 12);
    EXPECT_EQ(b->ScanRange, 6);
    EXPECT_EQ(b->Domain, 2);
    EXPECT_EQ(b->Skill[0], 40);
    EXPECT_EQ(b->Resistance[0], 0xFF);
    EXPECT_EQ(b->Combat.Values.ToHit, 90);  // 40 and the hardest difficulty's 50
    EXPECT_EQ(b->Combat.Reach, 1);
    // The override is for persons: the creature keeps its own worn items.
    EXPECT_EQ(b->Worn, WornList{});
    EXPECT_FALSE(b->Humanoid);
  }
}

TEST(UnitBlocks, AuthoredStatsOverlayTheRow) {
  const data::Table t = blockTable(0);
  const std::vector<zmp::Unit> units = placed(
      0, {zf::unitRecord1({.class_id = 40, .class_sub = 2, .body = 50, .mind = 9, .sight = 3}),
          zf::unitRecord1({.class_id = 40, .class_sub = 4, .reaction = 11, .speed = 13})});
  ASSERT_EQ(units.size(), 2u);
  auto wolf = blockFor(&t, 2, std::nullopt, units[0]);
  ASSERT_TRUE(wolf) << wolf.error().message();
  EXPECT_EQ(wolf->NativeBasis.Body, 50);
  EXPECT_EQ(wolf->Mind, 9);
  EXPECT_EQ(wolf->ScanRange, 3);
  EXPECT_EQ(wolf->Speed, 7);  // no authored speed
  EXPECT_EQ(wolf->Reaction, 30);

  // The digger works: its skills beyond the first are 30, and its first stays 0 as the row
  // leaves to-hit unset.
  auto digger = blockFor(&t, 2, std::nullopt, units[1]);
  ASSERT_TRUE(digger) << digger.error().message();
  EXPECT_EQ(digger->Skill, (std::array<std::int32_t, 6>{0, 30, 30, 30, 30, 30}));
  EXPECT_EQ(digger->Reaction, 11);
  EXPECT_EQ(digger->Speed, 13);
  EXPECT_EQ(digger->NativeBasis.Body, 30);
  EXPECT_EQ(digger->Mind, 20);
}

TEST(UnitBlocks, PlacementsWithoutARowTakeTheDefaults) {
  struct Case {
    const char* name;
    int game;
    zf::Bytes record;
    std::int32_t cls;
    std::int32_t speed;
    std::uint8_t scan;
    std::int32_t reaction;
    std::uint16_t body;
  };
  const std::vector<Case> cases = {
      {"no class row", 0, zf::unitRecord1({.class_id = 9}), 9, 10, 5, 30, 0},
      {"authored stats", 0,
       zf::unitRecord1({.class_id = 9, .body = 44, .reaction = 15, .speed = 12, .sight = 8}), 9, 12,
       8, 15, 44},
      {"no server row", 1, zf::unitRecord2({.class_id = 7, .server_id = 999}), 7, 10, 5, 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const data::Table t = blockTable(static_cast<std::uint8_t>(c.game));
    const std::vector<zmp::Unit> units = placed(c.game, {c.record});
    ASSERT_EQ(units.size(), 1u);
    for (const data::Table* table : {&t, static_cast<const data::Table*>(nullptr)}) {
      auto b = blockFor(table, 2, std::nullopt, units[0]);
      ASSERT_TRUE(b) << b.error().message();
      EXPECT_EQ(b->Class, c.cls);
      EXPECT_EQ(b->MaxHP, 100);
      EXPECT_EQ(b->Speed, c.speed);
      EXPECT_EQ(b->ScanRange, c.scan);
      EXPECT_EQ(b->Reaction, c.reaction);
      EXPECT_EQ(b->NativeBasis.Body, c.body);
      EXPECT_EQ(b->NativeBasis.BodyKnown, c.body != 0);
      EXPECT_EQ(b->RotationSpeed, 16);
      EXPECT_EQ(b->Capacity, 300);
      EXPECT_EQ(b->Mind, 20);
      EXPECT_EQ(b->HealthRegenPeriod, 100);
      EXPECT_EQ(b->ManaRegenPeriod, 50);
      EXPECT_EQ(b->DyingTime, 8);
      EXPECT_EQ(b->Combat.Reach, 1);
      EXPECT_EQ(b->Combat.AttackChargeTime, 8);
      EXPECT_EQ(b->Combat.AttackRelaxTime, 4);
      EXPECT_EQ(b->TypeID, 0);
      EXPECT_EQ(b->TokenSize, 0);
    }
  }
}

TEST(UnitBlocks, RefusalsOfTheRows) {
  const data::Table t = blockTable(0);
  const std::vector<zmp::Unit> units =
      placed(0, {zf::unitRecord1({.class_id = 40, .class_sub = 2}),
                 zf::unitRecord1({.class_id = 3}), zf::unitRecord1({.class_id = 9})});
  ASSERT_EQ(units.size(), 3u);
  auto creature = blockFor(&t, 4, std::nullopt, units[0]);
  ASSERT_FALSE(creature);
  EXPECT_EQ(creature.error().message(), "mapload: difficulty 4 is not 1, 2 or 3");
  auto person = blockFor(&t, 2, std::nullopt, units[1]);
  ASSERT_FALSE(person);
  EXPECT_EQ(person.error().message(), "mapload: unit blocks of person rows are not available yet");
  // A placement with no row reads no difficulty.
  EXPECT_TRUE(blockFor(&t, 4, std::nullopt, units[2]));
}

TEST(UnitBlocks, MovementDomains) {
  const std::vector<std::pair<std::int32_t, std::uint8_t>> cases = {{0, 0}, {1, 0}, {2, 1},
                                                                    {3, 2}, {4, 0}, {-1, 0}};
  for (auto [type, domain] : cases) EXPECT_EQ(MovementDomain(type), domain) << type;
}

}  // namespace
}  // namespace vellmark::mapload
