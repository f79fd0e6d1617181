#include "sim/groupactivity.h"

#include <gtest/gtest.h>

#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

// One computer group (owner 2, ids 10..) over `members` units, beside player 1's unit at (20, 20).
World activityWorld(ScriptDialect dialect, std::vector<Entity> members) {
  std::vector<Entity> units = {testkit::simUnit(1, 20, 20, 1)};
  units.insert(units.end(), members.begin(), members.end());
  World w = testkit::simWorld(units, dialect ? testkit::dialectScript(1) : nullptr, 256, 256);
  SavedGroup g;
  g.ID = 1;
  for (const Entity& e : members) g.Members.push_back({e.ID, true, 0});
  g.AI[ai::kActive] = 7;  // what an earlier pass left
  w.savedGroups = SavedGroupState{.Groups = {g}};
  return w;
}

std::uint8_t activeByte(const World& w) {
  return w.savedGroups->Groups[0].AI[ai::kActive];
}

void refresh(World& w) {
  if (w.game.groupActivity == 1) {
    refreshMaskedGroupActivity(w);
  } else {
    refreshSavedGroupActivity(w);
  }
}

TEST(GroupActivity, BlocksAroundThePlayers) {
  // Player 1's unit stands in block (2, 2); a unit at block offset (2, 2) sits in a corner block.
  struct Case {
    const char* name;
    ScriptDialect dialect;
    std::int32_t x, y;
    int hp;
    bool always;
    std::uint8_t want;
  };
  const Case cases[] = {
      {"first game, near", 0, 28, 20, 10, false, 1},
      {"first game, corner block", 0, 36, 36, 10, false, 0},
      {"first game, corner block, always active", 0, 36, 36, 10, true, 1},
      {"first game, far and hurt", 0, 100, 100, 5, false, 0},
      {"second game, corner block", 1, 36, 36, 10, false, 1},
      {"second game, far and hurt", 1, 100, 100, 5, false, 1},
      {"second game, far", 1, 100, 100, 10, false, 0},
      {"outside the 256-cell grid", 0, 300, 20, 10, false, 0},
  };
  for (const Case& c : cases) {
    Entity e = testkit::simUnit(10, c.x, c.y, 2);
    e.HP = c.hp;
    World w = activityWorld(c.dialect, {e});
    if (c.always) w.savedGroups->Groups[0].AI[ai::kAlwaysActive] = 1;
    refresh(w);
    EXPECT_EQ(activeByte(w), c.want) << c.name;
  }
}

TEST(GroupActivity, GroupsWithoutQualifyingMembersKeepTheirByte) {
  for (ScriptDialect dialect : {0, 1}) {
    // An authored group keeps its byte under both rules.
    World authored = activityWorld(dialect, {testkit::simUnit(10, 21, 20, 2)});
    authored.savedGroups->Groups[0].Authored = true;
    refresh(authored);
    EXPECT_EQ(activeByte(authored), 7) << int(dialect);
    // Members missing from the world, or unbound, are no members.
    World missing = activityWorld(dialect, {});
    missing.savedGroups->Groups[0].Members = {{44, true, 0}, {0, false, 3}};
    refresh(missing);
    EXPECT_EQ(activeByte(missing), 7) << int(dialect);
  }
  // The first game passes over dead, off-map and player-controlled members; the second counts
  // every member in the world.
  Entity dead = testkit::simUnit(10, 21, 20, 2);
  dead.HP = -20;
  Entity away = testkit::simUnit(11, 21, 21, 2);
  away.OffMap = true;
  World first = activityWorld(0, {dead, away});
  refresh(first);
  EXPECT_EQ(activeByte(first), 7);
  World second = activityWorld(1, {dead, away});
  refresh(second);
  EXPECT_EQ(activeByte(second), 0);
}

TEST(GroupActivity, FirstGameCountsInOneByte) {
  std::vector<Entity> members;
  for (EntityID id = 10; id < 10 + 300; ++id) {
    members.push_back(testkit::simUnit(id, 16 + static_cast<std::int32_t>(id % 8), 24, 2));
  }
  World w = activityWorld(0, members);
  refresh(w);
  EXPECT_EQ(activeByte(w), 300 % 256);
}

TEST(GroupActivity, SecondGameMaskTakesScriptEntriesAndPlayerOne) {
  World w = activityWorld(1, {testkit::simUnit(10, 100, 100, 2)});
  w.entities[0].HP = -20;  // no living player-1 unit: no hot blocks
  w.kes2->Groups = {{3, 9, true}, {1, 5, false}, {4, 2, false}};
  const auto mask = kes2ActivityMask(w);
  ASSERT_TRUE(mask);
  EXPECT_EQ(*mask, (ActivityMask{{3, 9}, {1, 5}}));
  refresh(w);
  EXPECT_EQ(activeByte(w), 0);
  w.kes2->Groups.push_back({2, 0, true});
  refresh(w);
  EXPECT_EQ(activeByte(w), 1);
  // The first game builds no mask.
  EXPECT_FALSE(kes2ActivityMask(activityWorld(0, {})));
}

}  // namespace
}  // namespace vellmark::sim
