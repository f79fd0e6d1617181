#include "sim/patrols.h"

#include <gtest/gtest.h>

#include <functional>

#include "sim/combat.h"
#include "sim/world.h"
#include "testkit/simworld.h"
#include "testkit/walk_world.h"

#include "sim/helpers_test.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

std::uint16_t rawCell(const SavedActorOrder& o, std::size_t at) {
  return static_cast<std::uint16_t>(o.Raw[at] | o.Raw[at + 1] << 8);
}

Entity patroller(EntityID id, std::int32_t x, std::int32_t y) {
  Entity e = testkit::simUnit(id, x, y, 2);
  e.ActorState = 10;
  e.ScanRange = 6;
  e.Speed = 30;
  e.RotationSpeed = 32;
  e.PatrolHeadX = 10;
  e.PatrolHeadY = 10;
  e.PatrolTailX = 16;
  e.PatrolTailY = 10;
  return e;
}

// The patrolling units' saved group (kind `kind`) and their authored patrol orders.
void patrolTable(World& w, std::uint8_t kind = 0) {
  SavedGroupState t;
  SavedGroup g;
  g.ID = 1;
  g.AI[ai::kOrder] = kind;
  for (const Entity& e : w.entities) {
    if (e.ActorState != 10) continue;
    g.Members.push_back({.Entity = e.ID, .Bound = true});
    t.Orders.push_back({.Entity = e.ID, .State = 10, .Authored = true});
  }
  t.Groups.push_back(g);
  w.savedGroups = std::move(t);
}

World patrolWorld(std::vector<Entity> units, int game = 0) {
  World w = testkit::simWorld(std::move(units), game ? testkit::dialectScript(1) : nullptr, 32, 32);
  w.relations.cells.assign(kRelationBytes, 0);
  w.relations.Set(2, 1, kRelationHostile);
  w.relations.Set(1, 2, kRelationHostile);
  patrolTable(w);
  return w;
}

TEST(Patrol, OnItsHeadItTurnsForTheTailAndGuardsTheHead) {
  World w = patrolWorld({patroller(1, 10, 10)});
  ASSERT_EQ(messageOf(actorPass(w)), "");
  const Entity& e = w.entities[0];
  EXPECT_EQ(e.PatrolLeg, 1);
  EXPECT_TRUE(e.HasTarget);
  EXPECT_EQ(e.TargetX, 16);
  EXPECT_EQ(e.TargetY, 10);
  EXPECT_EQ(e.PostX, 10);
  const SavedActorOrder& o = *savedOrder(w, 1);
  EXPECT_EQ(o.Patrol, (std::vector<std::uint16_t>{packCell(10, 10), packCell(16, 10)}));
  EXPECT_EQ(rawCell(o, raw::kPost), packCell(10, 10));
  EXPECT_EQ(rawCell(o, raw::kCursor), packCell(16, 10));
  EXPECT_EQ(o.Raw[raw::kReanchor], 1);
  EXPECT_EQ(o.Raw[raw::kPhase], 1);  // walking to its destination
  EXPECT_EQ(rawCell(o, raw::kDestination), packCell(16, 10));
}

TEST(Patrol, AnInterruptedPatrolKeepsItsPostAndFights) {
  // Walking for its head it meets a hostile: its post stays where it was set, its order says
  // it attacks and is interrupted.
  Entity p = patroller(1, 13, 10);
  p.PostX = 14;
  p.PostY = 10;
  p.HasAttackTarget = true;
  p.AttackTarget = 2;
  World w = patrolWorld({p, testkit::simUnit(2, 12, 11, 1)});
  ASSERT_EQ(messageOf(actorPass(w)), "");
  const Entity& e = w.entities[0];
  EXPECT_TRUE(e.HasAttackTarget);
  EXPECT_EQ(e.PostX, 14);
  EXPECT_EQ(e.PatrolLeg, 0);
  const SavedActorOrder& o = *savedOrder(w, 1);
  EXPECT_EQ(o.Raw[raw::kReanchor], 0);
  EXPECT_EQ(o.Raw[raw::kPhase], 5);
  EXPECT_EQ(rawCell(o, raw::kPost), packCell(14, 10));
}

TEST(Patrol, WhoTheActorPassArms) {
  struct Case {
    const char* name;
    std::function<void(World&)> edit;
  };
  const Case cases[] = {
      {"order not authored", [](World& w) { w.savedGroups->Orders[0].Authored = false; }},
      {"order in the guard state", [](World& w) { w.savedGroups->Orders[0].State = 11; }},
      {"group arms its own patrols",
       [](World& w) { w.savedGroups->Groups[0].AI[ai::kOrder] = 17; }},
      {"group of another kind", [](World& w) { w.savedGroups->Groups[0].AI[ai::kOrder] = 1; }},
      {"not a bound member", [](World& w) { w.savedGroups->Groups[0].Members[0].Bound = false; }},
      {"dying", [](World& w) { w.entities[0].HP = -2; }},
  };
  for (const Case& c : cases) {
    World w = patrolWorld({patroller(1, 10, 10)});
    c.edit(w);
    ASSERT_EQ(messageOf(actorPass(w)), "") << c.name;
    EXPECT_FALSE(w.entities[0].HasTarget) << c.name;
    EXPECT_EQ(w.entities[0].PatrolLeg, 0) << c.name;
  }
  EXPECT_TRUE(nativePatrol(patrolWorld({patroller(1, 10, 10)}), 0));

  // Second game: a patrol outside a command group runs only while its (owner, group) is
  // active, which a hurt member makes it.
  for (bool hurt : {false, true}) {
    Entity p = patroller(1, 10, 10);
    if (hurt) p.HP = 5;
    World w = patrolWorld({p}, 1);
    ASSERT_EQ(messageOf(actorPass(w)), "");
    EXPECT_EQ(w.entities[0].HasTarget, hurt) << hurt;
  }
}

TEST(Patrol, WalksBetweenItsEnds) {
  // Armed every 16 ticks and walking in between, the patrol leaves its head for its tail, turns
  // there, comes back to its head and sets out again.
  World w = patrolWorld({patroller(1, 10, 10)});
  std::vector<std::int32_t> ends;
  for (int tick = 0; tick < 2400 && ends.size() < 4; ++tick) {
    if (w.tick % 16 == 6) {
      ASSERT_EQ(messageOf(actorPass(w)), "") << tick;
    }
    ASSERT_TRUE(testkit::walkingTick(w)) << tick;
    const Entity& e = w.entities[0];
    if ((e.X == 16 || e.X == 10) && e.Y == 10 && (ends.empty() || ends.back() != e.X)) {
      ends.push_back(e.X);
    }
  }
  EXPECT_EQ(ends, (std::vector<std::int32_t>{10, 16, 10, 16}));
}

TEST(PatrolOrder, BuildsTheGameFormOrder) {
  Entity p = patroller(4, 12, 10);
  p.PostX = 12;
  p.PostY = 10;
  p.TargetX = 16;
  p.TargetY = 10;
  p.HasTarget = true;
  p.PatrolLeg = 1;
  std::array<std::uint8_t, 144> raw{};
  raw[100] = 7;
  auto [o, ok] = PatrolOrder(p, raw);
  ASSERT_TRUE(ok);
  EXPECT_EQ(o.Entity, 4u);
  EXPECT_EQ(o.State, 10u);
  EXPECT_FALSE(o.Authored);
  EXPECT_EQ(o.Raw[100], 7);
  EXPECT_EQ(rawCell(o, raw::kDestination), packCell(16, 10));
  EXPECT_EQ(o.Raw[raw::kPhase], 1);
  EXPECT_EQ(o.Raw[raw::kReanchor], 1);

  Entity dead = p;
  dead.HP = -20;
  EXPECT_FALSE(PatrolOrder(dead, raw).second);
  Entity guard = p;
  guard.ActorState = 11;
  EXPECT_FALSE(PatrolOrder(guard, raw).second);
}

TEST(PatrolOrder, UnstatedAndConstructedOrdersOfPatrols) {
  World w = patrolWorld({patroller(1, 10, 10), testkit::simUnit(2, 3, 3, 2)});
  SavedActorOrder stated{.Entity = 1, .State = 11};
  stated.Raw[50] = 9;
  auto got = unstatedPatrolOrder(w, std::vector{stated}, 0);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_TRUE(got->second);
  EXPECT_TRUE(got->first.Authored);
  EXPECT_EQ(got->first.State, 10u);
  EXPECT_EQ(got->first.Raw[50], 9);

  // Without a stated order the table's construction gives the authored patrol order.
  auto built = unstatedPatrolOrder(w, {}, 0);
  ASSERT_TRUE(built) << built.error().message();
  EXPECT_TRUE(built->first.Authored);
  EXPECT_EQ(built->first.State, 10u);
  EXPECT_EQ(built->first.Patrol.size(), 2u);
  auto guard = unstatedPatrolOrder(w, {}, 1);
  ASSERT_TRUE(guard);
  EXPECT_FALSE(guard->second);
}

}  // namespace
}  // namespace vellmark::sim
