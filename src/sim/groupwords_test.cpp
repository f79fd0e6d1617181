#include "sim/groupwords.h"

#include <gtest/gtest.h>

#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

std::uint32_t le32(const std::array<std::uint8_t, 76>& b, std::size_t off) {
  return std::uint32_t{b[off]} | std::uint32_t{b[off + 1]} << 8 | std::uint32_t{b[off + 2]} << 16 |
         std::uint32_t{b[off + 3]} << 24;
}

std::vector<Entity> unitsAt(std::initializer_list<std::pair<int, int>> cells) {
  std::vector<Entity> units;
  EntityID id = 1;
  for (auto [x, y] : cells) units.push_back(testkit::simUnit(id++, x, y, 2));
  return units;
}

std::vector<std::size_t> allRows(std::size_t n) {
  std::vector<std::size_t> rows(n);
  for (std::size_t i = 0; i < n; ++i) rows[i] = i;
  return rows;
}

// A world of the first (dialect 0) or second (dialect 1) game with one group over its units.
World groupWorld(std::vector<Entity> units, ScriptDialect dialect = 0, std::int32_t side = 64) {
  World w = testkit::simWorld(std::move(units), dialect ? testkit::dialectScript(dialect) : nullptr,
                              side, side);
  w.savedGroups = SavedGroupState{};
  SavedGroup g;
  g.ID = 1;
  for (const Entity& e : w.entities) g.Members.push_back({e.ID, true, 0});
  w.savedGroups->Groups.push_back(g);
  return w;
}

TEST(GroupCentroid, ModesAndTheirGuards) {
  const auto units = unitsAt({{1, 1}, {2, 4}, {-4, 0}});
  const auto rows = allRows(3);
  struct Case {
    std::uint8_t mode;
    std::vector<std::size_t> rows;
    std::optional<CentroidCell> want;
  };
  const Case cases[] = {
      // The mean of the cell centres (1/6, 13/6) lies in cell (0, 2).
      {0, rows, CentroidCell{0, 2}},
      // Both divisions round down: the centre of cell -4 stays in cell -4.
      {0, {2}, CentroidCell{-4, 0}},
      // Mode 1 keeps the sums to 16 bits: X sums to -1, read as 65535.
      {1, rows, CentroidCell{65535 / 3, 5 / 3}},
      // Mode 2 in 1/256 of a cell: (1*256+128 + 2*256+128 + -4*256+128) wraps in 32 bits.
      {2, {0, 1}, CentroidCell{(384 + 640) / 2, (384 + 1152) / 2}},
      {0, {}, std::nullopt},
      {1, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = groupCentroid(units, c.rows, c.mode);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << int(c.mode);
    if (got) {
      EXPECT_EQ(got->x, c.want->x) << int(c.mode);
      EXPECT_EQ(got->y, c.want->y) << int(c.mode);
    }
  }
  // 256 units are 0 modulo 256: the 16-bit modes have no centroid, the mean cell still has one.
  std::vector<Entity> many(256, testkit::simUnit(1, 5, 6));
  EXPECT_FALSE(groupCentroid(many, allRows(256), 1));
  EXPECT_FALSE(groupCentroid(many, allRows(256), 2));
  ASSERT_TRUE(groupCentroid(many, allRows(256), 0));
  EXPECT_EQ(groupCentroid(many, allRows(256), 0)->x, 5);
}

TEST(GroupWords, SpreadAndNotice) {
  auto units = unitsAt({{10, 10}, {13, 10}, {10, 5}});
  units[0].ScanRange = 6;
  units[1].ScanRange = 2;
  const GroupSpread s = groupSpread(units, allRows(3), 10, 10);
  EXPECT_EQ(s.spread, 5);
  EXPECT_EQ(s.scan, 6);
  EXPECT_EQ(s.reach, 6);                                // 0 + 6 beats 3 + 2 and 5 + 0
  EXPECT_EQ(noticeBase(units, allRows(3), 10, 10), 8);  // at least 8
  units[2].ScanRange = 7;
  EXPECT_EQ(noticeBase(units, allRows(3), 10, 10), 12);
  EXPECT_EQ(centroidNotice(units, {}), 8);
}

TEST(GroupWords, GuardUpdateOfEachGame) {
  for (ScriptDialect dialect : {0, 1}) {
    auto units = unitsAt({{10, 10}, {12, 11}});
    units[0].ScanRange = 2;
    World w = groupWorld(units, dialect);
    const auto rows = allRows(2);
    setGroupWords(w, 0, rows,
                  {.mask = 0xF1,
                   .centroidMode = 2,
                   .noticeMode = 2,
                   .radiusMode = 1,
                   .encodeOrder = true,
                   .order = 1});
    const auto& b = w.savedGroups->Groups[0].AI;
    // The mean in 1/256 of a cell: ((10+12)*256 + 256) / 2 and ((10+11)*256 + 256) / 2.
    EXPECT_EQ(le32(b, ai::kCentroid), std::uint32_t{2816} << 16 | 2944);
    EXPECT_EQ(b[ai::kCentreX], 11);
    EXPECT_EQ(b[ai::kCentreY], 11);
    EXPECT_EQ(b[ai::kSpread], 1);
    EXPECT_EQ(b[ai::kScan], 2);
    EXPECT_EQ(b[ai::kSightReach], 3);
    EXPECT_EQ(b[ai::kOrder], dialect ? 18 : 1);
    // A sight reach of 3 lies below 8: the first game's floor is 8, a second-game guard's 20.
    EXPECT_EQ(b[ai::kRadius], dialect ? 20 : 8);
    EXPECT_EQ(b[ai::kNotice], b[ai::kRadius]);
    EXPECT_EQ(decodeGroupOrder(w, b[ai::kOrder]), 1);
    EXPECT_EQ(b[ai::kHome], 11);
    EXPECT_EQ(b[ai::kHome + 1], 11);
    // Bytes outside the update stay as they were.
    EXPECT_EQ(b[ai::kActive], 0);
    EXPECT_EQ(b[ai::kSpeed], 0);
  }
}

TEST(GroupWords, SmallWrites) {
  World w = groupWorld(unitsAt({{3, 4}}));
  const auto rows = allRows(1);
  auto& b = w.savedGroups->Groups[0].AI;
  b[ai::kNotice + 1] = 9;
  setGroupWords(w, 0, rows,
                {.mask = 0x47, .noticeMode = 1, .order = 4, .active = 1, .x = 300, .y = 2});
  // The word form keeps the low 16 bits of y << 8 | x: 300 spills into the Y byte.
  EXPECT_EQ(b[ai::kGoalX], 300 & 0xFF);
  EXPECT_EQ(b[ai::kGoalY], (2 | 1) & 0xFF);
  EXPECT_EQ(b[ai::kOrder], 4);
  EXPECT_EQ(b[ai::kActive], 1);
  EXPECT_EQ(b[ai::kNotice], 8);
  EXPECT_EQ(b[ai::kNotice + 1], 9);  // only notice mode 2 clears its companion
  setGroupWords(w, 0, rows, {.mask = 0x0C, .splitGoal = true, .roamCounter = 7, .x = 300, .y = 2});
  EXPECT_EQ(b[ai::kGoalX], 300 & 0xFF);
  EXPECT_EQ(b[ai::kGoalY], 2);
  EXPECT_EQ(b[ai::kRoam], 7);
  b[ai::kRoam] = 255;
  setGroupWords(w, 0, rows, {.mask = 0x08, .bumpRoam = true});
  EXPECT_EQ(b[ai::kRoam], 0);
  setGroupWords(w, 0, rows, {.mask = 0x630, .centroidMode = 1, .speed = 9});
  EXPECT_EQ(b[ai::kHome], 3);
  EXPECT_EQ(b[ai::kHome + 1], 4);
  EXPECT_EQ(b[ai::kSpeed], 9);
  EXPECT_EQ(le32(b, ai::kAlwaysActive), 1u);
  // 256 members are 0 modulo 256: the centroid words are left alone.
  World crowd = groupWorld(std::vector<Entity>(256, testkit::simUnit(1, 9, 9)));
  crowd.savedGroups->Groups[0].AI[ai::kCentreX] = 77;
  setGroupWords(crowd, 0, allRows(256), {.mask = 0x10, .centroidMode = 2});
  EXPECT_EQ(crowd.savedGroups->Groups[0].AI[ai::kCentreX], 77);
}

TEST(GroupWords, RadiusLatchDrawsAndFlips) {
  World w = groupWorld(unitsAt({{3, 4}}));
  auto& g = w.savedGroups->Groups[0];
  g.AI[ai::kNotice] = 10;
  const Rng start = w.rng;
  setGroupWords(w, 0, allRows(1), {.mask = 0x180, .radiusMode = 2});
  Rng replay = start;
  EXPECT_EQ(g.AI[ai::kRadius], 10 + replay.raw() * 3 / 32768 + 3);
  EXPECT_EQ(w.rng, replay);
  EXPECT_EQ(le32(g.AI, ai::kLatch), 1u);
  // Latched with members: only the age moves, and nothing is drawn.
  latchWords(w, 0);
  latchWords(w, 0);
  EXPECT_EQ(le32(g.AI, ai::kLatchAge), 2u);
  EXPECT_EQ(w.rng, replay);
  // Emptied: the latch flips back to one below to one above the base.
  g.Members.clear();
  latchWords(w, 0);
  EXPECT_EQ(g.AI[ai::kRadius], 10 + replay.raw() * 3 / 32768 - 1);
  EXPECT_EQ(le32(g.AI, ai::kLatch), 0u);
  EXPECT_EQ(le32(g.AI, ai::kLatchAge), 0u);
}

TEST(RoamRoll, DueAtItsBoundaries) {
  struct Case {
    const char* name;
    int member_x;
    std::uint8_t counter;
    bool due;
  };
  const Case cases[] = {
      {"member 9 cells away", 39, 0, true},
      {"member 10 cells away, counter 50", 40, 50, false},
      {"member 10 cells away, counter 51", 40, 51, true},
  };
  for (const Case& c : cases) {
    World w = groupWorld(unitsAt({{c.member_x, 30}}));
    const Rng before = w.rng;
    const RoamCell r = rollRoamCell(w, 30, 30, allRows(1), c.counter);
    EXPECT_TRUE(r.ok) << c.name;
    if (c.due) {
      EXPECT_EQ(r.counter, 0) << c.name;
      EXPECT_EQ(std::max(std::abs(r.x - 30), std::abs(r.y - 30)), 20) << c.name;
      EXPECT_NE(w.rng, before) << c.name;
    } else {
      EXPECT_EQ((std::tuple{r.x, r.y, int(r.counter)}), (std::tuple{30, 30, int(c.counter)}))
          << c.name;
      EXPECT_EQ(w.rng, before) << c.name;
    }
  }
}

TEST(RoamRoll, OnlyAdmissibleSteps) {
  // 27 cells wide: from column 13 both 20-cell steps leave the band 8..18, so the roll goes
  // north or south.
  World narrow = testkit::simWorld({testkit::simUnit(1, 13, 30, 2)}, nullptr, 27, 64);
  for (int i = 0; i < 20; ++i) {
    const RoamCell r = rollRoamCell(narrow, 13, 30, allRows(1), 60);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.x, 13);
  }
  // Narrower than 17 cells, nothing is admissible: the goal and counter stay.
  World tiny = testkit::simWorld({testkit::simUnit(1, 5, 5, 2)}, nullptr, 16, 64);
  EXPECT_FALSE(roamStepAdmissible(tiny, 5, 30));
  const RoamCell r = rollRoamCell(tiny, 5, 30, allRows(1), 60);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ((std::tuple{r.x, r.y, int(r.counter)}), (std::tuple{5, 30, 60}));
}

}  // namespace
}  // namespace vellmark::sim
