#include "sim/targets.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim/attack.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using testkit::simUnit;
using testkit::simWorld;

// A chooser at (10, 10) facing east, and candidates: 1 two cells east, 2 two cells south,
// 3 next to it on the east, 4 a flyer five cells east.
World field(std::uint8_t reach) {
  Entity chooser = simUnit(1, 10, 10, 2);
  chooser.Facing = 64;
  chooser.Reach = reach;
  std::vector<Entity> units = {chooser, simUnit(2, 12, 10, 3), simUnit(3, 10, 12, 3),
                               simUnit(4, 11, 10, 3), simUnit(5, 15, 10, 3)};
  units[4].Domain = 2;
  for (Entity& e : units) e.Mind = 20;
  return simWorld(units, nullptr, 24, 24);
}

TEST(TargetChoice, RankingsAndTheirTies) {
  struct Case {
    const char* name;
    std::uint8_t reach;
    TargetRanking ranking;
    std::uint8_t mode;
    std::vector<std::size_t> candidates;
    std::int64_t want;
  };
  const Case cases[] = {
      {"cost: the nearest", 1, 0, 0, {1, 2, 3}, 3},
      {"cost: a tie keeps the earlier", 1, 0, 0, {2, 1}, 2},
      {"cost: the chooser itself is skipped", 1, 0, 0, {0}, -1},
      {"facing: a tie takes the later", 1, 1, 0, {1, 2, 3}, 3},
      {"facing: the one ahead", 1, 1, 0, {2, 1}, 1},
      {"range and facing: out of range skipped", 1, 4, 0, {1, 2}, -1},
      {"range and facing: nearer first", 3, 4, 0, {1, 2, 3}, 3},
      {"range and facing: a tie of distance goes by facing", 3, 4, 0, {2, 1}, 1},
      {"engagement range: a walker cannot reach a flyer", 1, 2, 0, {4}, -1},
      {"engagement range: the flyer is a cell further", 3, 2, 0, {4, 1}, 1},
      {"edge: a flyer beats any walker", 3, 3, 0, {3, 4}, 4},
      {"edge: no walker replaces a flyer", 3, 3, 0, {4, 3}, 4},
      {"edge: nearer walker", 3, 3, 0, {1, 3}, 3},
      {"order: the first that can be attacked", 1, 5, 0, {0, 2, 1}, 2},
      {"beyond the rankings: the first", 1, 9, 0, {2, 1}, 2},
  };
  for (const Case& c : cases) {
    World w = field(c.reach);
    auto r = chooseTarget(w, 0, c.candidates, c.mode, c.ranking);
    ASSERT_TRUE(r.has_value()) << c.name << ": " << r.error().message();
    EXPECT_EQ(*r, c.want) << c.name;
  }
  // The order ranking leaves the chooser attacking its choice.
  World w = field(1);
  const std::size_t list[] = {3};
  ASSERT_TRUE(chooseTarget(w, 0, list, 0, 5).has_value());
  EXPECT_TRUE(w.entities[0].HasAttackTarget);
  EXPECT_EQ(w.entities[0].AttackTarget, 4u);
}

TEST(TargetChoice, EdgeDistanceOfBodies) {
  Entity a = simUnit(1, 0, 0);
  Entity b = simUnit(2, 1, 0);
  EXPECT_EQ(targetEdgeDistance(a, b), 1);
  b.X = 4;
  EXPECT_EQ(targetEdgeDistance(a, b), 4);
  a.TokenSize = 3;  // the large body reaches two cells nearer
  EXPECT_EQ(targetEdgeDistance(a, b), 2);
}

}  // namespace
}  // namespace vellmark::sim
