#include "sim/walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/byteform.h"
#include "sim/claims.h"
#include "sim/occupancy.h"
#include "sim/route.h"
#include "sim/speedword.h"
#include "sim/steprate.h"
#include "sim/stride.h"
#include "sim/turn.h"
#include "testkit/walk_world.h"

namespace vellmark::sim {
namespace {

// A world drawn as text: '#' is closed to ground units, '.' open; cost 8 everywhere.
World walkWorld(const std::vector<std::string>& rows, std::uint8_t game = 0) {
  World w;
  w.game = newGameProfile(game);
  w.bounds = {static_cast<std::int32_t>(rows[0].size()), static_cast<std::int32_t>(rows.size())};
  for (const std::string& r : rows) {
    for (char c : r) w.grid.push_back(c == '#' ? 0x01 : 0x00);
  }
  w.cost.assign(w.grid.size(), 8);
  w.height.assign(w.grid.size(), 0);
  return w;
}

Entity walker(EntityID id, std::int32_t x, std::int32_t y) {
  Entity e;
  e.ID = id;
  e.X = x;
  e.Y = y;
  e.HP = 10;
  e.MaxHP = 10;
  e.Speed = 32;  // rate 32 on cost 8: 8 ticks a straight step
  e.RotationSpeed = 16;
  e.Owner = 1;
  return e;
}

void addUnit(World& w, Entity e) {
  w.entities.push_back(e);
  w.routes.emplace_back();
}

bool walkClosed(const World& w, std::int32_t x, std::int32_t y) {
  return w.grid[static_cast<std::size_t>(y * w.bounds.Width + x)] & 0x01;
}

// One tick of what the walking code needs: turns, then the movement pass.
void walkTick(World& w) {
  w.turnSteps.clear();
  w.turnStepScope = true;
  ScratchHandle s = tickRouteScratch(w);
  advanceTurns(w);
  ASSERT_TRUE(movementPass(w, *s));
  releaseRouteScratch(std::move(s));
  w.turnStepScope = false;
  ++w.tick;
}

TEST(Walk, AroundAWallToTheGoal) {
  for (std::uint8_t game : {0, 1}) {
    World w = walkWorld(
        {
            "................",
            "................",
            "........#.......",
            "........#.......",
            "........#.......",
            "........#.......",
            "........#.......",
            "........#.......",
            "........#.......",
            "................",
        },
        game);
    addUnit(w, walker(1, 3, 4));
    attachMoveOrder(w, 0, 12, 4, false);
    int ticks = 0;
    for (; ticks < 3000 && w.entities[0].HasTarget; ++ticks) {
      walkTick(w);
      const Entity& e = w.entities[0];
      ASSERT_FALSE(walkClosed(w, e.X, e.Y)) << "tick " << ticks;
      if (midStride(e)) {
        ASSERT_FALSE(walkClosed(w, e.Stride.ToX, e.Stride.ToY)) << "tick " << ticks;
      }
    }
    const Entity& e = w.entities[0];
    EXPECT_FALSE(e.HasTarget) << "game " << int{game};
    EXPECT_EQ(e.X, 12);
    EXPECT_EQ(e.Y, 4);
    EXPECT_TRUE(w.routes[0].empty());
    EXPECT_EQ(e.Transit, 0);
    EXPECT_FALSE(e.Stride.Present);
    // It had to pass the wall's open end, not the five cells through it.
    EXPECT_GT(ticks, 9 * 8);
  }
}

TEST(Walk, GoalAtTheStartRests) {
  World w = walkWorld({"....", "....", "...."});
  addUnit(w, walker(1, 1, 1));
  ScratchHandle s = tickRouteScratch(w);
  std::vector<Cell> route{{9, 9}};
  EXPECT_TRUE(canonicalRoute(w, *s, 0, true, -1, 1, 0, 1, 1, route));
  EXPECT_TRUE(route.empty());
  releaseRouteScratch(std::move(s));
  attachMoveOrder(w, 0, 1, 1, false);
  walkTick(w);
  EXPECT_FALSE(w.entities[0].HasTarget);
  EXPECT_EQ(w.entities[0].X, 1);
}

TEST(Walk, ClosedGoal) {
  World w = walkWorld({
      "..........",
      "......###.",
      "......###.",
      "......###.",
      "..........",
  });
  addUnit(w, walker(1, 1, 2));
  ScratchHandle s = tickRouteScratch(w);
  std::vector<Cell> route;
  // Without settling the search refuses a closed goal.
  EXPECT_FALSE(canonicalRoute(w, *s, 0, false, -1, 1, 0, 7, 2, route));
  // With settling it ends next to it and says it missed.
  ASSERT_TRUE(canonicalRoute(w, *s, 0, false, -1, 1, 1, 7, 2, route));
  EXPECT_TRUE(s->missed);
  EXPECT_EQ(route.back(), (Cell{5, 2}));
  EXPECT_EQ(s->sub, (Cell{5, 2}));
  releaseRouteScratch(std::move(s));
  // The walking unit's goal moves to where its long route ends, and it arrives there.
  attachMoveOrder(w, 0, 7, 2, false);
  walkTick(w);
  EXPECT_EQ(w.entities[0].TargetX, 5);
  EXPECT_EQ(w.entities[0].TargetY, 2);
  for (int i = 0; i < 500 && w.entities[0].HasTarget; ++i) walkTick(w);
  EXPECT_EQ(w.entities[0].X, 5);
  EXPECT_EQ(w.entities[0].Y, 2);
}

TEST(Walk, StallsThenRests) {
  World w = walkWorld({"............", "............", "............", "............"});
  addUnit(w, walker(1, 2, 1));
  // Boxed in by standing units of the same player, who do not make it wait.
  EntityID id = 2;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (dx != 0 || dy != 0) addUnit(w, walker(id++, 2 + dx, 1 + dy));
    }
  }
  attachMoveOrder(w, 0, 10, 1, false);
  for (int i = 0; i < 15; ++i) walkTick(w);
  EXPECT_TRUE(w.entities[0].HasTarget);
  EXPECT_EQ(w.entities[0].Stall, 15);
  walkTick(w);
  EXPECT_FALSE(w.entities[0].HasTarget);
  EXPECT_EQ(w.entities[0].Stall, 0);
  EXPECT_EQ(w.entities[0].X, 2);
}

TEST(Walk, StepRatesOfBothGames) {
  // Uphill by 3 on cost 1 cells: the first game floors the slope term, the second rounds up.
  for (auto [game, want] : {std::pair<std::uint8_t, int>{0, 30}, {1, 31}}) {
    World w = walkWorld({"....", "...."}, game);
    w.cost.assign(w.cost.size(), 1);
    w.height[1] = 3;
    Entity e = walker(1, 0, 0);
    e.Speed = 4;
    addUnit(w, e);
    auto r = StepRate(w, 1, 1, 0);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.adjacent);
    EXPECT_EQ(r.rate, want) << "game " << int{game};
    EXPECT_EQ(r.ticks, (want + 255) / want);
    auto diag = StepRate(w, 1, 1, 1);
    EXPECT_EQ(diag.ticks, stepTicks(diag.rate, true));
    EXPECT_FALSE(StepRate(w, 1, 0, 0).ok);  // its own cell
    auto far = StepRate(w, 1, 2, 0);
    EXPECT_TRUE(far.ok);
    EXPECT_FALSE(far.adjacent);
    EXPECT_FALSE(StepRate(w, 99, 1, 0).ok);
  }
}

TEST(Walk, StrideHoldsBothCellsUntilItEnds) {
  World w = walkWorld({"......", "......"});
  addUnit(w, walker(1, 1, 0));
  w.entities[0].Facing = 64;  // already facing east
  w.entities[0].DesiredFacing = 64;
  attachMoveOrder(w, 0, 2, 0, false);
  walkTick(w);  // the step: rate 32, 8 ticks
  const Entity& e = w.entities[0];
  ASSERT_TRUE(e.Stride.Present);
  EXPECT_EQ(e.TransitTotal, 8);
  EXPECT_EQ(e.Transit, 7);
  EXPECT_EQ(e.X, 1);
  // Another unit may stand on neither cell while the stride runs.
  addUnit(w, walker(2, 3, 1));
  ScratchHandle s = tickRouteScratch(w);
  EXPECT_FALSE(occupancyOpenFootprint(w, *s, 1, 1, 0));
  EXPECT_FALSE(occupancyOpenFootprint(w, *s, 1, 2, 0));
  EXPECT_TRUE(occupancyOpenFootprint(w, *s, 0, 2, 0));  // its own cells pass for it
  releaseRouteScratch(std::move(s));
  std::vector<int> xs;
  for (int i = 0; i < 7; ++i) {
    walkTick(w);
    xs.push_back(w.entities[0].X);
  }
  // The fine point leaves cell 1 after 4 sub-steps of 32 (128 + 128 = 256).
  EXPECT_EQ(xs, (std::vector<int>{1, 1, 2, 2, 2, 2, 2}));
  EXPECT_FALSE(w.entities[0].Stride.Present);
  EXPECT_TRUE(w.entities[0].HasTarget);
  walkTick(w);  // on the goal: it rests
  EXPECT_FALSE(w.entities[0].HasTarget);
  s = tickRouteScratch(w);
  EXPECT_TRUE(occupancyOpenFootprint(w, *s, 1, 1, 0));
  releaseRouteScratch(std::move(s));
}

TEST(Walk, AStrideEndKeepsTheCellReachedInTheBasisBlock) {
  World w = walkWorld({"......", "......"});
  Entity e = walker(1, 1, 0);
  e.Facing = e.DesiredFacing = 64;
  e.NativeBasis.BlockPresent = true;
  e.NativeBasis.BlockKnown = 0x3FF;
  e.NativeBasis.Block = {1, 0, 128, 128, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44};
  addUnit(w, e);
  attachMoveOrder(w, 0, 2, 0, false);
  const auto before = w.entities[0].NativeBasis.Block;
  for (int i = 0; i < 7; ++i) walkTick(w);
  ASSERT_TRUE(w.entities[0].Stride.Present);
  EXPECT_EQ(w.entities[0].NativeBasis.Block, before) << "not rewritten while the stride runs";
  walkTick(w);
  ASSERT_FALSE(w.entities[0].Stride.Present);
  EXPECT_EQ(w.entities[0].NativeBasis.Block,
            (std::array<std::uint8_t, 10>{2, 0, 128, 128, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44}));
}

TEST(Stride, FinePointsAndCommit) {
  Entity e = walker(1, 3, 5);
  retainStride(e, 3, 5, 4, 4, 46);  // north-east, axis step 32
  EXPECT_EQ(e.Stride.Direction, 1);
  EXPECT_EQ(e.Stride.StepX, 32);
  EXPECT_EQ(e.Stride.StepY, -32);
  const std::int64_t total = stepTicks(46, true);
  ASSERT_EQ(total, 8);
  std::vector<FinePoint> want = {{896, 1408},  {928, 1376},  {960, 1344},
                                 {992, 1312},  {1023, 1280}, {1055, 1248},
                                 {1087, 1216}, {1119, 1184}, {1152, 1152}};
  for (std::int64_t i = 0; i <= total; ++i) {
    EXPECT_EQ(finePoint(e.Stride, i, total), want[static_cast<std::size_t>(i)]) << i;
  }
  EXPECT_FALSE(committed(e.Stride, 4, total));
  EXPECT_TRUE(committed(e.Stride, 5, total));
}

TEST(Stride, Faults) {
  auto striding = [](std::uint8_t rate, std::int32_t tx, std::int32_t ty) {
    Entity e = walker(1, 3, 3);
    retainStride(e, 3, 3, tx, ty, rate);
    e.TransitTotal = static_cast<std::uint16_t>(stepTicks(rate, tx != 3 && ty != 3));
    e.Transit = static_cast<std::uint16_t>(e.TransitTotal - 1);
    return e;
  };
  EXPECT_FALSE(strideFault(striding(63, 4, 3)));
  EXPECT_FALSE(strideFault(striding(1, 4, 4)));  // steps (1, 1), 256 ticks
  EXPECT_EQ(striding(1, 4, 4).TransitTotal, 256);
  Entity fast = striding(63, 4, 3);
  fast.Stride.Rate = 64;
  EXPECT_EQ(strideFault(fast)->message(), "native stride rate 64 is outside the native rate law");
  Entity late = striding(32, 4, 3);
  late.Transit = 2;  // 6 of 8 sub-steps: the point has left cell 3
  EXPECT_EQ(strideFault(late)->message(), "native stride logical cell differs from actor position");
  late.X = 4;
  EXPECT_FALSE(strideFault(late));
  Entity residue = walker(1, 3, 3);
  residue.Stride.Rate = 5;
  EXPECT_EQ(strideFault(residue)->message(), "absent native stride carries state");
  Entity wrong_way = striding(32, 4, 3);
  wrong_way.Stride.Direction = 6;
  EXPECT_EQ(strideFault(wrong_way)->message(),
            "native stride direction differs from its endpoints");
}

TEST(Turn, FacingSequences) {
  struct Case {
    int rate, from, to;
    std::vector<int> facings;  // after the request, then after each advance
  } cases[] = {
      {4, 0, 32, {32}},
      {16, 0, 128, {16, 32, 48, 64, 80, 96, 112, 128}},
      {16, 0, 192, {240, 224, 208, 192}},
      {256, 0, 100, {100}},  // the low byte is 0: snaps
  };
  for (const auto& c : cases) {
    World w = walkWorld({"...."});
    Entity e = walker(1, 0, 0);
    e.RotationSpeed = c.rate;
    e.Facing = static_cast<std::uint8_t>(c.from);
    e.DesiredFacing = e.Facing;
    addUnit(w, e);
    ASSERT_TRUE(turnTo(w, 0, static_cast<std::uint8_t>(c.to)));
    std::vector<int> seen{w.entities[0].Facing};
    for (int i = 0; i < 20 && w.entities[0].TurnRemaining != 0; ++i) {
      advanceTurns(w);
      if (w.entities[0].TurnRemaining != 0) seen.push_back(w.entities[0].Facing);
      EXPECT_FALSE(turnFault(w.entities[0])) << "rate " << c.rate;
    }
    EXPECT_EQ(seen, c.facings) << "rate " << c.rate;
    EXPECT_EQ(w.entities[0].Facing, c.to);
    EXPECT_EQ(w.entities[0].TurnRemaining, 0);
  }
  // A unit already stepped this tick keeps its facing, but its turn is set.
  World w = walkWorld({"...."});
  Entity e = walker(1, 0, 0);
  e.RotationSpeed = 4;
  addUnit(w, e);
  w.turnStepScope = true;
  ASSERT_TRUE(turnTo(w, 0, 96));
  EXPECT_EQ(w.entities[0].Facing, 4);
  EXPECT_EQ(w.entities[0].TurnRemaining, 24);
  ASSERT_TRUE(turnTo(w, 0, 160));
  EXPECT_EQ(w.entities[0].Facing, 4);
  EXPECT_EQ(w.entities[0].DesiredFacing, 160);
  EXPECT_TRUE(w.entities[0].TurnState.Present);
  // Facing the way it already faces: false, nothing to end.
  World still = walkWorld({"...."});
  addUnit(still, walker(1, 0, 0));
  EXPECT_FALSE(turnTo(still, 0, 0));
  EXPECT_FALSE(still.entities[0].TurnState.Present);
}

TEST(Turn, ClearTurnAndDrawnFacing) {
  Entity e = walker(1, 0, 0);
  e.RotationSpeed = 16;
  ASSERT_TRUE(requestFacing(e, 128));
  clearTurn(e);
  EXPECT_TRUE(e.TurnState.Present);  // the living keep their drawing turn
  e.HP = -1;
  clearTurn(e);
  EXPECT_FALSE(e.TurnState.Present);
  Entity d = walker(1, 0, 0);
  d.TurnState.Present = true;
  d.TurnState.Drawn = 45;
  d.Facing = 200;
  EXPECT_EQ(DrawnFacing(d), 32);
}

TEST(Occupancy, FootprintsAndLayers) {
  World w = walkWorld({"....", "....", "...."});
  Entity big = walker(1, 2, 1);
  big.TokenSize = 2;
  addUnit(w, big);
  Entity small = walker(2, 0, 0);
  small.TokenSize = 0;  // counts as 1
  addUnit(w, small);
  Entity flyer = walker(3, 0, 2);
  flyer.Domain = 2;
  addUnit(w, flyer);
  ScratchHandle s = tickRouteScratch(w);
  // The big unit covers (2,1) (3,1) (2,2) (3,2), all inside; its own cells pass for it.
  EXPECT_TRUE(occupancyOpenFootprint(w, *s, 0, 2, 1));
  // Moved one column right, part of it would be outside: refused.
  EXPECT_FALSE(occupancyOpenFootprint(w, *s, 0, 3, 1));
  // The small ground unit may not enter the big one's cells, nor the flyer's? Ground and air
  // share cells.
  EXPECT_FALSE(occupancyOpenFootprint(w, *s, 1, 3, 2));
  EXPECT_TRUE(occupancyOpenFootprint(w, *s, 1, 0, 2));
  EXPECT_TRUE(occupancyOpenFootprint(w, *s, 2, 0, 0));  // the flyer over the ground unit
  // A dead unit holds nothing.
  w.entities[0].HP = -50;
  occupy(w, *s);
  EXPECT_TRUE(occupancyOpenFootprint(w, *s, 1, 3, 2));
  releaseRouteScratch(std::move(s));
}

TEST(SpeedWord, RetainedRawSpeeds) {
  Entity human = walker(1, 0, 0);
  human.Humanoid = true;
  human.Speed = 20;
  human.Capacity = 10;
  human.HumanMovement = HumanMovement{true, -3, 20, 0, 10};
  EXPECT_EQ(SpeedWord(human), -3);
  human.Load = 5;  // stale once the load changes
  EXPECT_EQ(SpeedWord(human), 20);
  human.Load = 0;
  human.HumanMovement.RawSpeed = 12;  // a positive raw word is never a native human's
  EXPECT_EQ(SpeedWord(human), 20);
  Entity beast = walker(2, 0, 0);
  beast.Speed = 20;
  beast.HumanMovement = HumanMovement{true, 12, 20, 0, 0};
  EXPECT_EQ(SpeedWord(beast), 12);
  // A native human whose word is 0 stops turning where it wants to face.
  Entity stuck = walker(3, 0, 0);
  stuck.Humanoid = true;
  stuck.Speed = 6;
  stuck.SpeedModifier = 6;
  stuck.Load = 0;
  stuck.Capacity = 10;
  stuck.TurnRemaining = 5;
  stuck.TurnTotal = 5;
  stuck.DesiredFacing = 64;
  deriveNativeHumanSpeed(stuck);
  EXPECT_EQ(stuck.RotationSpeed, 6);
  stuck.SpeedModifier = 6;
  stuck.Speed = 6;
  stuck.Load = 1000;
  stuck.Capacity = 1;
  stuck.SpeedModifier = -6;  // base 12 - 1000 -> 6, word 0
  deriveNativeHumanSpeed(stuck);
  EXPECT_EQ(stuck.RotationSpeed, 0);
  EXPECT_EQ(stuck.Facing, 64);
  EXPECT_EQ(stuck.TurnRemaining, 0);
  EXPECT_TRUE(stuck.HumanMovement.Present);
  Entity odd = walker(4, 0, 0);
  odd.SpeedModifier = 3;
  EXPECT_EQ(speedModifierFault(odd)->message(),
            "sim: speed modifier 3 on entity 4 (humanoid false, source class 0) that is not a "
            "native Humanoid");
}

TEST(Claims, WaitingBehindAnother) {
  struct Case {
    const char* name;
    bool blocker_walks, blocker_waited, blocker_transit, own_target, large, computer;
    bool waits;
  } cases[] = {
      {"behind a walker", true, false, false, false, false, false, true},
      {"behind a standing unit", false, false, false, false, false, false, false},
      {"blocker itself waiting", true, true, false, false, false, false, false},
      {"the blocked cell is the goal", true, false, false, true, false, false, false},
      {"blocker in transit", false, false, true, false, false, false, true},
      {"large units search again", true, false, false, false, true, false, false},
      {"computer units search again", true, false, false, false, false, true, false},
  };
  for (const auto& c : cases) {
    World w = walkWorld({"......", "......", "......"});
    Entity me = walker(1, 1, 1);
    if (c.large) me.TokenSize = 2;
    if (c.computer) me.Owner = 2;
    me.HasTarget = true;
    me.TargetX = c.own_target ? 2 : 4;
    me.TargetY = 1;
    addUnit(w, me);
    Entity blocker = walker(2, 2, 1);
    blocker.HasTarget = c.blocker_walks;
    blocker.Walk.Waited = c.blocker_waited;
    if (c.blocker_transit) {
      blocker.Transit = 3;
      blocker.TransitTotal = 8;
    }
    addUnit(w, blocker);
    w.routes[0] = {{2, 1}, {3, 1}, {4, 1}};
    ScratchHandle s = tickRouteScratch(w);
    EXPECT_EQ(waitsBehind(w, *s, 0), c.waits) << c.name;
    EXPECT_EQ(w.entities[0].Walk.Waited, c.waits) << c.name;
    releaseRouteScratch(std::move(s));
  }
  // A blocker in transit toward the very cell listed as the next step does not make it wait.
  World w = walkWorld({"......", "......"});
  addUnit(w, walker(1, 1, 1));
  Entity mover = walker(2, 2, 1);
  mover.Transit = 2;
  addUnit(w, mover);
  w.entities[0].Walk.Listed = true;
  w.entities[0].Walk.NextX = 2;
  w.entities[0].Walk.NextY = 1;
  EXPECT_EQ(blockedVerdict(w, 0, 2, 1), 0);
  w.entities[0].Walk.Listed = false;
  EXPECT_EQ(blockedVerdict(w, 0, 2, 1), 1);
}

TEST(Claims, ApproachCellPrefersNearestThenRowOrder) {
  World w = walkWorld({
      "..........",
      "..........",
      "....##....",
      "....##....",
      "..........",
  });
  addUnit(w, walker(1, 0, 2));
  ScratchHandle s = tickRouteScratch(w);
  // Around the block (4..5, 2..3) with range 1: the open cells nearest to (0,2) are in column
  // 3 (distance 3): (3,1), (3,2), (3,3), (3,4); row order makes (3,1) first.
  ASSERT_TRUE(approachCell(w, *s, 0, 4, 2, 1, nullptr));
  EXPECT_EQ(w.entities[0].TargetX, 3);
  EXPECT_EQ(w.entities[0].TargetY, 1);
  EXPECT_EQ(w.routes[0].back(), (Cell{3, 1}));
  // A filter that allows only the far side: all equally near, the first row wins.
  ASSERT_TRUE(approachCell(w, *s, 0, 4, 2, 2, [](std::int32_t x, std::int32_t) { return x == 6; }));
  EXPECT_EQ(w.entities[0].TargetX, 6);
  EXPECT_EQ(w.entities[0].TargetY, 0);
  // Nothing open passes the filter: no approach.
  EXPECT_FALSE(approachCell(w, *s, 0, 4, 2, 0, nullptr));
  releaseRouteScratch(std::move(s));
}

}  // namespace
}  // namespace vellmark::sim

namespace vellmark::sim {
namespace {

TEST(Walk, CorridorWorldIsDeterministic) {
  for (std::uint8_t game : {0, 1}) {
    const testkit::CorridorSpec spec{.side = 64, .units = 60, .game = game, .seed = 7};
    auto built = testkit::corridorWorld(spec);
    ASSERT_TRUE(built) << built.error().message();
    World a = *built;
    EXPECT_EQ(a.game.dialect, game);
    const double blocked = testkit::blockedPercent(a);
    EXPECT_GE(blocked, 20.0);
    EXPECT_LE(blocked, 30.0);
    World b = *built;
    const std::uint64_t searches_before = routeSearchCount();
    for (int i = 0; i < 300; ++i) {
      ASSERT_TRUE(testkit::walkingTick(a));
      ASSERT_TRUE(testkit::walkingTick(b));
    }
    EXPECT_GT(routeSearchCount(), searches_before);
    EXPECT_EQ(a.entities, b.entities) << "game " << int{game};
    EXPECT_EQ(a.routes, b.routes);
    EXPECT_EQ(Hash(a), Hash(b));
    EXPECT_NE(Hash(a), Hash(*built));
    // The units walked: most have left their start cell, and nobody stands on a closed cell
    // or shares a cell with another ground unit.
    const World& start = *built;
    int moved = 0;
    std::vector<int> seen(static_cast<std::size_t>(spec.side * spec.side), 0);
    for (std::size_t i = 0; i < a.entities.size(); ++i) {
      const Entity& e = a.entities[i];
      moved += e.X != start.entities[i].X || e.Y != start.entities[i].Y;
      const auto cell = static_cast<std::size_t>(e.Y * spec.side + e.X);
      EXPECT_EQ(a.grid[cell] & 0x01, 0) << "unit " << e.ID;
      EXPECT_EQ(++seen[cell], 1) << "unit " << e.ID;
      EXPECT_FALSE(strideFault(e)) << "unit " << e.ID;
      EXPECT_FALSE(turnFault(e)) << "unit " << e.ID;
    }
    EXPECT_GT(moved, 50) << "game " << int{game};
  }
}

}  // namespace
}  // namespace vellmark::sim

namespace vellmark::sim {
namespace {

TEST(Walk, SingleCellSteps) {
  World w = walkWorld({"......", "......", "......"});
  Entity e = walker(1, 1, 1);
  e.Facing = 64;
  e.DesiredFacing = 64;
  e.RotationSpeed = 8;
  addUnit(w, e);
  addUnit(w, walker(2, 2, 2));
  w.turnStepScope = true;
  ScratchHandle s = tickRouteScratch(w);
  // South-east needs a turn first (64 to 96 completes in the request, but takes the tick).
  EXPECT_EQ(advanceStep(w, *s, 0, 2, 2, false), StepTurning);
  EXPECT_EQ(w.entities[0].Facing, 96);
  w.turnSteps.clear();
  // Facing it now, but the cell is held by the other unit: blocked, the goal stays.
  attachMoveOrder(w, 0, 4, 2, false);
  EXPECT_EQ(advanceStep(w, *s, 0, 2, 2, false), StepBlocked);
  EXPECT_TRUE(w.entities[0].HasTarget);
  EXPECT_EQ(w.entities[0].X, 1);
  // A unit that does not move by rate (speed 0) steps into the cell at once.
  w.entities[0].Speed = 0;
  w.entities[0].Facing = 64;
  w.entities[0].DesiredFacing = 64;
  EXPECT_EQ(advanceStep(w, *s, 0, 2, 1, false), StepTaken);
  EXPECT_EQ(w.entities[0].X, 2);
  EXPECT_EQ(w.entities[0].Transit, 0);
  EXPECT_FALSE(w.entities[0].Stride.Present);
  // The counts followed it: its old cell is free for the other unit, the new one is not.
  EXPECT_TRUE(occupancyOpenFootprint(w, *s, 1, 1, 1));
  EXPECT_FALSE(occupancyOpenFootprint(w, *s, 1, 2, 1));
  releaseRouteScratch(std::move(s));
}

TEST(Walk, RouteSubGoalsAndRefresh) {
  data::PathFinding path;
  std::vector<Cell> route;
  for (int i = 1; i <= 10; ++i) route.push_back({i, 0});
  struct Case {
    std::size_t len;
    std::int32_t x;
    std::int64_t index;
    bool at_end;
  } cases[] = {
      {0, 0, -1, true},    // empty
      {5, 0, 4, true},     // at most StaticIsntNeeded cells: the end
      {10, 0, 3, false},   // near its first cell: the fourth
      {10, -3, 0, false},  // first cell 4 away, more than DynamicByStaticLookup: the first
  };
  for (const auto& c : cases) {
    std::vector<Cell> r(route.begin(), route.begin() + static_cast<std::ptrdiff_t>(c.len));
    const RouteGoal g = routeEndGoal(path, c.x, 0, r);
    EXPECT_EQ(g.index, c.index) << c.len << " from " << c.x;
    EXPECT_EQ(g.at_end, c.at_end) << c.len << " from " << c.x;
  }
  // The sub-goal needs the route to end on the goal, its first cells open, and to be near.
  World w = walkWorld({"............", "............"});
  addUnit(w, walker(1, 0, 0));
  w.entities[0].HasTarget = true;
  w.entities[0].TargetX = 10;
  w.entities[0].TargetY = 0;
  w.routes[0] = route;
  ScratchHandle s = tickRouteScratch(w);
  ASSERT_TRUE(subGoal(w, *s, 0).has_value());
  EXPECT_EQ(*subGoal(w, *s, 0), (Cell{4, 0}));
  w.grid[2] = 0x01;  // the route's second cell closes
  EXPECT_FALSE(subGoal(w, *s, 0).has_value());
  w.grid[2] = 0;
  w.entities[0].TargetX = 11;  // the route no longer ends on the goal
  EXPECT_FALSE(subGoal(w, *s, 0).has_value());
  releaseRouteScratch(std::move(s));
}

}  // namespace
}  // namespace vellmark::sim
