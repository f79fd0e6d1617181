#include "sim/groupcontinue.h"

#include <gtest/gtest.h>

#include "sim/groupcommands.h"
#include "sim/grouppass.h"
#include "sim/relations.h"
#include "sim/world.h"
#include "testkit/simworld.h"

#include "sim/helpers_test.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

Entity member(EntityID id, std::int32_t x, std::int32_t y, std::uint32_t owner = 2) {
  Entity e = testkit::simUnit(id, x, y, owner);
  e.Speed = 30;
  e.RotationSpeed = 32;
  e.ScanRange = 4;
  return e;
}

// A world of the game whose units each have an order record of the state.
World orderWorld(std::vector<Entity> units, int game, std::uint32_t state) {
  World w = testkit::simWorld(std::move(units), game ? testkit::dialectScript(1) : nullptr, 32, 32);
  testkit::buildGroupTable(w);
  for (SavedActorOrder& o : w.savedGroups->Orders) {
    o.State = state;
    o.Authored = true;
  }
  return w;
}

std::uint16_t cellAt(const SavedActorOrder& o, std::size_t off) {
  return static_cast<std::uint16_t>(o.Raw[off] | o.Raw[off + 1] << 8);
}

void putCell(SavedActorOrder& o, std::size_t off, std::uint16_t c) {
  o.Raw[off] = static_cast<std::uint8_t>(c);
  o.Raw[off + 1] = static_cast<std::uint8_t>(c >> 8);
}

TEST(OrderContinuations, MoveWalksThenAcquiresOnArrival) {
  for (int game : {0, 1}) {
    SCOPED_TRACE(game);
    World w = orderWorld({member(1, 4, 4)}, game, 1);
    SavedActorOrder& o = *savedOrder(w, 1);
    putCell(o, raw::kDestination, packCell(9, 6));
    ASSERT_EQ(messageOf(savedActorDispatch(w, 0)), "");
    EXPECT_TRUE(w.entities[0].HasTarget);
    EXPECT_EQ(w.entities[0].TargetX, 9);
    EXPECT_EQ(savedOrder(w, 1)->Raw[raw::kPhase], 1);
    // Standing on it: in the second game a step still in transit is not an arrival.
    w.entities[0].X = 9;
    w.entities[0].Y = 6;
    w.entities[0].Transit = 2;
    ASSERT_EQ(messageOf(savedActorDispatch(w, 0)), "");
    EXPECT_EQ(savedOrder(w, 1)->Raw[raw::kPhase], game ? 1 : 11);
    EXPECT_EQ(w.entities[0].HasTarget, game == 1);
    w.entities[0].Transit = 0;
    ASSERT_EQ(messageOf(savedActorDispatch(w, 0)), "");
    EXPECT_EQ(savedOrder(w, 1)->Raw[raw::kPhase], 11);
    EXPECT_FALSE(w.entities[0].HasTarget);
    // A destination off the map does nothing.
    putCell(*savedOrder(w, 1), raw::kDestination, packCell(40, 6));
    ASSERT_EQ(messageOf(savedActorDispatch(w, 0)), "");
    EXPECT_FALSE(w.entities[0].HasTarget);
  }
}

TEST(OrderContinuations, GuardPostZeroIsUnsetAndTheGuardWalksHome) {
  World w = orderWorld({member(1, 6, 5)}, 0, 11);
  SavedActorOrder& o = *savedOrder(w, 1);
  putCell(o, raw::kPost, 0);
  ASSERT_EQ(messageOf(savedActorDispatch(w, 0)), "");
  // Its own cell became its post; standing there with nobody about it acquires and idles.
  EXPECT_EQ(cellAt(*savedOrder(w, 1), raw::kPost), packCell(6, 5));
  EXPECT_EQ(w.entities[0].PostX, 6);
  EXPECT_FALSE(w.entities[0].HasTarget);
  EXPECT_EQ(savedOrder(w, 1)->Raw[raw::kPhase], 11);
  // Away from its post it walks back.
  w.entities[0].X = 12;
  ASSERT_EQ(messageOf(savedActorDispatch(w, 0)), "");
  EXPECT_TRUE(w.entities[0].HasTarget);
  EXPECT_EQ(w.entities[0].TargetX, 6);
  EXPECT_EQ(cellAt(*savedOrder(w, 1), raw::kDestination), packCell(6, 5));
}

TEST(OrderContinuations, PatrolWalksItsRing) {
  World w = orderWorld({member(1, 4, 4)}, 0, 10);
  SavedActorOrder& o = *savedOrder(w, 1);
  o.Patrol = {packCell(4, 4), packCell(10, 4), packCell(10, 8)};
  putCell(o, raw::kCursor, packCell(4, 4));
  // On the cursor: the cursor moves on to the next ring cell and the unit walks there.
  ASSERT_EQ(messageOf(savedActorDispatch(w, 0)), "");
  EXPECT_EQ(cellAt(*savedOrder(w, 1), raw::kCursor), packCell(10, 4));
  EXPECT_EQ(w.entities[0].TargetX, 10);
  EXPECT_EQ(rawWord(*savedOrder(w, 1), raw::kReanchor), 1u);
  // On the last ring cell the cursor wraps to the first; the re-anchor moves the post along.
  w.entities[0].X = 10;
  w.entities[0].Y = 8;
  w.entities[0].HasTarget = false;
  putCell(*savedOrder(w, 1), raw::kCursor, packCell(10, 8));
  ASSERT_EQ(messageOf(savedActorDispatch(w, 0)), "");
  EXPECT_EQ(cellAt(*savedOrder(w, 1), raw::kCursor), packCell(4, 4));
  EXPECT_EQ(cellAt(*savedOrder(w, 1), raw::kPost), packCell(10, 8));
  // A ring of one cell keeps the cursor: the unit stands there.
  World one = orderWorld({member(1, 4, 4)}, 0, 10);
  savedOrder(one, 1)->Patrol = {packCell(4, 4)};
  putCell(*savedOrder(one, 1), raw::kCursor, packCell(4, 4));
  ASSERT_EQ(messageOf(savedActorDispatch(one, 0)), "");
  EXPECT_EQ(cellAt(*savedOrder(one, 1), raw::kCursor), packCell(4, 4));
  EXPECT_FALSE(one.entities[0].HasTarget);
  // A cursor not in its ring does nothing at all.
  World lost = orderWorld({member(1, 4, 4)}, 0, 10);
  savedOrder(lost, 1)->Patrol = {packCell(9, 9)};
  putCell(*savedOrder(lost, 1), raw::kCursor, packCell(4, 4));
  const SavedActorOrder before = *savedOrder(lost, 1);
  ASSERT_EQ(messageOf(savedActorDispatch(lost, 0)), "");
  EXPECT_EQ(*savedOrder(lost, 1), before);
  EXPECT_FALSE(lost.entities[0].HasTarget);
}

TEST(OrderContinuations, EscortsCloseInWhenFarAndOnlyEngineRetreatsContinue) {
  for (std::uint32_t state : {8u, 17u}) {
    SCOPED_TRACE(state);
    World w = orderWorld({member(1, 2, 2), member(2, 12, 2)}, 0, state);
    Entity& e = w.entities[0];
    e.ActorState = static_cast<std::uint8_t>(state);
    e.EscortTarget = 2;
    e.HasEscortTarget = true;
    e.EscortRange = 3;
    savedOrder(w, 1)->Raw[raw::kEscortRange] = 3;
    ASSERT_EQ(messageOf(savedActorDispatch(w, 0)), "");
    EXPECT_EQ(savedOrder(w, 1)->Raw[raw::kPhase], 4);
    EXPECT_EQ(savedOrder(w, 1)->Raw[raw::kReach], 3);
    EXPECT_TRUE(w.entities[0].HasTarget);
  }
  // A retreat record the engine did not make is left alone.
  World r = orderWorld({member(1, 2, 2)}, 0, 22);
  savedOrder(r, 1)->Authored = false;
  const World before = r;
  ASSERT_EQ(messageOf(savedActorDispatch(r, 0)), "");
  EXPECT_TRUE(r.entities == before.entities);
}

}  // namespace
}  // namespace vellmark::sim
