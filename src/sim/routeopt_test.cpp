#include "sim/routeopt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/occupancy.h"
#include "sim/route.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

// A world drawn as text: '#' closed, '0' to '9' open at that cost, '.' open at cost 8; unit 1
// stands at `start`, and any `others` (player 2) stand where given.
World textWorld(const std::vector<std::string>& rows, Cell start, std::vector<Cell> others = {}) {
  std::vector<Entity> units = {testkit::simUnit(1, start.X, start.Y)};
  EntityID id = 2;
  for (const Cell c : others) units.push_back(testkit::simUnit(id++, c.X, c.Y, 2));
  World w = testkit::simWorld(units, nullptr, static_cast<std::int32_t>(rows[0].size()),
                              static_cast<std::int32_t>(rows.size()));
  std::size_t i = 0;
  for (const std::string& r : rows) {
    for (char c : r) {
      w.grid[i] = c == '#' ? 0x01 : 0x00;
      w.cost[i] = c >= '0' && c <= '9' ? static_cast<std::uint8_t>(c - '0') : 8;
      ++i;
    }
  }
  return w;
}

struct Found {
  bool ok = false;
  std::vector<Cell> route;
  bool missed = false;
};

Found search(World& w, std::uint8_t mode, bool with_occupancy, std::int64_t radius, Cell target,
             int settle = 0) {
  w.mode = mode;
  ScratchHandle s = newRouteScratch(w);
  Found f;
  f.ok = searchRoute(w, *s, 0, with_occupancy, radius, 1, settle, target.X, target.Y, f.route);
  f.missed = s->missed;
  releaseRouteScratch(std::move(s));
  return f;
}

TEST(OptimisedRoute, HeapPopsByCostThenRowThenColumn) {
  CostHeap h;
  const CostItem items[] = {{5, {1, 1}}, {3, {4, 2}}, {3, {0, 2}}, {3, {9, 1}},
                            {0, {7, 7}}, {5, {0, 1}}, {4, {0, 0}}, {3, {2, 2}}};
  for (const CostItem& it : items) h.Push(it);
  std::vector<CostItem> want(std::begin(items), std::end(items));
  std::sort(want.begin(), want.end(), costItemLess);
  for (const CostItem& it : want) {
    ASSERT_NE(h.Len(), 0u);
    const CostItem got = h.Pop();
    EXPECT_EQ(got.cost, it.cost);
    EXPECT_EQ(got.c, it.c);
  }
  EXPECT_EQ(h.Len(), 0u);
  EXPECT_TRUE(costItemLess({3, {9, 1}}, {3, {0, 2}}));
  EXPECT_TRUE(costItemLess({3, {0, 2}}, {3, {2, 2}}));
}

TEST(OptimisedRoute, RoutesAndRefusals) {
  struct Case {
    std::string name;
    std::vector<std::string> rows;
    Cell start, target;
    std::int64_t radius;
    bool ok;
    std::vector<Cell> route;
  };
  const std::vector<std::string> open5 = {".....", ".....", ".....", ".....", "....."};
  const Case cases[] = {
      {"on the target", open5, {2, 2}, {2, 2}, -1, true, {}},
      {"straight line", open5, {0, 2}, {3, 2}, -1, true, {{1, 2}, {2, 2}, {3, 2}}},
      // Equally good first steps: the lowest row wins, then the lowest column.
      // Two first steps cost the same: the lower row wins, then the lower column.
      {"ties go up and left", {"...", "...", "..."}, {0, 0}, {1, 2}, -1, true, {{0, 1}, {1, 2}}},
      {"diagonal", open5, {0, 0}, {2, 2}, -1, true, {{1, 1}, {2, 2}}},
      // The corner of a closed cell is never cut, in either direction.
      {"around a corner", {"..", "#."}, {0, 0}, {1, 1}, -1, true, {{1, 0}, {1, 1}}},
      {"around a corner backwards", {"..", "#."}, {1, 1}, {0, 0}, -1, true, {{1, 0}, {0, 0}}},
      {"diagonal squeeze", {".#", "#."}, {0, 0}, {1, 1}, -1, false, {}},
      {"cheap detour", {"111", "191", "111"}, {0, 1}, {2, 1}, -1, true, {{1, 0}, {2, 1}}},
      {"closed target", {"...", "..#"}, {0, 0}, {2, 1}, -1, false, {}},
      {"walled off", {"..#..", "..#..", "..#.."}, {0, 1}, {4, 1}, -1, false, {}},
      {"beyond the radius", open5, {0, 0}, {4, 4}, 3, false, {}},
      {"within the radius", open5, {0, 0}, {3, 0}, 3, true, {{1, 0}, {2, 0}, {3, 0}}},
  };
  for (const Case& c : cases) {
    World w = textWorld(c.rows, c.start);
    const Found f = search(w, 1, false, c.radius, c.target);
    EXPECT_EQ(f.ok, c.ok) << c.name;
    EXPECT_EQ(f.missed, !c.ok) << c.name;
    EXPECT_EQ(f.route, c.route) << c.name;
  }
}

TEST(OptimisedRoute, OccupiedCellsAndNoSettling) {
  // Another unit on the way: through it without occupancy; with it, around it and never past
  // its corners.
  World w = textWorld({"...", "...", "..."}, {0, 1}, {{1, 1}});
  EXPECT_EQ(search(w, 1, false, -1, {2, 1}).route, (std::vector<Cell>{{1, 1}, {2, 1}}));
  EXPECT_EQ(search(w, 1, true, -1, {2, 1}).route,
            (std::vector<Cell>{{0, 0}, {1, 0}, {2, 0}, {2, 1}}));
  // A target held by another unit fails outright: the settle argument is not used.
  const Found held = search(w, 1, true, -1, {1, 1}, 3);
  EXPECT_FALSE(held.ok);
  EXPECT_TRUE(held.missed);
}

TEST(OptimisedRoute, CellsThatCostNothingEndTheWalk) {
  // Entering costs nothing anywhere: every label ties and the walk would turn back and forth
  // between two cells for ever; it is refused once it outgrows the map.
  World w = textWorld({"0000", "0000", "0000"}, {2, 1});
  const Found f = search(w, 1, false, -1, {3, 2});
  EXPECT_FALSE(f.ok);
  EXPECT_TRUE(f.route.empty());
  EXPECT_TRUE(f.missed);
}

// Checks a route step by step: neighbouring cells, open to the unit, ending at `goal`.
void expectWalkable(const World& w, Cell start, const std::vector<Cell>& route, Cell goal,
                    const std::string& what) {
  ASSERT_FALSE(route.empty()) << what;
  Cell at = start;
  for (const Cell c : route) {
    EXPECT_LE(std::max(std::abs(c.X - at.X), std::abs(c.Y - at.Y)), 1) << what;
    EXPECT_FALSE(w.grid[static_cast<std::size_t>(c.Y * w.bounds.Width + c.X)] & 0x01) << what;
    at = c;
  }
  EXPECT_EQ(route.back(), goal) << what;
}

TEST(OptimisedRoute, BothModesReachTheSameGoals) {
  struct Map {
    std::string name;
    std::vector<std::string> rows;
  };
  const Map maps[] = {
      {"open", {"......", "......", "......", "......"}},
      {"wall with a door", {"...#....", "...#....", "........", "...#....", "...#...."}},
      {"maze", {".#......", ".#.####.", ".#.#..#.", ".#.#.##.", "...#...."}},
      {"costs", {"1119....", "8#19.##.", "8#11118.", "8888#..."}},
      {"islands", {"...#...", "...#...", "####...", "......."}},
  };
  for (const Map& m : maps) {
    const auto wd = static_cast<std::int32_t>(m.rows[0].size());
    const auto ht = static_cast<std::int32_t>(m.rows.size());
    for (std::int32_t sy = 0; sy < ht; ++sy) {
      for (std::int32_t sx = 0; sx < wd; ++sx) {
        if (m.rows[sy][sx] == '#') continue;
        World w = textWorld(m.rows, {sx, sy});
        for (std::int32_t ty = 0; ty < ht; ++ty) {
          for (std::int32_t tx = 0; tx < wd; ++tx) {
            if (tx == sx && ty == sy) continue;
            const std::string what = m.name + " from (" + std::to_string(sx) + "," +
                                     std::to_string(sy) + ") to (" + std::to_string(tx) + "," +
                                     std::to_string(ty) + ")";
            const Found canonical = search(w, 0, false, -1, {tx, ty});
            const Found optimised = search(w, 1, false, -1, {tx, ty});
            ASSERT_EQ(optimised.ok, canonical.ok) << what;
            if (!canonical.ok) continue;
            expectWalkable(w, {sx, sy}, canonical.route, {tx, ty}, what);
            expectWalkable(w, {sx, sy}, optimised.route, {tx, ty}, what);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace vellmark::sim
