#include "mapload/unitrows.h"

#include <gtest/gtest.h>

#include "data/table.h"
#include "gofmt/gofmt.h"
#include "testkit/table_builder.h"

namespace vellmark::mapload {
namespace {

// Cells of -1 keep the definition's defaults; cells 29 and 30 are the type and the face.
std::vector<std::int32_t> unitCells(int type, int sub, int kind) {
  std::vector<std::int32_t> p(56, -1);
  p[29] = type;
  p[30] = sub;
  p[55] = kind;
  return p;
}

TEST(UnitRows, RowsByNameAndType) {
  testkit::DataBinBuilder bin;
  bin.row(testkit::kUnits, {.name = "", .params = unitCells(40, 1, 0)});
  bin.row(testkit::kUnits, {.name = "Wolf", .params = unitCells(40, 1, 0)});
  bin.row(testkit::kUnits, {.name = "ghost", .params = unitCells(41, 1, 0)});
  auto t = testkit::TableOf(std::move(bin));
  ASSERT_TRUE(t) << t.error().message();
  EXPECT_EQ(findUnitByName(t->Units, "Wolf"), 2);
  EXPECT_EQ(findUnitByName(t->Units, "wolf"), 0);
  EXPECT_EQ(findUnitByName(t->Units, ""), 0);
  EXPECT_EQ(findUnitByName(nullptr, "Wolf"), 0);
  EXPECT_FALSE(ghostRow(t->Units).Ok);  // names compare with case

  const UnitRowDef wolf = unplacedUnitRow(t->Units, 40);
  EXPECT_TRUE(wolf.Ok);
  EXPECT_EQ(wolf.Row, 2);  // row 1 has no name
  EXPECT_FALSE(unplacedUnitRow(t->Units, 42).Ok);
  EXPECT_FALSE(unitRowDef(t->Units, 0).Ok);
  EXPECT_FALSE(unitRowDef(t->Units, 4).Ok);
  EXPECT_EQ(unitRowDef(t->Units, 4).Row, 4);
}

TEST(UnitRows, GhostRowStandsForUnplacedUnitsOfItsType) {
  testkit::DataBinBuilder bin;
  bin.row(testkit::kUnits, {.name = "Imp", .params = unitCells(40, 1, 0)});
  bin.row(testkit::kUnits, {.name = "Ghost", .params = unitCells(40, 2, 0)});
  auto t = testkit::TableOf(std::move(bin));
  ASSERT_TRUE(t) << t.error().message();
  const UnitRowDef ghost = ghostRow(t->Units);
  ASSERT_TRUE(ghost.Ok);
  EXPECT_EQ(ghost.Row, 2);
  EXPECT_EQ(ghost.Def.TypeID, 40);
  EXPECT_EQ(unplacedUnitRow(t->Units, 40).Row, 2);  // before the Imp of face 1
  // A Ghost row numbered above 255 does not stand in.
  testkit::DataBinBuilder far;
  far.row(testkit::kUnits, {.name = "Imp", .params = unitCells(40, 1, 0)});
  for (int i = 0; i < 255; ++i) far.row(testkit::kUnits, {.name = "", .params = {}});
  far.row(testkit::kUnits, {.name = "Ghost", .params = unitCells(40, 2, 0)});
  auto distant = testkit::TableOf(std::move(far));
  ASSERT_TRUE(distant) << distant.error().message();
  EXPECT_EQ(ghostRow(distant->Units).Row, 257);
  EXPECT_EQ(unplacedUnitRow(distant->Units, 40).Row, 1);
}

TEST(UnitRows, ActorKindWordsOfTheSecondGame) {
  testkit::DataBinBuilder bin;
  bin.row(testkit::kUnits, {.name = "Wolf", .params = unitCells(40, 1, 0x10203)});
  bin.row(testkit::kUnits, {.name = "Rat", .params = {1, 2}});
  std::vector<std::int32_t> human(25);
  human[24] = 10501;
  bin.row(testkit::kHumans, {.name = "Guard", .params = human});
  human[24] = -1;
  bin.row(testkit::kHumans, {.name = "Nobody", .params = human});
  human[24] = 77;
  bin.row(testkit::kHumans, {.name = "Short", .params = {1}});
  auto t = testkit::TableOf(std::move(bin));
  ASSERT_TRUE(t) << t.error().message();
  t->ActorKindWords = true;
  struct Case {
    bool human;
    int row;
    ActorKind want;
  };
  const Case cases[] = {
      {false, 1, {0x0203, 0}}, {false, 2, {0, 0}}, {true, 1, {50, 0}},  {true, 2, {0, 0}},
      {true, 3, {0, 0}},       {true, 9, {0, 0}},  {false, -1, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(RowActorKind(c.human, c.row, &*t), c.want) << c.row;
  t->ActorKindWords = false;
  EXPECT_EQ(RowActorKind(true, 1, &*t), ActorKind{});
  EXPECT_EQ(RowActorKind(true, 1, nullptr), ActorKind{});
}

TEST(UnitRows, DifficultyScalesCreatures) {
  data::UnitDef def;
  def.HealthMax = 100;
  def.Health = 40;
  def.Wimpy = -9;
  def.Combat.Values.ToHit = 20;
  def.Combat.Values.Defence = 5;
  const data::CreatureDifficulty first = CreatureDifficultyOf(nullptr);
  EXPECT_EQ(first, (data::CreatureDifficulty{}));
  data::Table t;
  t.CreatureDifficulty =
      data::CreatureDifficulty{.EasyHealthNum = 1, .EasyHealthDen = 2, .EasyHalvesWimpy = true};
  const data::CreatureDifficulty second = CreatureDifficultyOf(&t);
  struct Case {
    const data::CreatureDifficulty& record;
    std::int64_t difficulty;
    std::int32_t health, wimpy, to_hit, defence;
  };
  const Case cases[] = {
      {first, 1, 66, -9, 20, 5},
      {second, 1, 50, -5, 20, 5},  // the wimpy threshold shifts toward minus infinity
      {first, 2, 100, -9, 20, 5},
      {second, 3, 150, -9, 70, 55},
  };
  for (const Case& c : cases) {
    auto got = Adjust(c.record, c.difficulty, def);
    ASSERT_TRUE(got) << c.difficulty;
    EXPECT_EQ(got->HealthMax, c.health) << c.difficulty;
    // Difficulty 2 keeps the current health; the others set it to the new maximum.
    EXPECT_EQ(got->Health, c.difficulty == 2 ? 40 : c.health) << c.difficulty;
    EXPECT_EQ(got->Wimpy, c.wimpy) << c.difficulty;
    EXPECT_EQ(got->Combat.Values.ToHit, c.to_hit) << c.difficulty;
    EXPECT_EQ(got->Combat.Values.Defence, c.defence) << c.difficulty;
  }
  for (std::int64_t d : {0, 4, -1}) {
    auto bad = Adjust(first, d, def);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message(), gofmt::sprintf("mapload: difficulty %d is not 1, 2 or 3", d));
  }
}

}  // namespace
}  // namespace vellmark::mapload
