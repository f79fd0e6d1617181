#include "sim/presence.h"

#include <gtest/gtest.h>

#include "sim/motions.h"
#include "sim/traversal.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

World threeUnits() {
  return testkit::simWorld(
      {testkit::simUnit(1, 4, 4), testkit::simUnit(2, 6, 6), testkit::simUnit(3, 9, 9)});
}

TEST(Presence, OffTheMapAndBack) {
  World w = threeUnits();
  ASSERT_TRUE(takeOffMap(w, 1));
  EXPECT_TRUE(w.entities[1].OffMap);
  EXPECT_EQ(ActorTraversal(w), (std::vector<EntityID>{1, 3}));
  const World off = w;
  EXPECT_FALSE(takeOffMap(w, 1));
  EXPECT_EQ(w.entities, off.entities);

  // The own cell is free: back on it at the first attempt, last in the traversal.
  ASSERT_TRUE(returnToMap(w, 1));
  EXPECT_FALSE(w.entities[1].OffMap);
  EXPECT_EQ(Cell(w.entities[1].X, w.entities[1].Y), (Cell{6, 6}));
  EXPECT_EQ(ActorTraversal(w), (std::vector<EntityID>{1, 3, 2}));
  EXPECT_FALSE(returnToMap(w, 1));

  // In identity order again the traversal is the implicit one.
  World v = threeUnits();
  ASSERT_TRUE(takeOffMap(v, 2));
  ASSERT_TRUE(returnToMap(v, 2));
  EXPECT_FALSE(v.actorTraversal.has_value());
}

TEST(Presence, ReturnSearchesAroundATakenCell) {
  World w = threeUnits();
  ASSERT_TRUE(takeOffMap(w, 1));
  w.entities[0].X = 6;  // another unit now stands on the cell
  w.entities[0].Y = 6;
  w.rng.set(random::ModeOriginal, 3);
  ASSERT_TRUE(returnToMap(w, 1));
  const Cell got{w.entities[1].X, w.entities[1].Y};
  EXPECT_NE(got, (Cell{6, 6}));
  // Random attempts reach one cell left or up and two right or down.
  EXPECT_GE(got.X, 5);
  EXPECT_LE(got.X, 8);
  EXPECT_GE(got.Y, 5);
  EXPECT_LE(got.Y, 8);
  // The two attempts at the cell itself take no draws in the game's own mode; the first random
  // attempt around it does.
  EXPECT_NE(w.rng.state, 3u);
}

TEST(Presence, PlacementRefusedWhereTheFootprintCannotStand) {
  World w = threeUnits();
  ASSERT_TRUE(takeOffMap(w, 1));
  w.grid[5 * 16 + 5] = 0x01;
  EXPECT_FALSE(placeAt(w, 1, 5, 5));   // blocked terrain
  EXPECT_FALSE(placeAt(w, 1, 9, 9));   // another unit
  EXPECT_FALSE(placeAt(w, 1, -1, 0));  // off the map
  EXPECT_TRUE(w.entities[1].OffMap);
  EXPECT_TRUE(placeAt(w, 1, 0, 0));
  EXPECT_EQ(Cell(w.entities[1].X, w.entities[1].Y), (Cell{0, 0}));
}

TEST(Presence, SlotTablesFollowUnitsOffTheMap) {
  // Cell slots are given up only under a slot table: records holding nothing but slot keys, and
  // no game-form motion. Elsewhere the records are passed over.
  SavedActorCell slots_only{.Cell = 0x0404};
  slots_only.Ground = {.Key = 7, .Entity = 1, .Bound = true};
  slots_only.Payload[4] = 7;
  SavedActorCell with_cost = slots_only;
  with_cost.Cell = 0x0505;
  with_cost.Ground = {};
  with_cost.Payload = {};
  with_cost.Payload[0] = 8;
  // Unit 2's slot keeps the table in force while unit 1 is away.
  SavedActorCell second{.Cell = 0x0606};
  second.Ground = {.Key = 9, .Entity = 2, .Bound = true};
  second.Payload[4] = 9;
  struct Case {
    const char* name;
    std::vector<SavedActorCell> records;
    bool motion;
    bool kept;
  };
  const Case cases[] = {
      {"no records", {}, false, false},
      {"slot keys only", {slots_only, second}, false, true},
      {"a record with more than slot keys", {slots_only, with_cost, second}, false, false},
      {"slot keys beside a game-form motion", {slots_only, second}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = threeUnits();
    w.cellRecords = c.records;
    if (c.motion) w.savedMotion = SavedActorMotionState{.Motions = {{.Entity = 3}}};
    EXPECT_EQ(cellSlotsKept(w), c.kept);
    EXPECT_TRUE(takeOffMap(w, 0));
    EXPECT_TRUE(w.entities[0].OffMap);
    const SavedActorCell* held = motionCell(w, 0x0404);
    EXPECT_EQ(held != nullptr && held->Ground.Bound, !c.kept && !c.records.empty());
    // Back on its cell, the unit takes its slot again under a slot table.
    EXPECT_TRUE(returnToMap(w, 0));
    held = motionCell(w, 0x0404);
    EXPECT_EQ(held != nullptr && held->Ground.Bound, !c.records.empty());
  }
}

}  // namespace
}  // namespace vellmark::sim
