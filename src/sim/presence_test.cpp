#include "sim/presence.h"

#include <gtest/gtest.h>

#include "sim/groups.h"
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

// The game's record of a placed unit keeps its cell and the centre fine position in the block
// bytes it knows; unknown bytes and an absent block stay as they were.
TEST(Presence, PlacementWritesTheKnownBlockBytes) {
  struct Case {
    const char* name;
    bool present;
    std::uint16_t known;
    std::array<std::uint8_t, 4> want;
  };
  const Case cases[] = {
      {"all four known", true, 0x3FF, {12, 5, 0x80, 0x80}},
      {"cell only", true, 0x003, {12, 5, 7, 7}},
      {"fine y only", true, 0x008, {7, 7, 7, 0x80}},
      {"none known", true, 0, {7, 7, 7, 7}},
      {"block absent", false, 0, {7, 7, 7, 7}},
  };
  for (const Case& c : cases) {
    World w = threeUnits();
    NativeActorBasis& b = w.entities[0].NativeBasis;
    b.BlockPresent = c.present;
    b.BlockKnown = c.known;
    b.Block.fill(7);
    ASSERT_TRUE(placeAt(w, 0, 12, 5)) << c.name;
    const auto& got = w.entities[0].NativeBasis.Block;
    EXPECT_EQ((std::array<std::uint8_t, 4>{got[0], got[1], got[2], got[3]}), c.want) << c.name;
    EXPECT_EQ(got[4], 7) << c.name << ": positions past 3 are never rewritten";
  }
  World w = threeUnits();
  w.entities[0].NativeBasis.BlockPresent = true;
  w.entities[0].NativeBasis.BlockKnown = 0xF;
  const NativeActorBasis before = w.entities[0].NativeBasis;
  EXPECT_FALSE(placeAt(w, 0, 6, 6)) << "a taken cell";
  EXPECT_EQ(w.entities[0].NativeBasis, before) << "a refused placement writes nothing";
}

TEST(Presence, GroupMembersOfAScriptGroup) {
  World w = threeUnits();
  SavedGroupState table;
  SavedGroup g;
  g.ID = 1;
  g.Selector = 5;
  g.Members = {{.Entity = 3, .Bound = true}, {.Entity = 1, .Bound = true}};
  table.Groups.push_back(g);
  w.savedGroups = table;
  EXPECT_EQ(groupMembers(w, 5), (std::vector<std::int64_t>{2, 0})) << "in member order";
  EXPECT_TRUE(groupMembers(w, 6).empty()) << "no group with the selector";
  for (const SavedGroupMember& stray :
       {SavedGroupMember{.Entity = 99, .Bound = true}, SavedGroupMember{.Archive = 4}}) {
    World v = w;
    v.savedGroups->Groups[0].Members.push_back(stray);
    EXPECT_TRUE(groupMembers(v, 5).empty()) << "a group that does not resolve";
  }
}

}  // namespace
}  // namespace vellmark::sim
