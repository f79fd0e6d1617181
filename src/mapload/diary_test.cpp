#include "mapload/diary.h"

#include <gtest/gtest.h>

#include "data/table.h"
#include "testkit/databin_builder.h"
#include "testkit/table_builder.h"
#include "testkit/zmp_builder.h"

namespace vellmark::mapload {
namespace {

namespace zf = testkit::zmpfile;

std::vector<std::int32_t> look(int a, int b, int server) {
  std::vector<std::int32_t> p(56);
  p[29] = a;
  p[30] = b;
  p[55] = server;
  return p;
}

// Units rows (second game's keys, by server number):
// 1 unnamed (40,1); 2 Wolf (40,1) server 11; 3 Wolf (40,1) server 12; 4 Bat (41,0) server 2560;
// 5 Bat (41,0) server 14; 6 Rat, too short to have a look; 7 Imp (40,1) server 0x10010.
data::Table diaryTable() {
  testkit::DataBinBuilder bin;
  bin.row(testkit::kUnits, {.name = "", .params = look(40, 1, 10)});
  bin.row(testkit::kUnits, {.name = "Wolf", .params = look(40, 1, 11)});
  bin.row(testkit::kUnits, {.name = "Wolf", .params = look(40, 1, 12)});
  bin.row(testkit::kUnits, {.name = "Bat", .params = look(41, 0, 2560)});
  bin.row(testkit::kUnits, {.name = "Bat", .params = look(41, 0, 14)});
  bin.row(testkit::kUnits, {.name = "Rat", .params = {1, 2}});
  bin.row(testkit::kUnits, {.name = "Imp", .params = look(40, 1, 0x10010)});
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  data::Table t = made ? std::move(*made) : data::Table{};
  t.UnitKeys = 1;
  return t;
}

zmp::Unit unit(std::uint16_t id, std::uint32_t server, std::uint16_t face = 0) {
  zmp::Unit u;
  u.UnitID = id;
  u.ServerID = server;
  u.ClassSubID = face;
  return u;
}

TEST(Diary, LookAlikeRowsFoldOntoTheFirstNamedOne) {
  const data::Table t = diaryTable();
  // Row 1 is unnamed, so the wolves fold onto row 2, which has no look-alike of its own.
  EXPECT_EQ(firstLookRow(&t, 2), 0);
  EXPECT_EQ(firstLookRow(&t, 3), 2);
  EXPECT_EQ(firstLookRow(&t, 7), 2);
  EXPECT_EQ(firstLookRow(&t, 5), 4);
  EXPECT_EQ(firstLookRow(&t, 6), 0);
  EXPECT_EQ(firstLookRow(&t, 8), 0);
  EXPECT_EQ(firstLookRow(nullptr, 3), 0);
  EXPECT_EQ(DiaryFold(&t), (sim::DiaryFold{{3, 2}, {5, 4}, {7, 2}}));
  EXPECT_EQ(DiaryFold(nullptr), std::nullopt);
  const data::Table none;
  EXPECT_EQ(DiaryFold(&none), std::nullopt);

  EXPECT_TRUE(serverKeyed(&t, 2));
  EXPECT_FALSE(serverKeyed(&t, 4));  // 2560
  EXPECT_TRUE(serverKeyed(&t, 7));   // 0x10010 read as 16 bits is 16
  EXPECT_FALSE(serverKeyed(&t, 6));
  EXPECT_FALSE(serverKeyed(&t, 99));
}

TEST(Diary, MapUnitsByNumber) {
  const data::Table t = diaryTable();
  const std::vector<zmp::Unit> units = {
      unit(1, 12, 0x305),  // Wolf row 3, folded onto 2
      unit(2, 14, 7),      // Bat row 5: its look-alike row 4 has no server key
      unit(0, 11),         // no map number
      unit(3, 999),        // no row
      unit(1, 11),         // the same number again: the first stays
  };
  const sim::DiaryUnits got = diaryUnits(units, &t);
  const sim::DiaryUnits want = {
      {1, {.Row = 3, .Face = 5, .First = 2, .NoServerKey = false}},
      {2, {.Row = 5, .Face = 7, .First = 4, .NoServerKey = true}},
  };
  EXPECT_EQ(got, want);
  EXPECT_TRUE(diaryUnits(units, nullptr).empty());
}

TEST(Diary, DropCellsFromTheScript) {
  zf::MapLayout layout = zf::basicMap(0, 32, 32);
  std::vector<zf::Node> actions;
  for (auto [x, y] :
       std::vector<std::pair<std::uint32_t, std::uint32_t>>{{300, 5}, {1, 2}, {1, 2}}) {
    zf::Node n{.opcode = 65538, .id = static_cast<std::uint32_t>(actions.size() + 1)};
    n.values[0] = x;
    n.values[1] = y;
    actions.push_back(n);
    actions.push_back({.opcode = 2, .id = static_cast<std::uint32_t>(actions.size() + 1)});
  }
  zf::Node condition{.opcode = 65538, .id = 99};
  condition.values[0] = 9;
  layout.script = zf::scriptSection(actions, {condition}, {});
  auto map = zmp::Open(zf::build(layout));
  ASSERT_TRUE(map) << map.error().message();
  EXPECT_EQ(DropCells(&*map), (std::vector<Cell>{{44, 5}, {1, 2}, {1, 2}}));

  zmp::Map broken;
  broken.Triggers.EntryCount = 5;
  broken.Triggers.Body = {1, 2, 3};
  ASSERT_FALSE(broken.Triggers.Decode());
  EXPECT_TRUE(DropCells(&broken).empty());
  EXPECT_TRUE(DropCells(nullptr).empty());
}

}  // namespace
}  // namespace vellmark::mapload
