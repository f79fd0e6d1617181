#include "sim/areashapes.h"

#include <gtest/gtest.h>

#include "sim/effects.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

World mapOf(std::int32_t width, std::int32_t height) {
  return testkit::simWorld({}, nullptr, width, height);
}

CellKeys keys(std::initializer_list<std::pair<int, int>> cells) {
  CellKeys out;
  for (auto [x, y] : cells) out.push_back(cellKey(x, y));
  return out;
}

TEST(AreaShapeTest, DiamondsBlastsAndWalls) {
  const World w = mapOf(16, 16);
  struct Case {
    std::int32_t r;
    std::size_t cells;
  };
  for (const Case c : {Case{0, 1}, Case{1, 9}, Case{2, 21}, Case{3, 37}}) {
    EXPECT_EQ(diamondCells(w, 8, 8, c.r).size(), c.cells) << c.r;
  }
  EXPECT_EQ(diamondCells(w, 0, 0, 1), keys({{0, 0}, {1, 0}, {0, 1}, {1, 1}}))
      << "clipped at the corner, ascending";
  EXPECT_EQ(diamondCells(w, 15, 15, 2), keys({{14, 13}, {15, 13}, {13, 14}, {14, 14}, {15, 14},
                                              {13, 15}, {14, 15}, {15, 15}}));

  // A blast keeps its loop order, columns outer.
  EXPECT_EQ(blastCellsInMap(w, 1, 1, 1), keys({{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2},
                                               {2, 0}, {2, 1}, {2, 2}}));
  EXPECT_EQ(blastCellsInMap(w, 8, 8, 200).size(), 256u);
  EXPECT_TRUE(blastCellsInMap(w, 40, 40, 3).empty()) << "nothing of it on the map";
  // A small blast at the edge of the key space does not wrap to the other side.
  const World wide = mapOf(256, 4);
  EXPECT_EQ(blastCellsInMap(wide, 0, 0, 1), keys({{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
  EXPECT_EQ(blastCellsInMap(wide, 255, 3, 1), keys({{254, 2}, {254, 3}, {255, 2}, {255, 3}}));

  // Walls: five across the direction, two deep.
  EXPECT_EQ(wallCells(w, 5, 5, 0), keys({{3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4},
                                          {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}}));
  EXPECT_EQ(wallCells(w, 5, 5, 2), keys({{5, 3}, {6, 3}, {5, 4}, {6, 4}, {5, 5},
                                          {6, 5}, {5, 6}, {6, 6}, {5, 7}, {6, 7}}));
  EXPECT_EQ(wallCells(w, 5, 5, 1).size(), 9u);
  EXPECT_EQ(wallCells(w, 0, 0, 4), keys({{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));

  EXPECT_EQ(canonicalCells({5, 3, 5}), (CellKeys{3, 5}));
  EXPECT_TRUE(canonicalCells({}).empty());
}

TEST(AreaShapeTest, WallBitsAndGroundFilter) {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2)}, nullptr, 8, 8);
  CellKeys cells = keys({{1, 2}, {2, 2}, {3, 2}, {9, 9}});
  skipOccupiedGround(w, cells);
  EXPECT_EQ(cells, keys({{1, 2}, {3, 2}, {9, 9}}));
  setWallCells(w, cells, true);
  EXPECT_EQ(w.grid[2 * 8 + 1] & 4, 4);
  EXPECT_EQ(w.grid[2 * 8 + 2] & 4, 0);
  setWallCells(w, cells, false);
  EXPECT_EQ(w.grid[2 * 8 + 1] & 4, 0);
}

TEST(AreaShapeTest, StagedProgramsStayOffTheBorder) {
  World w = mapOf(32, 32);
  // The sacrifice's second ring at x = 9 loses the offsets that land on x = 7.
  CellEffect fx{.Key = cellKey(9, 16), .Spell = 4, .Mode = 2};
  const CellKeys ring = ringStageCells(w, 1, fx);
  EXPECT_EQ(ring.size(), 9u);
  for (std::uint16_t k : ring) EXPECT_GE(keyX(k), 8);
  EXPECT_TRUE(ringStageCells(w, 2, fx).empty());

  // The acid stream runs east from its key cell, widening by one each side per stage.
  CellEffect acid{.Key = cellKey(16, 16), .Spell = 9, .Mode = 2, .Direction = 2};
  EXPECT_EQ(ringStageCells(w, 1, acid), keys({{17, 15}, {17, 16}, {17, 17}}));
  EXPECT_TRUE(ringStageCells(w, 5, acid).empty()) << "the last stage paints only diagonals";
  acid.Direction = 3;
  EXPECT_EQ(ringStageCells(w, 5, acid).size(), 6u);
  // An edition's cone row lists a lateral twice and misses another.
  acid.Direction = 0;
  StraightCone cone;
  cone.Lists[2] = {-1, -1, 0, 1, 2};
  cone.Present[2] = true;
  SetStraightCone(w, cone);
  EXPECT_EQ(ringStageCells(w, 2, acid), keys({{15, 14}, {15, 14}, {16, 14}, {17, 14}, {18, 14}}));
  EXPECT_EQ(ringStageCells(w, 1, acid).size(), 3u) << "rows not present run -k..k";

  // Each meteor stage draws two cells' worth from the world's stream.
  Rng want = w.rng;
  CellEffect storm{.Key = cellKey(16, 16), .Spell = 21, .Mode = 2};
  const CellKeys hit = ringStageCells(w, 0, storm);
  const std::int32_t u = want.uniform(5);
  const std::int32_t v = want.uniform(5);
  EXPECT_EQ(hit, keys({{14 + u, 14 + v}}));
  EXPECT_EQ(w.rng, want);
  EXPECT_TRUE(ringStageCells(w, 32, storm).empty());
  EXPECT_EQ(w.rng, want) << "no draw past the last stage";
}

}  // namespace
}  // namespace vellmark::sim
