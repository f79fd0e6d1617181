#include "sim/pursuit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/attack.h"
#include "sim/byteform.h"
#include "sim/groups.h"
#include "sim/strikewindow.h"
#include "sim/helpers_test.h"
#include "sim/occupancy.h"
#include "sim/route.h"
#include "sim/sections_test.h"
#include "testkit/simworld.h"
#include "testkit/walk_world.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;
using simtest::Section;
using simtest::splitSection;
using testkit::simUnit;

Entity mover(EntityID id, std::int32_t x, std::int32_t y, std::uint32_t owner) {
  Entity e = simUnit(id, x, y, owner);
  e.Speed = 63;  // a straight step in 5 ticks
  e.RotationSpeed = 255;
  return e;
}

// Unit 1 of `owner` at (x, y) attacks unit 2 (player 3) at (vx, vy) on an open 16 x 16 map;
// `more` units join them.
World chase(std::int32_t x, std::int32_t y, std::int32_t vx, std::int32_t vy,
            std::uint32_t owner = 2, std::vector<Entity> more = {}) {
  std::vector<Entity> units = {mover(1, x, y, owner), mover(2, vx, vy, 3)};
  units.insert(units.end(), more.begin(), more.end());
  World w = testkit::simWorld(units);
  w.entities[0].AttackTarget = 2;
  w.entities[0].HasAttackTarget = true;
  return w;
}

void tickOnce(World& w) {
  const Status st = testkit::walkingTick(w);
  ASSERT_TRUE(st) << st.error().message();
}

bool closed(const World& w) {
  return strikeDistance(w.entities[0], w.entities[1]) <= w.entities[0].Reach;
}

TEST(Pursuit, ANewVictimIsPlannedForInTheSameTick) {
  World w = chase(2, 8, 12, 8);
  tickOnce(w);
  const PursuitSearch& p = w.entities[0].Pursuit;
  EXPECT_TRUE(p.Held);
  EXPECT_EQ(p.Victim, 2u);
  EXPECT_EQ(p.Count, 10);
  EXPECT_EQ(Cell(p.EndX, p.EndY), Cell(12, 8));
  EXPECT_EQ(Cell(p.AimX, p.AimY), Cell(12, 8));
  EXPECT_EQ(w.routes[0].back(), Cell(12, 8));
  EXPECT_EQ(Cell(w.entities[0].TargetX, w.entities[0].TargetY), Cell(12, 8));
  EXPECT_TRUE(w.entities[0].HasTarget);

  // Another victim: the record starts again and the route is planned toward it at once.
  World two = chase(2, 8, 12, 8, 2, {mover(3, 3, 14, 3)});
  tickOnce(two);
  two.entities[0].AttackTarget = 3;
  tickOnce(two);
  const PursuitSearch& q = two.entities[0].Pursuit;
  EXPECT_EQ(q.Victim, 3u);
  EXPECT_EQ(Cell(q.EndX, q.EndY), Cell(3, 14));
  EXPECT_EQ(two.routes[0].back(), Cell(3, 14));
  EXPECT_EQ(Cell(two.entities[0].TargetX, two.entities[0].TargetY), Cell(3, 14));
}

TEST(Pursuit, AMovingVictimIsFollowedAndReached) {
  World w = chase(2, 8, 12, 8);
  bool replanned = false;
  for (int t = 0; t < 400 && !closed(w); ++t) {
    // The victim walks away up the map a cell every 20 ticks.
    if (t % 20 == 19 && w.entities[1].Y > 1) --w.entities[1].Y;
    const Cell victim{w.entities[1].X, w.entities[1].Y};
    const Cell aim_before{w.entities[0].Pursuit.AimX, w.entities[0].Pursuit.AimY};
    tickOnce(w);
    const PursuitSearch& p = w.entities[0].Pursuit;
    if (Cell(p.AimX, p.AimY) != aim_before) {
      // Planned this tick: the route, its end and the walk goal all lead to where the victim is.
      replanned |= victim != Cell(12, 8);
      EXPECT_EQ(Cell(p.AimX, p.AimY), victim) << t;
      EXPECT_EQ(Cell(p.EndX, p.EndY), victim) << t;
      EXPECT_EQ(Cell(w.entities[0].TargetX, w.entities[0].TargetY), victim) << t;
    }
  }
  EXPECT_TRUE(replanned);
  EXPECT_TRUE(closed(w));
}

TEST(Pursuit, AShortRouteIsNotSearchedAgain) {
  World w = chase(8, 8, 11, 8);
  w.entities[0].Pursuit = {.Held = true,
                           .Victim = 2,
                           .Count = 3,
                           .Passes = 200,
                           .EndX = 10,
                           .EndY = 8,
                           .AimX = 11,
                           .AimY = 8};
  ScratchHandle s = tickRouteScratch(w);
  const std::uint64_t before = routeSearchCount();
  ASSERT_TRUE(pursue(w, *s, 0, 1, false));
  releaseRouteScratch(std::move(s));
  // Only the near search ran, toward the stored end.
  EXPECT_EQ(routeSearchCount(), before + 1);
  EXPECT_EQ(w.entities[0].Pursuit.Count, 1);
  EXPECT_EQ(Cell(w.entities[0].TargetX, w.entities[0].TargetY), Cell(10, 8));
}

TEST(Pursuit, StandingOnTheEndBesideAStillVictimEndsThePursuit) {
  World w = chase(10, 8, 13, 8);
  w.entities[0].Pursuit = {.Held = true,
                           .Victim = 2,
                           .Count = 1,
                           .Passes = 0,
                           .EndX = 10,
                           .EndY = 8,
                           .AimX = 13,
                           .AimY = 8};
  ScratchHandle s = tickRouteScratch(w);
  ASSERT_TRUE(pursue(w, *s, 0, 1, false));
  EXPECT_EQ(w.entities[0].Pursuit, PursuitSearch{});
  // The victim moved since the plan: a new plan leads on to it.
  w.entities[0].Pursuit = {.Held = true,
                           .Victim = 2,
                           .Count = 255,
                           .Passes = 5,
                           .EndX = 10,
                           .EndY = 8,
                           .AimX = 12,
                           .AimY = 8};
  ASSERT_TRUE(pursue(w, *s, 0, 1, false));
  EXPECT_TRUE(w.entities[0].Pursuit.Held);
  EXPECT_EQ(Cell(w.entities[0].Pursuit.EndX, w.entities[0].Pursuit.EndY), Cell(13, 8));
  EXPECT_EQ(Cell(w.entities[0].Pursuit.AimX, w.entities[0].Pursuit.AimY), Cell(13, 8));
  releaseRouteScratch(std::move(s));
}

// The pursuer at (2, 8) boxed in by eight units of its own side, the victim `far` or near.
World boxedIn(std::uint32_t owner, bool far) {
  std::vector<Entity> box;
  EntityID id = 3;
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      if (dx != 0 || dy != 0) box.push_back(mover(id++, 2 + dx, 8 + dy, owner));
    }
  }
  return far ? chase(2, 8, 13, 8, owner, box) : chase(2, 8, 6, 8, owner, box);
}

TEST(Pursuit, FailedNearSearches) {
  // Player 1's unit waits 16 failed searches, then asks whether the pursuit is refused and rests.
  World p1 = boxedIn(1, true);
  for (int t = 0; t < 15; ++t) tickOnce(p1);
  EXPECT_EQ(p1.entities[0].Stall, 15);
  EXPECT_TRUE(p1.entities[0].HasTarget);
  EXPECT_TRUE(p1.entities[0].Pursuit.Held);
  tickOnce(p1);
  EXPECT_EQ(p1.entities[0].Stall, 0);
  EXPECT_FALSE(p1.entities[0].HasTarget);

  // Other owners give up at once when the near goal was the route's end.
  World near = boxedIn(2, false);
  tickOnce(near);
  EXPECT_EQ(near.entities[0].Pursuit, PursuitSearch{});
  EXPECT_FALSE(near.entities[0].HasTarget);
  // ... and otherwise only count the pass.
  World far = boxedIn(2, true);
  tickOnce(far);
  EXPECT_TRUE(far.entities[0].Pursuit.Held);
  EXPECT_EQ(far.entities[0].Pursuit.Passes, 1);
  EXPECT_EQ(far.entities[0].Stall, 0);
  EXPECT_TRUE(far.entities[0].HasTarget);
}

TEST(Pursuit, CountedPassesWrapAndDropTheNearFirstCell) {
  World w = chase(2, 8, 12, 8);
  w.routes[0] = {{6, 8}, {7, 8}};
  w.entities[0].Pursuit.Passes = 255;
  countPursuitPass(w, 0, 2, 8);
  EXPECT_EQ(w.entities[0].Pursuit.Passes, 0);
  EXPECT_EQ(w.routes[0].size(), 2u) << "four cells away";
  countPursuitPass(w, 0, 3, 8);
  EXPECT_EQ(w.routes[0], (std::vector<Cell>{{7, 8}}));
}

TEST(Pursuit, TheAttackPartOfTheMovementPass) {
  // A cycle held only by the walk ends, and the unit walks on keeping its facing.
  World w = chase(2, 8, 12, 8);
  Entity& e = w.entities[0];
  e.AttackPhase = 5;
  e.TargetX = 4;
  e.TargetY = 8;
  e.HasTarget = true;
  ScratchHandle s = tickRouteScratch(w);
  bool walk_cycle = false;
  auto r = pursueAttack(w, *s, 0, walk_cycle);
  ASSERT_TRUE(r);
  EXPECT_FALSE(*r);
  EXPECT_TRUE(walk_cycle);
  EXPECT_FALSE(w.entities[0].HasAttackTarget);
  // A cycle in its charge holds the unit where it is.
  World c = chase(2, 8, 12, 8);
  c.entities[0].AttackPhase = 1;
  c.entities[0].AttackCountdown = 1;
  c.entities[0].TargetX = 4;
  c.entities[0].HasTarget = true;
  r = pursueAttack(c, *s, 0, walk_cycle);
  ASSERT_TRUE(r);
  EXPECT_TRUE(*r);
  EXPECT_TRUE(c.entities[0].HasAttackTarget);
  EXPECT_EQ(c.entities[0].TargetX, 4);
  // A row-admitted pending order leaves the unit to its order.
  World o = chase(2, 8, 12, 8);
  o.entities[0].PendingOrder = PendingOrder{.Kind = 2, .RowAdmitted = true, .X = 1, .Y = 1};
  r = pursueAttack(o, *s, 0, walk_cycle);
  ASSERT_TRUE(r);
  EXPECT_FALSE(*r);
  EXPECT_FALSE(o.entities[0].Pursuit.Held);
  releaseRouteScratch(std::move(s));
}

TEST(Pursuit, AMissedSearchStampsTheStrikeWindow) {
  // A second-game unit of a strike-window group (kind 18), its order in mode 5, whose search
  // settled at (sx, 8) short of (9, 8).
  struct Case {
    std::string name;
    int game;
    std::uint8_t mode, kind;
    std::int32_t sx;
    bool stamped;
  };
  const Case cases[] = {
      {"beyond its range", 1, 5, 18, 5, true},
      {"within its range", 1, 5, 18, 8, false},
      {"another mode", 1, 0, 18, 5, false},
      {"another group", 1, 5, 4, 5, false},
      {"the first game", 0, 5, 18, 5, false},
  };
  for (const Case& c : cases) {
    World w = testkit::simWorld({mover(1, 2, 8, 2)},
                                c.game == 1 ? testkit::dialectScript(1) : nullptr);
    w.tick = 50;
    SavedActorOrder o{.Entity = 1};
    o.Raw[raw::kPhase] = c.mode;
    SavedGroup g{.Members = {{.Entity = 1, .Bound = true}}};
    g.AI[ai::kOrder] = c.kind;
    w.savedGroups = SavedGroupState{.Groups = {g}, .Orders = {o}};
    ASSERT_TRUE(stampMissedApproach(w, 0, c.sx, 8, 9, 8)) << c.name;
    const SavedStrike& strike = savedOrder(w, 1)->Strike;
    EXPECT_EQ(strike.Stamped, c.stamped) << c.name;
    EXPECT_EQ(strike.Stamp, c.stamped ? 3 : 0) << c.name;
  }
}

TEST(PursuitSection, RoundTripsAndRefusesBadRecords) {
  auto pursuing = [] {
    World w = chase(2, 8, 12, 8, 2, {mover(3, 4, 4, 2)});
    w.entities[2].AttackTarget = 2;
    w.entities[2].HasAttackTarget = true;
    return w;
  };
  World w = pursuing();
  EXPECT_NE((*MarshalBinary(w))[0], 117) << "no pursuit held, no section";
  w.entities[0].Pursuit = {.Held = true,
                           .Victim = 2,
                           .Count = 0x0102,
                           .Passes = 7,
                           .EndX = 12,
                           .EndY = 8,
                           .AimX = 11,
                           .AimY = 9};
  w.entities[2].Pursuit = {.Held = true,
                           .Victim = 2,
                           .Count = 3,
                           .Passes = 0,
                           .EndX = 0,
                           .EndY = 15,
                           .AimX = 15,
                           .AimY = 0};
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  ASSERT_EQ((*form)[0], 117);
  const Section s = splitSection(*form, 117);
  const Bytes want = {2, 0,  0, 0,  // two records
                      1, 0,  0, 0, 2, 0,  0, 0, 2, 1, 7, 12, 0, 0,
                      0, 8,  0, 0, 0, 11, 0, 0, 0, 9, 0, 0,  0,  // unit 1
                      3, 0,  0, 0, 2, 0,  0, 0, 3, 0, 0, 0,  0, 0,
                      0, 15, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0,  0};  // unit 3
  EXPECT_EQ(s.payload, want);
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *form)) << messageOf(UnmarshalBinary(back, *form));
  EXPECT_EQ(back.entities, w.entities);

  const simtest::BadPayload bads[] = {
      {"count zero", [](Bytes& p) { p[0] = 0; }},
      {"count past the records", [](Bytes& p) { p[0] = 3; }},
      {"one record, short", [](Bytes& p) { p.resize(30), p[0] = 1; }},
      {"one byte short", [](Bytes& p) { p.pop_back(); }},
      {"names no unit", [](Bytes& p) { p[31] = 9; }},
      {"a unit with no unit target", [](Bytes& p) { p[31] = 2; }},
      {"end off the map", [](Bytes& p) { p[15] = 16; }},
      {"aim off the map", [](Bytes& p) { p[27] = p[28] = p[29] = p[30] = 0xFF; }},
      {"the same unit twice", [](Bytes& p) { p[31] = 1; }},
      {"out of order", [](Bytes& p) { std::swap(p[4], p[31]); }},
  };
  simtest::expectPayloadsRefused(s, 117, bads, "malformed pursuit search section", pursuing);

  // A held pursuit the reader would refuse is not written.
  w.entities[2].HasAttackTarget = false;
  w.entities[2].AttackTarget = 0;
  EXPECT_EQ(messageOf(MarshalBinary(w)),
            "sim: actor 3 holds a pursuit without a unit target or with a cell off the map");
}

}  // namespace
}  // namespace vellmark::sim
