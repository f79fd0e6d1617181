#include "sim/groupcommands.h"

#include <gtest/gtest.h>

#include "sim/groupmarch.h"
#include "sim/grouppass.h"
#include "sim/groupwords.h"
#include "sim/scripts.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/simworld.h"

#include "sim/helpers_test.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

Entity walker(EntityID id, std::int32_t x, std::int32_t y, std::uint32_t owner) {
  Entity e = testkit::simUnit(id, x, y, owner);
  e.Speed = 30;
  e.RotationSpeed = 32;
  e.ScanRange = 6;
  e.PostX = x;
  e.PostY = y;
  return e;
}

World groupWorld(std::vector<Entity> units, int game, std::int32_t side = 32) {
  World w =
      testkit::simWorld(std::move(units), game ? testkit::dialectScript(1) : nullptr, side, side);
  testkit::buildGroupTable(w);
  return w;
}

std::size_t rowOf(const World& w, EntityID id) {
  return static_cast<std::size_t>(indexOfEntity(w.entities, id));
}

const SavedGroup& groupHolding(const World& w, EntityID id) {
  return w.savedGroups->Groups[*savedGroupOf(w, id)];
}

Status steps(World& w, int n, const std::vector<Command>& first = {}) {
  for (int i = 0; i < n; ++i)
    VM_CHECK(stepWorld(w, i == 0 ? first : std::vector<Command>{}, nullptr, nullptr, nullptr));
  return {};
}

TEST(GroupCommands, AComputerUnitMovedByCommandArrivesAndStaysThere) {
  for (int game : {0, 1}) {
    SCOPED_TRACE(game);
    // Two guards of player 2 near a (friendly) unit of player 1, so that their group acts every
    // pass and keeps them at their posts; one of them is sent east.
    World w = groupWorld({walker(1, 5, 5, 2), walker(2, 6, 5, 2), walker(3, 12, 12, 1)}, game);
    ASSERT_EQ(groupHolding(w, 1).AI[ai::kOrder], game ? 18 : 1);
    ASSERT_EQ(messageOf(steps(w, 400, {{.Kind = kCommandMove, .Entity = 1, .X = 20, .Y = 9}})), "");
    const Entity& moved = w.entities[rowOf(w, 1)];
    EXPECT_EQ(moved.X, 20);
    EXPECT_EQ(moved.Y, 9);
    // It is in a command group of its own, whose order is the move, under a fresh selector.
    const SavedGroup& g = groupHolding(w, 1);
    EXPECT_EQ(g.AI[ai::kOrder], 4);
    EXPECT_EQ(g.AI[ai::kGoalX], 20);
    EXPECT_EQ(g.AI[ai::kGoalY], 9);
    EXPECT_EQ(moved.CommandGroup, g.Selector);
    EXPECT_EQ(g.Members.size(), 1u);
    EXPECT_TRUE(g.Authored);
    // Many passes later it still stands where it was sent, and so does the other at its post.
    ASSERT_EQ(messageOf(steps(w, 200)), "");
    EXPECT_EQ(w.entities[rowOf(w, 1)].X, 20);
    EXPECT_EQ(w.entities[rowOf(w, 1)].Y, 9);
    EXPECT_FALSE(w.entities[rowOf(w, 1)].HasTarget);
    EXPECT_EQ(w.entities[rowOf(w, 2)].X, 6);
    EXPECT_EQ(w.entities[rowOf(w, 2)].Y, 5);
  }
}

}  // namespace
}  // namespace vellmark::sim
