#include "sim/missionplacement.h"

#include <gtest/gtest.h>

#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

constexpr std::int32_t kSide = 20;

Entity member(EntityID id, std::uint32_t owner = 1) {
  return testkit::simUnit(id, 0, 0, owner);
}

// The draws' state after `n` further draws.
std::uint64_t after(std::uint64_t state, int n) {
  Draws d = Draws::SplitMix(state);
  for (int i = 0; i < n; ++i) d.Upto(32767);
  return d.State();
}

TEST(MissionParty, SpreadGrowsWithTheSideAndEveryCellBlockedCostsEveryAttempt) {
  // Units of slot 1 counted; spread; random attempts.
  struct Case {
    int slot_one;
    int attempts;
  } cases[] = {{1, 14}, {3, 14}, {4, 20}, {8, 20}, {16, 34}, {24, 34}, {25, 42}, {35, 42}};
  for (const Case& c : cases) {
    std::vector<Entity> units;
    for (int i = 0; i < c.slot_one - 1; ++i) units.push_back(member(100 + i));
    units.push_back(member(1));
    const std::vector<std::uint8_t> walls(kSide * kSide, 0x01);
    const bool fixed[] = {false};
    Draws draws = Draws::SplitMix(42);
    const std::size_t first = units.size() - 1;
    EXPECT_EQ(PlaceMissionParty(kSide, kSide, walls, units, first, fixed, 10, 10, draws), 1)
        << c.slot_one;
    // The anchor alone costs nothing; then two draws an attempt.
    EXPECT_EQ(draws.State(), after(42, 2 * c.attempts)) << c.slot_one;
    EXPECT_TRUE(units[first].OffMap);
    EXPECT_EQ(Cell(units[first].X, units[first].Y), (Cell{10, 10}));
  }
}

TEST(MissionParty, MembersAroundTheAnchor) {
  std::vector<Entity> units = {member(1, 2), member(5), member(6), member(7)};
  units[0].X = 10;
  units[0].Y = 9;
  units[2].X = 3;  // a member with its own cell
  units[2].Y = 4;
  const std::vector<std::uint8_t> open(kSide * kSide, 0);
  const bool fixed[] = {false, true, false};
  Draws draws = Draws::SplitMix(7);
  EXPECT_EQ(PlaceMissionParty(kSide, kSide, open, units, 1, fixed, 10, 10, draws), 0);
  // The first member stands on the anchor without a draw; the fixed one keeps its cell.
  EXPECT_EQ(Cell(units[1].X, units[1].Y), (Cell{10, 10}));
  EXPECT_EQ(Cell(units[2].X, units[2].Y), (Cell{3, 4}));
  EXPECT_FALSE(units[2].OffMap);
  // The last one took the first drawn cell: row offset then column offset, -2 to 3 each.
  Draws replay = Draws::SplitMix(7);
  const std::int32_t dy = ((replay.Upto(32767) * 6) >> 15) - 2;
  const std::int32_t dx = ((replay.Upto(32767) * 6) >> 15) - 2;
  const Cell want{10 + dx, 10 + dy};
  ASSERT_NE(want, (Cell{10, 10}));
  ASSERT_NE(want, (Cell{10, 9}));
  EXPECT_EQ(Cell(units[3].X, units[3].Y), want);
  EXPECT_FALSE(units[3].OffMap);
  EXPECT_EQ(draws.State(), replay.State());
}

TEST(MissionParty, SquareSearchColumnByColumn) {
  // Spread 5: 14 random attempts (refused here whatever they draw), then the 5 x 5 square around
  // (10, 10), in which only (11, 8) and (9, 12) are open. Column by column, (9, 12) comes first.
  int calls = 0;
  std::vector<Cell> square;
  auto open = [&](std::int32_t x, std::int32_t y) {
    if (++calls <= 14) return false;
    square.push_back({x, y});
    return (x == 11 && y == 8) || (x == 9 && y == 12);
  };
  Draws draws = Draws::SplitMix(3);
  const PlacedCell got = missionPlacementCell(10, 10, 5, draws, open);
  EXPECT_TRUE(got.open);
  EXPECT_EQ(got.cell, (Cell{9, 12}));
  ASSERT_EQ(square.size(), 10u);
  EXPECT_EQ(square.front(), (Cell{8, 8}));
  EXPECT_EQ(square[5], (Cell{9, 8}));

  // Spread 0 tries the anchor twice, draws nothing and finds nothing.
  calls = 100;
  Draws none = Draws::SplitMix(3);
  const PlacedCell blocked = missionPlacementCell(3, 3, 0, none, open);
  EXPECT_FALSE(blocked.open);
  EXPECT_EQ(blocked.cell, (Cell{3, 3}));
  EXPECT_EQ(none.State(), 3u);
}

}  // namespace
}  // namespace vellmark::sim
