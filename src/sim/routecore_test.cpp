#include "sim/routecore.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vellmark::sim {
namespace {

// A map drawn as text: '#' closed, '.' open; every step costs `cost`.
struct TextProbe {
  std::vector<std::string> rows;
  std::uint64_t cost = 2;
  std::int32_t width() const { return static_cast<std::int32_t>(rows[0].size()); }
  std::int32_t height() const { return static_cast<std::int32_t>(rows.size()); }
  bool open(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return false;
    return rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] != '#';
  }
  std::uint64_t enterCost(std::int32_t, std::int32_t) const { return cost; }
  std::uint64_t backCost(std::int32_t, std::int32_t) const { return cost; }
};

ScratchHandle routecoreScratch(const TextProbe& p) {
  return takeScratch(std::int64_t{p.width()} * p.height());
}

struct RouteRun {
  detail::Outcome outcome;
  std::vector<Cell> route;
  bool missed;
  Cell sub;
};

RouteRun routecoreSearch(const TextProbe& p, detail::SearchArgs a) {
  auto s = routecoreScratch(p);
  RouteRun r{detail::wavefront(p, *s, a), {}, false, {}};
  Cell end{a.target_x, a.target_y};
  if (r.outcome == detail::Outcome::Settle && a.settle != 0) {
    auto c = detail::settleRings(p, *s, a);
    if (c) {
      end = *c;
      s->sub = *c;
      r.outcome = detail::Outcome::Reached;
    }
  }
  if (r.outcome == detail::Outcome::Reached) {
    EXPECT_TRUE(detail::walkBack(p, *s, a.start_x, a.start_y, a.radius, a.start_x, a.start_y, end.X,
                                 end.Y, r.route));
  }
  r.missed = s->missed;
  r.sub = s->sub;
  releaseRouteScratch(std::move(s));
  return r;
}

TEST(RouteCore, GenerationBudget) {
  detail::ScanAhead scan{5, 3};
  struct Case {
    int kind;
    bool open;
    std::int32_t tx;
    std::int64_t want;
  } cases[] = {
      {1, true, 40, 1000},                             // long search to an open target
      {1, false, 40, 40 + 10},                         // d + max(5, 40/4)
      {2, false, 12, 12 + 5},                          // d + max(5, 3)
      {0, true, 12, 12 + 3},                           // the near search uses the dynamic scan
      {0, true, 40, 40 + 10},  {3, true, 40, 40 + 5},  // kind 3: d + static
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detail::generationBudget(scan, 0, 0, c.tx, 1, c.kind, c.open), c.want)
        << "kind " << c.kind << " tx " << c.tx;
  }
}

TEST(RouteCore, RingsVisitOrderAndStops) {
  std::vector<std::pair<std::int64_t, std::int64_t>> seen;
  bool hit = detail::walkCellRings(10, 10, 2, false, false, [&](std::int64_t x, std::int64_t y) {
    seen.emplace_back(x, y);
    return false;
  });
  EXPECT_FALSE(hit);
  // Ring 1 without corners repeated on the sides: 3 * 2 + 1 * 2 = 8 cells; ring 2: 5*2 + 3*2.
  ASSERT_EQ(seen.size(), 8u + 16u);
  EXPECT_EQ(seen[0], (std::pair<std::int64_t, std::int64_t>{9, 11}));
  EXPECT_EQ(seen[1], (std::pair<std::int64_t, std::int64_t>{9, 9}));
  EXPECT_EQ(seen[2], (std::pair<std::int64_t, std::int64_t>{10, 11}));
  EXPECT_EQ(seen[3], (std::pair<std::int64_t, std::int64_t>{10, 9}));
  EXPECT_EQ(seen[4], (std::pair<std::int64_t, std::int64_t>{11, 10}));
  EXPECT_EQ(seen[5], (std::pair<std::int64_t, std::int64_t>{9, 10}));

  // Without stopEarly every test of the hitting ring still runs; the next ring does not.
  int calls = 0;
  EXPECT_TRUE(detail::walkCellRings(0, 0, 3, true, false, [&](std::int64_t x, std::int64_t) {
    ++calls;
    return x == -1;
  }));
  EXPECT_EQ(calls, 12);
  calls = 0;
  EXPECT_TRUE(detail::walkCellRings(0, 0, 3, true, true, [&](std::int64_t x, std::int64_t) {
    ++calls;
    return x == -1;
  }));
  EXPECT_EQ(calls, 4);  // the first j (-1) already hits at (-1, 1)
}

TEST(RouteCore, WalksAroundAWall) {
  TextProbe p{{
      "..........",
      "....#.....",
      "....#.....",
      "....#.....",
      "....#.....",
      "..........",
  }};
  detail::SearchArgs a{
      .start_x = 2, .start_y = 3, .target_x = 7, .target_y = 3, .kind = 1, .settle = 1};
  auto r = routecoreSearch(p, a);
  ASSERT_EQ(r.outcome, detail::Outcome::Reached);
  ASSERT_FALSE(r.route.empty());
  EXPECT_FALSE(r.missed);
  Cell prev{2, 3};
  for (Cell c : r.route) {
    EXPECT_TRUE(p.open(c.X, c.Y)) << c.X << "," << c.Y;
    EXPECT_LE(detail::chebyshev(prev.X, prev.Y, c.X, c.Y), 1);
    EXPECT_NE(c, (Cell{2, 3}));
    prev = c;
  }
  EXPECT_EQ(r.route.back(), (Cell{7, 3}));
  // Around the bottom end of the wall: (3,4) (4,5) (5,4) (6,3)? costs 3+3+3+3 = 12, then (7,3).
  // The cheapest route is 5 steps; any 5-step route must pass (4,5) or (4,0).
  EXPECT_EQ(r.route.size(), 5u);
}

TEST(RouteCore, StartIsTargetGivesEmptyRoute) {
  TextProbe p{{"###", "#.#", "###"}};
  for (int settle : {0, 1}) {
    auto r = routecoreSearch(
        p, {.start_x = 1, .start_y = 1, .target_x = 1, .target_y = 1, .kind = 0, .settle = settle});
    EXPECT_EQ(r.outcome, detail::Outcome::Reached);
    EXPECT_TRUE(r.route.empty());
  }
}

TEST(RouteCore, ClosedTarget) {
  TextProbe p{{
      ".......",
      ".......",
      "....###",
      "....###",
      "....###",
  }};
  // Without settling the search refuses at once and sets nothing.
  auto refused =
      routecoreSearch(p, {.start_x = 0, .start_y = 0, .target_x = 5, .target_y = 3, .kind = 1});
  EXPECT_EQ(refused.outcome, detail::Outcome::Failed);
  EXPECT_FALSE(refused.missed);
  // With settling: the innermost ring around the target is all wall, the second holds reached
  // cells; from (0,0) at cost 2 (3 diagonally) their labels are (3,1) 7, (4,1) 9, (3,2) 8,
  // (3,3) 9, (3,4) 10, so (3,1) is kept.
  auto settled = routecoreSearch(
      p, {.start_x = 0, .start_y = 0, .target_x = 5, .target_y = 3, .kind = 1, .settle = 1});
  ASSERT_EQ(settled.outcome, detail::Outcome::Reached);
  EXPECT_TRUE(settled.missed);
  EXPECT_EQ(settled.sub, (Cell{3, 1}));
  EXPECT_EQ(settled.route.back(), (Cell{3, 1}));
  EXPECT_EQ(settled.route.size(), 3u);
}

TEST(RouteCore, RadiusBoundsTheSearch) {
  TextProbe p{{std::string(30, '.'), std::string(30, '.'), std::string(30, '.')}};
  // A target beyond the radius is not open; settle 2 picks the nearest reached ring cell.
  auto r = routecoreSearch(p, {.start_x = 0,
                               .start_y = 1,
                               .target_x = 20,
                               .target_y = 1,
                               .radius = 8,
                               .kind = 0,
                               .settle = 2});
  EXPECT_EQ(r.outcome, detail::Outcome::Settle);  // rings up to 7 reach x = 13 at most
  auto near = routecoreSearch(p, {.start_x = 0,
                                  .start_y = 1,
                                  .target_x = 12,
                                  .target_y = 1,
                                  .radius = 8,
                                  .kind = 0,
                                  .settle = 2});
  ASSERT_EQ(near.outcome, detail::Outcome::Reached);
  EXPECT_EQ(near.route.back(), (Cell{8, 1}));
  for (Cell c : near.route) EXPECT_LE(c.X, 8);
}

TEST(RouteCore, WalkBackTies) {
  // Hand-set labels on a 3x3 map, uniform cost 2 (diagonal 3). Start (1,0), end (1,2).
  TextProbe p{{"...", "...", "..."}};
  auto s = routecoreScratch(p);
  auto set = [&](int x, int y, std::uint64_t label) {
    s->plane[static_cast<std::size_t>(y * 3 + x)] = label + 1;
  };
  set(1, 0, 0);
  set(1, 2, 10);
  // Three straight neighbours of (1,2) tie at score 7: the last in scan order, (2,2), wins.
  set(0, 2, 5);
  set(1, 1, 5);
  set(2, 2, 5);
  set(2, 1, 4);  // diagonal, also 7, earlier in the scan: not taken
  std::vector<Cell> route;
  ASSERT_TRUE(detail::walkBack(p, *s, 1, 0, -1, 1, 0, 1, 2, route));
  EXPECT_EQ(route, (std::vector<Cell>{{2, 1}, {2, 2}, {1, 2}}));

  // A diagonal that only equals the earlier straight choice does not displace it:
  // (0,1) straight from (0,2)? Use end (0,2): neighbours (0,1) straight score 2+L, (1,1)
  // diagonal 3+L. With L(0,1)=5 (score 7) and L(1,1)=4 (score 7), (0,1) is kept.
  s = routecoreScratch(p);
  set(1, 0, 0);
  set(0, 2, 10);
  set(0, 1, 5);
  set(1, 1, 4);
  set(0, 0, 1);
  ASSERT_TRUE(detail::walkBack(p, *s, 1, 0, -1, 1, 0, 0, 2, route));
  EXPECT_EQ(route.front(), (Cell{0, 0}));
  EXPECT_EQ(route, (std::vector<Cell>{{0, 0}, {0, 1}, {0, 2}}));
  // One less on the diagonal wins.
  set(1, 1, 3);
  ASSERT_TRUE(detail::walkBack(p, *s, 1, 0, -1, 1, 0, 0, 2, route));
  EXPECT_EQ(route, (std::vector<Cell>{{1, 1}, {0, 2}}));

  // No labelled neighbour: failure.
  s = routecoreScratch(p);
  set(0, 2, 4);
  EXPECT_FALSE(detail::walkBack(p, *s, 1, 0, -1, 1, 0, 0, 2, route));
}

TEST(RouteCore, SecondGameAcceptsOnEvenGenerations) {
  // Straight corridor; the target two steps away is labelled in generation 1's expansion
  // (reached by generation 2). A kind-1 search of the second game only stops on even
  // generations, so a target first labelled in an odd one waits a generation.
  TextProbe p{{"......"}};
  p.cost = 2;
  auto s = routecoreScratch(p);
  detail::SearchArgs a{.start_x = 0,
                       .start_y = 0,
                       .target_x = 1,
                       .target_y = 0,
                       .kind = 1,
                       .settle = 1,
                       .even_stop = true};
  ASSERT_EQ(detail::wavefront(p, *s, a), detail::Outcome::Reached);
  // The target was labelled by generation 0's expansion; generation 1 may not stop, so one
  // more expansion ran and labelled (2,0) too.
  EXPECT_EQ(s->plane[2], 5u);  // label 4
  auto s1 = routecoreScratch(p);
  a.even_stop = false;
  ASSERT_EQ(detail::wavefront(p, *s1, a), detail::Outcome::Reached);
  EXPECT_EQ(s1->plane[2], 0u);
}

// A map of random closed cells and step costs, readable both by cell and by plane index.
struct RandomProbe {
  std::int32_t w = 0, h = 0;
  std::vector<std::uint8_t> closed;
  std::vector<std::uint8_t> cost;
  std::int32_t width() const { return w; }
  std::int32_t height() const { return h; }
  bool open(std::int32_t x, std::int32_t y) const {
    return x >= 0 && y >= 0 && x < w && y < h && openAt(static_cast<std::size_t>(y * w + x));
  }
  std::uint64_t enterCost(std::int32_t x, std::int32_t y) const {
    return enterCostAt(static_cast<std::size_t>(y * w + x));
  }
  std::uint64_t backCost(std::int32_t x, std::int32_t y) const { return enterCost(x, y); }
  bool openAt(std::size_t i) const { return closed[i] == 0; }
  std::uint64_t enterCostAt(std::size_t i) const { return cost[i]; }
};

// The wavefront by plane index must label every cell as the wavefront by cell does, generation
// for generation, so that routes, settling and the second game's stops come out the same.
TEST(RouteCore, IndexedWavefrontLabelsLikeTheCellWavefront) {
  std::mt19937 rng(20240611);
  auto pick = [&rng](std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
  };
  for (int trial = 0; trial < 300; ++trial) {
    RandomProbe p;
    p.w = static_cast<std::int32_t>(pick(1, 40));
    p.h = static_cast<std::int32_t>(pick(1, 40));
    const auto cells = static_cast<std::size_t>(p.w * p.h);
    const std::int64_t blocked = pick(0, 45);
    const std::int64_t top_cost = pick(1, 255);
    for (std::size_t i = 0; i < cells; ++i) {
      p.closed.push_back(pick(0, 99) < blocked ? 1 : 0);
      p.cost.push_back(static_cast<std::uint8_t>(pick(0, top_cost)));
    }
    detail::SearchArgs a;
    a.start_x = static_cast<std::int32_t>(pick(0, p.w - 1));
    a.start_y = static_cast<std::int32_t>(pick(0, p.h - 1));
    // Targets off the map too.
    a.target_x = static_cast<std::int32_t>(pick(-3, p.w + 2));
    a.target_y = static_cast<std::int32_t>(pick(-3, p.h + 2));
    a.radius = pick(0, 3) == 0 ? -1 : pick(0, 12);
    a.kind = static_cast<int>(pick(0, 3));
    a.settle = static_cast<int>(pick(0, 2));
    a.even_stop = pick(0, 1) == 1;
    a.scan = {static_cast<std::int32_t>(pick(0, 8)), static_cast<std::int32_t>(pick(0, 8))};

    auto by_cell = takeScratch(static_cast<std::int64_t>(cells));
    auto by_index = takeScratch(static_cast<std::int64_t>(cells));
    const detail::Outcome want = detail::wavefront(p, *by_cell, a);
    const detail::Outcome got = detail::wavefrontInside(p, *by_index, a);
    SCOPED_TRACE(::testing::Message() << "trial " << trial);
    EXPECT_EQ(got, want);
    EXPECT_EQ(by_index->missed, by_cell->missed);
    // The indexed wavefront marks the cells it has expanded in the entries' top bit.
    std::vector<std::uint64_t> labels = by_index->plane;
    for (std::uint64_t& e : labels) e &= ~detail::kSpent;
    EXPECT_EQ(labels, by_cell->plane);
    EXPECT_EQ(by_index->frontier, by_cell->frontier);
    releaseRouteScratch(std::move(by_cell));
    releaseRouteScratch(std::move(by_index));
  }
}

}  // namespace
}  // namespace vellmark::sim
