#include "sim/sight.h"

#include <gtest/gtest.h>

#include "sim/perception.h"
#include "sim/tables.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using testkit::simUnit;
using testkit::simWorld;

bool seen(const World& w, const SightPlane& p, std::int32_t x, std::int32_t y) {
  return p[static_cast<std::size_t>(y * w.bounds.Width + x)] != 0;
}

TEST(SightTables, StepCostsAndDirections) {
  const SightWindowTables& t = packageTables().sightWindows[7];
  const std::pair<std::pair<int, int>, std::int32_t> costs[] = {
      {{1, 0}, 128}, {{1, 1}, 181},   {{2, 1}, 143}, {{3, 1}, 134},
      {{5, 3}, 149}, {{-5, -3}, 149}, {{0, 0}, 0}};
  for (auto [o, want] : costs) {
    EXPECT_EQ(t.cost[sightIndex(o.first, o.second)], want) << o.first << "," << o.second;
  }
  // Steps lead one ring inward: along x for flat offsets, y for steep ones, else diagonally.
  EXPECT_EQ(t.stepX[sightIndex(1, 0)], -1);
  EXPECT_EQ(t.stepY[sightIndex(1, 0)], 0);
  EXPECT_EQ(t.stepX[sightIndex(-1, 0)], 1);
  EXPECT_EQ(t.stepX[sightIndex(5, 1)], -1);
  EXPECT_EQ(t.stepY[sightIndex(5, 1)], 0);
  EXPECT_EQ(t.stepX[sightIndex(0, -4)], 0);
  EXPECT_EQ(t.stepY[sightIndex(0, -4)], 1);
  EXPECT_EQ(t.stepX[sightIndex(-3, 2)], 1);
  EXPECT_EQ(t.stepY[sightIndex(-3, 2)], -1);
  EXPECT_EQ(t.stepX[sightIndex(0, 0)], 1);
  EXPECT_EQ(t.stepY[sightIndex(0, 0)], 1);
  // Another scale: a straight step is 2^scale.
  EXPECT_EQ(packageTables().sightWindows[3].cost[sightIndex(0, 1)], 8);
}

TEST(AISight, RangeOnFlatGround) {
  Entity a = simUnit(1, 20, 20);
  a.ScanRange = 5;
  World w = simWorld({a}, nullptr, 40, 40);
  SightPlane p = actorSight(w, 0);
  EXPECT_TRUE(seen(w, p, 25, 20));   // 5 x 128 + 64 covers five straight steps
  EXPECT_FALSE(seen(w, p, 26, 20));  // not six
  EXPECT_TRUE(seen(w, p, 23, 23));   // three diagonal steps of 181
  EXPECT_FALSE(seen(w, p, 24, 24));
  EXPECT_TRUE(seen(w, p, 20, 15));

  w.entities[0].ScanRange = 0;
  p = actorSight(w, 0);
  std::size_t count = 0;
  for (auto c : p) count += c != 0;
  EXPECT_EQ(count, 1u);  // its own cell only
  EXPECT_TRUE(seen(w, p, 20, 20));

  // A dead unit sees nothing; an index outside the list neither.
  w.entities[0].ScanRange = 5;
  w.entities[0].HP = -1;
  p = actorSight(w, 0);
  for (auto c : p) ASSERT_EQ(c, 0);
  EXPECT_EQ(actorSight(w, 4).size(), w.grid.size());
}

TEST(AISight, BorderHeightAndScale) {
  Entity a = simUnit(1, 10, 10);
  a.ScanRange = 6;
  World w = simWorld({a}, nullptr, 30, 30);
  // A border-ring cell is never seen and blinds what lies behind it.
  w.grid[10 * 30 + 12] = 0x02;
  SightPlane p = actorSight(w, 0);
  EXPECT_TRUE(seen(w, p, 11, 10));
  EXPECT_FALSE(seen(w, p, 12, 10));
  EXPECT_FALSE(seen(w, p, 13, 10));
  EXPECT_TRUE(seen(w, p, 10, 13));

  // Standing high sees farther: 40 height units over 6 steps gains 240 budget.
  w.grid[10 * 30 + 12] = 0;
  w.height[10 * 30 + 10] = 40;
  p = actorSight(w, 0);
  EXPECT_TRUE(seen(w, p, 17, 10));
  // A raised cell costs its height once, and every cell behind it inherits the loss.
  w.height[10 * 30 + 10] = 0;
  p = actorSight(w, 0);
  EXPECT_TRUE(seen(w, p, 4, 10));
  w.height[10 * 30 + 8] = 100;
  p = actorSight(w, 0);
  EXPECT_TRUE(seen(w, p, 8, 10));
  EXPECT_TRUE(seen(w, p, 5, 10));
  EXPECT_FALSE(seen(w, p, 4, 10));
  w.height[10 * 30 + 8] = 0;

  // A scan shift outside 1..8 marches at scale 7; scale 3 gives the same reach on flat ground.
  w.build.Scan.reset();
  const SightPlane seven = actorSight(w, 0);
  w.build.Scan = data::Scanning{.ScanShift = 9};
  EXPECT_EQ(actorSight(w, 0), seven);
  w.build.Scan = data::Scanning{.ScanShift = 3};
  const SightPlane three = actorSight(w, 0);
  EXPECT_TRUE(seen(w, three, 16, 10));
  EXPECT_FALSE(seen(w, three, 17, 10));
  EXPECT_EQ(seen(w, seven, 16, 10), seen(w, three, 16, 10));
}

TEST(Fog, StampsPerPlayer) {
  Entity a = simUnit(1, 20, 20, 2);
  a.ScanRange = 2;
  Entity b = simUnit(2, 8, 8, 3);
  b.ScanRange = 3;
  World w = simWorld({a, b}, nullptr, 40, 40);
  SightPlane two = Sight(w, 2);
  EXPECT_TRUE(seen(w, two, 22, 20));
  EXPECT_TRUE(seen(w, two, 23, 20));  // the 2 x 2 stamp reaches one further right
  EXPECT_FALSE(seen(w, two, 24, 20));
  EXPECT_FALSE(seen(w, two, 8, 8));

  // Fog sight stops 8 from the right and bottom edges and 7 from the left and top.
  SightPlane three = Sight(w, 3);
  EXPECT_TRUE(seen(w, three, 8, 8));
  EXPECT_TRUE(seen(w, three, 7, 8));
  EXPECT_FALSE(seen(w, three, 6, 8));

  // A word of 0 stamps nothing; a decayed body neither; a dying one does.
  w.entities[0].ScanRange = 0;
  two = Sight(w, 2);
  for (auto c : two) ASSERT_EQ(c, 0);
  w.entities[0].ScanRange = 2;
  w.entities[0].Decay = 3;
  two = Sight(w, 2);
  for (auto c : two) ASSERT_EQ(c, 0);
  w.entities[0].Decay = 2;
  EXPECT_TRUE(seen(w, Sight(w, 2), 22, 20));
  const std::uint32_t ids[] = {2};
  two = SightOf(w, 2, ids);
  for (auto c : two) ASSERT_EQ(c, 0);

  // A unit of size 3 stamps from one cell right and down of its own.
  w.entities[0].Decay = 0;
  w.entities[0].TokenSize = 3;
  two = Sight(w, 2);
  EXPECT_TRUE(seen(w, two, 24, 21));
  EXPECT_FALSE(seen(w, two, 18, 20));
}

TEST(Fog, SightWordSources) {
  Entity e;
  e.ScanRange = 4;
  EXPECT_EQ(SightWord(e, false), 4 * 256);
  e.Mind = 10;
  e.Reaction = 15;  // d = 256: the low byte is 0
  EXPECT_EQ(SightWord(e, true), 4 * 256);
  e.Reaction = 5;  // d = 153
  EXPECT_EQ(SightWord(e, true), 4 * 256 + 153);
  e.NativeBasis.ScalarsPresent = true;
  e.NativeBasis.ScalarKnown = 1u << 12;
  e.NativeBasis.Scalars[12] = 0x140;
  EXPECT_EQ(SightWord(e, true), 4 * 256 + 0x40);
  e.ActorLoad.Source.Class = 1;
  e.ActorLoad.Source.Sight = 0x0380;
  EXPECT_EQ(SightWord(e, true), 0x0380);
}

TEST(Perception, RulesInvisibilityAndObservers) {
  Entity v = simUnit(1, 10, 10, 2);
  v.ScanRange = 6;
  v.SeeInvisible = 2;
  Entity near = simUnit(2, 12, 10, 3);
  near.ScanRange = 4;
  Entity far = simUnit(3, 14, 10, 3);
  Entity away = simUnit(4, 30, 30, 3);
  World w = simWorld({v, near, far, away}, nullptr, 40, 40);
  auto ask = [&](SightClass rule, std::int64_t target) {
    return perceives(w, Perception{.rule = rule, .viewer = 0, .target = target});
  };
  EXPECT_TRUE(ask(0, 1));
  EXPECT_FALSE(ask(0, 3));  // out of sight
  EXPECT_TRUE(ask(2, 3));   // rule 2: a visible unit anywhere
  EXPECT_TRUE(ask(2, 9));   // and a missing one counts as there
  EXPECT_FALSE(ask(0, 9));

  for (EntityID id : {2u, 3u, 1u}) w.attached.push_back(AttachedEffect{.Target = id, .Spell = 15});
  std::sort(w.attached.begin(), w.attached.end(),
            [](const AttachedEffect& a, const AttachedEffect& b) { return a.Target < b.Target; });
  EXPECT_TRUE(ask(0, 1));   // within see-invisible range
  EXPECT_FALSE(ask(0, 2));  // in sight, but beyond it
  EXPECT_FALSE(ask(2, 2));
  EXPECT_TRUE(ask(0, 0));  // a viewer perceives itself, invisible or not
  EXPECT_TRUE(ask(4, 2));  // the cell alone ignores invisibility

  // Group detection by owner: nobody of player 5 detects; player 2's viewer does at range 2.
  Perception g{.rule = 3, .owner = 5, .byOwner = true, .target = 1};
  EXPECT_FALSE(perceives(w, g));
  g.target = 3;  // visible
  EXPECT_TRUE(perceives(w, g));
  g = Perception{.rule = 3, .owner = 2, .byOwner = true, .target = 1};
  EXPECT_TRUE(perceives(w, g));

  // An observer set perceives its own living units anywhere, and an invisible enemy in its
  // stamp when a member, asked alone, does.
  ObserverSet set = observersOf(w, 3, [](std::size_t, const Entity& e) { return e.Owner == 3; });
  EXPECT_EQ(set.members, (std::vector<std::size_t>{1, 2, 3}));
  Perception q{.rule = 1, .observers = &set, .target = 3};
  EXPECT_TRUE(perceives(w, q));
  q.target = 0;  // invisible, in the stamp, but nobody of player 3 sees invisible units
  EXPECT_FALSE(perceives(w, q));
  w.entities[1].SeeInvisible = 2;
  EXPECT_TRUE(perceives(w, q));
}

TEST(Perception, AlliedSightAndOwnSide) {
  Entity a = simUnit(1, 10, 10, 2);
  a.ScanRange = 4;
  Entity b = simUnit(2, 12, 10, 3);
  World w = simWorld({a, b}, nullptr, 30, 30);
  EXPECT_FALSE(ownOrAllied(w, w.entities[0], w.entities[1]));
  w.relations.Set(2, 3, kRelationLocked);
  EXPECT_TRUE(ownOrAllied(w, w.entities[0], w.entities[1]));
  w.relations.Set(2, 3, kRelationLocked | kRelationHostile);
  EXPECT_FALSE(ownOrAllied(w, w.entities[0], w.entities[1]));
  w.relations.Set(2, 3, kRelationLocked);
  // An invisible ally in sight is perceived under rule 1, not under rule 0.
  w.attached.push_back(AttachedEffect{.Target = 2, .Spell = 15});
  EXPECT_TRUE(perceives(w, Perception{.rule = 1, .viewer = 0, .target = 1}));
  EXPECT_FALSE(perceives(w, Perception{.rule = 0, .viewer = 0, .target = 1}));
  w.entities[1].Owner = 0;
  EXPECT_FALSE(ownOrAllied(w, w.entities[0], w.entities[1]));
}

}  // namespace
}  // namespace vellmark::sim
