#include "sim/groupcommands.h"

#include <gtest/gtest.h>

#include "sim/groupmarch.h"
#include "sim/grouppass.h"
#include "sim/groupwords.h"
#include "sim/relations.h"
#include "sim/script.h"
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

// A table of three groups under a registry of players 11 (slot 1) and 12 (slot 2): group 1 in
// player 11's container holds unit 1, group 2 in player 12's holds units 2 and 3, group 3 holds
// unit 4 and has no container.
World containerWorld() {
  World w = groupWorld(
      {walker(1, 3, 3, 1), walker(2, 8, 8, 2), walker(3, 9, 8, 2), walker(4, 12, 3, 2)}, 0);
  SavedGroupState& t = *w.savedGroups;
  t.Groups.clear();
  auto group = [](std::uint32_t id, std::uint32_t container, std::uint32_t selector,
                  std::vector<EntityID> members) {
    SavedGroup g;
    g.ID = id;
    g.ContainerID = container;
    g.Selector = selector;
    for (EntityID m : members) g.Members.push_back({.Entity = m, .Bound = true});
    return g;
  };
  t.Groups = {group(1, 11, 1, {1}), group(2, 12, 2, {2, 3}), group(3, 0, 3, {4})};
  t.Players = {{.ID = 11, .Slot = 1}, {.ID = 12, .Slot = 2}};
  t.PlayersPresent = true;
  t.HighWater = 3;
  return w;
}

std::vector<std::uint32_t> groupIDs(const World& w) {
  std::vector<std::uint32_t> ids;
  for (const SavedGroup& g : w.savedGroups->Groups) ids.push_back(g.ID);
  return ids;
}

TEST(GroupCommands, NewCommandGroupsTakeTheirContainerAndPlace) {
  {
    // Units of one owner whose groups sit in that owner's container: the new group joins the
    // container, after its other groups and before the groups without one.
    World w = containerWorld();
    const std::size_t rows[] = {1, 2};
    ASSERT_EQ(messageOf(commandSavedGroup(w, rows, 4, 20, 9)), "");
    EXPECT_EQ(groupIDs(w), (std::vector<std::uint32_t>{1, 2, 4, 3}));
    const SavedGroup& g = w.savedGroups->Groups[2];
    EXPECT_EQ(g.ContainerID, 12u);
    EXPECT_EQ(g.Selector, 4u);  // the lowest selector no group uses
    EXPECT_EQ(g.Owner, (SavedGroupReference{.Class = 1, .Owner = 2}));
    EXPECT_EQ(w.entities[1].CommandGroup, 4u);
    // The units left their old group, which stays in the table, empty.
    EXPECT_TRUE(w.savedGroups->Groups[1].Members.empty());
    // Their order records were reset to guard at their cells, bound for the goal.
    const SavedActorOrder& o = *savedOrder(w, 2);
    EXPECT_EQ(o.State, 11u);
    EXPECT_EQ(o.Raw[raw::kPost], 8);
    EXPECT_EQ(o.Raw[raw::kDestination], 20);
    EXPECT_EQ(o.Raw[raw::kDestination + 1], 9);
    // The next command of player 2 into the same container deletes the emptied group first,
    // and the new group still takes the next identity.
    const std::size_t again[] = {1};
    ASSERT_EQ(messageOf(commandSavedGroup(w, again, 4, 2, 2)), "");
    EXPECT_EQ(groupIDs(w), (std::vector<std::uint32_t>{1, 4, 5, 3}));
    EXPECT_EQ(w.savedGroups->HighWater, 5u);
  }
  {
    // Units of two owners: no container, appended at the end.
    World w = containerWorld();
    const std::size_t rows[] = {0, 1};
    ASSERT_EQ(messageOf(commandSavedGroup(w, rows, 4, 20, 9)), "");
    EXPECT_EQ(groupIDs(w), (std::vector<std::uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(w.savedGroups->Groups[3].ContainerID, 0u);
  }
  {
    // A unit outside any container is not at home: the owner's one player record holds it.
    World w = containerWorld();
    const std::size_t rows[] = {3};
    ASSERT_EQ(messageOf(commandSavedGroup(w, rows, 3, 0, 0)), "");
    EXPECT_EQ(groupIDs(w), (std::vector<std::uint32_t>{1, 2, 4, 3}));
    EXPECT_EQ(w.entities[3].ActorState, 12);  // a stand-ground group stands its members
  }
  {
    // Ownerless units make no group: they guard with no command group.
    World w = containerWorld();
    w.entities[3].Owner = 0;
    w.entities[3].CommandGroup = 7;
    w.entities[3].ActorState = 10;
    const std::size_t rows[] = {3};
    ASSERT_EQ(messageOf(commandSavedGroup(w, rows, 4, 5, 5)), "");
    EXPECT_EQ(groupIDs(w), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(w.entities[3].CommandGroup, 0u);
    EXPECT_EQ(w.entities[3].ActorState, 11);
  }
}

TEST(GroupCommands, AGuardCommandTakesItsRadiusFromTheCentroidNotice) {
  for (int game : {0, 1}) {
    World w = groupWorld({walker(1, 4, 4, 2), walker(2, 8, 4, 2)}, game);
    const std::size_t rows[] = {0, 1};
    ASSERT_EQ(messageOf(commandSavedGroup(w, rows, 1, 6, 4)), "");
    const SavedGroup& g = groupHolding(w, 1);
    // Centroid (6, 4): farthest member 2 cells off, scan range 6, so a notice of 8.
    EXPECT_EQ(g.AI[ai::kOrder], 1) << game;  // stored as given, in either game
    EXPECT_EQ(g.AI[ai::kNotice], 8);
    EXPECT_EQ(g.AI[ai::kRadius], 8);
    EXPECT_EQ(g.AI[ai::kActive], 1);
  }
}

TEST(GroupSelectors, TheLatestPlayersGroupWinsAndUnboundMembersRefuse) {
  World w = containerWorld();
  // Selector 2 on a group of player 11 after one of player 12: player 12 comes later in the
  // registry, so its group is resolved although it stands earlier in the table.
  w.savedGroups->Groups[0].Selector = 2;
  auto r = resolveSavedGroups(w, 2);
  ASSERT_TRUE(r) << r.error().message();
  ASSERT_TRUE(r->has_value());
  EXPECT_EQ(w.savedGroups->Groups[**r].ID, 2u);
  // Without a registry the later group in the table wins.
  w.savedGroups->PlayersPresent = false;
  w.savedGroups->Groups[2].Selector = 2;
  r = resolveSavedGroups(w, 2);
  ASSERT_TRUE(r && r->has_value());
  EXPECT_EQ(w.savedGroups->Groups[**r].ID, 3u);
  // No group with the selector: none, without error.
  r = resolveSavedGroups(w, 9);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->has_value());
  // A member the world does not hold.
  w.savedGroups->Groups[2].Members.push_back({.Entity = 99, .Bound = true});
  r = resolveSavedGroups(w, 2);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "sim: saved Group selector 2 has unmaterialized members");
  // The script sees it as a group it cannot count, and an order to it does nothing.
  auto sg = resolveScriptGroup(w, 2);
  ASSERT_TRUE(sg);
  EXPECT_TRUE(sg->unbound);
  const World before = w;
  ASSERT_EQ(messageOf(cmdGroupOrder(w, {.Op = 6, .Args = {4, 1, 1}, .Group = 2, .HasGroup = true})),
            "");
  EXPECT_TRUE(w.savedGroups == before.savedGroups);
  EXPECT_TRUE(w.entities == before.entities);
}

TEST(GroupSelectors, ATriggerReadingAnUnresolvableGroupIsBlocked) {
  ScriptCheck count{.Op = 1, .Register = 5, .Group = 3, .HasGroup = true};
  ScriptTrigger t = emptyTrigger();
  t.Pairs[0] = {.Left = 5, .Right = 6, .Cmp = 0, .Used = true};
  auto script = NewScript({count}, {}, {t});
  ASSERT_TRUE(script) << script.error().message();
  World w = containerWorld();
  w.script = *script;
  auto blocked = savedTriggerBlocked(w, t);
  ASSERT_TRUE(blocked);
  EXPECT_FALSE(*blocked);
  w.savedGroups->Groups[2].Members.push_back({.Archive = 4});  // unbound
  blocked = savedTriggerBlocked(w, t);
  ASSERT_TRUE(blocked);
  EXPECT_TRUE(*blocked);
}

TEST(GroupCommands, ScriptGroupOrders) {
  struct Case {
    const char* name;
    std::array<std::int32_t, 10> args;
    std::uint8_t order;  // the group's order afterwards
    std::int32_t x, y;   // where the members are sent; -1: nowhere
  };
  const Case cases[] = {
      // Move with a column left of the map and a row below it: column 0, the last row.
      {"move clamped", {4, -5, 40}, 4, 0, 31},
      {"swarm", {5, 20, 9}, 5, 20, 9},
      // A crowd swarm only sets the group's words; the pass sends the members.
      {"crowd swarm", {2, 20, 9}, 2, -1, -1},
      {"unknown kind", {18, 20, 9}, 1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = groupWorld({walker(1, 4, 4, 2), walker(2, 5, 4, 2)}, 0);
    const std::uint32_t selector = groupHolding(w, 1).Selector;
    ASSERT_EQ(
        messageOf(cmdGroupOrder(w, {.Op = 6, .Args = c.args, .Group = selector, .HasGroup = true})),
        "");
    const SavedGroup& g = groupHolding(w, 1);
    EXPECT_EQ(g.AI[ai::kOrder], c.order);
    for (const Entity& e : w.entities) {
      EXPECT_EQ(e.HasTarget, c.x >= 0) << e.ID;
      if (c.x < 0) continue;
      EXPECT_EQ(e.TargetX, c.x);
      EXPECT_EQ(e.TargetY, c.y);
      EXPECT_EQ(savedOrder(w, e.ID)->Raw[raw::kPhase], 1);
    }
  }
}

TEST(GroupCommands, ScriptGuardAndPatrolOrders) {
  World w = groupWorld({walker(1, 4, 4, 2), walker(2, 10, 4, 2)}, 0);
  const std::uint32_t selector = groupHolding(w, 1).Selector;
  // Guard with a radius floor of 12: the members' cells become their posts.
  w.entities[0].X = 6;
  ASSERT_EQ(
      messageOf(cmdGroupOrder(w, {.Op = 6, .Args = {1, 12}, .Group = selector, .HasGroup = true})),
      "");
  const SavedGroup& g = groupHolding(w, 1);
  EXPECT_EQ(g.AI[ai::kOrder], 1);
  EXPECT_EQ(g.AI[ai::kRadius], 12);
  EXPECT_EQ(g.AI[ai::kCentreX], 8);
  EXPECT_EQ(w.entities[0].PostX, 6);
  EXPECT_EQ(savedOrder(w, 1)->Raw[raw::kPost], 6);
  // Patrol: each member between its cell and the given one.
  ASSERT_EQ(messageOf(cmdGroupOrder(
                w, {.Op = 6, .Args = {14, 9, 12}, .Group = selector, .HasGroup = true})),
            "");
  EXPECT_EQ(groupHolding(w, 1).AI[ai::kOrder], 0);
  for (const Entity& e : w.entities) {
    EXPECT_EQ(e.ActorState, 10);
    EXPECT_EQ(e.PatrolTailX, 9);
    EXPECT_EQ(e.PatrolTailY, 12);
    EXPECT_EQ(e.PatrolLeg, 1);
    const SavedActorOrder& o = *savedOrder(w, e.ID);
    EXPECT_EQ(o.State, 10u);
    EXPECT_EQ(o.Patrol, (std::vector<std::uint16_t>{packCell(e.X, e.Y), packCell(9, 12)}));
    EXPECT_EQ(rawWord(o, raw::kReanchor), 0u);
  }
}

TEST(GroupCommands, ScriptAttackAndEscortOrders) {
  World w = groupWorld({walker(1, 4, 4, 2), walker(2, 5, 4, 2), walker(3, 6, 6, 1)}, 0);
  w.relations.Set(2, 1, kRelationHostile);
  w.relations.Set(1, 2, kRelationHostile);
  const std::uint32_t selector = groupHolding(w, 1).Selector;
  ASSERT_EQ(messageOf(cmdGroupOrder(w, {.Op = 6,
                                        .Args = {10},
                                        .Unit = 3,
                                        .Group = selector,
                                        .HasUnit = true,
                                        .HasGroup = true})),
            "");
  for (std::size_t row : {0u, 1u}) {
    const Entity& e = w.entities[row];
    EXPECT_TRUE(e.HasAttackTarget) << e.ID;
    EXPECT_EQ(e.AttackTarget, 3u);
    EXPECT_EQ(e.ActorState, 3);
    EXPECT_EQ(savedOrder(w, e.ID)->State, 3u);
    EXPECT_EQ(savedOrder(w, e.ID)->Raw[raw::kReach], 1);
  }
  // Follow (kind 15) with range 0: range 3; the escorted unit itself holds its place.
  ASSERT_EQ(messageOf(cmdGroupOrder(w, {.Op = 6,
                                        .Args = {15, 0},
                                        .Unit = 2,
                                        .Group = selector,
                                        .HasUnit = true,
                                        .HasGroup = true})),
            "");
  EXPECT_EQ(w.entities[0].ActorState, 17);
  EXPECT_EQ(w.entities[0].EscortTarget, 2u);
  EXPECT_EQ(w.entities[0].EscortRange, 3);
  EXPECT_EQ(savedOrder(w, 1)->Raw[raw::kEscortRange], 3);
  EXPECT_EQ(w.entities[1].ActorState, 12);
  EXPECT_FALSE(w.entities[1].HasEscortTarget);
}

TEST(GroupCommands, OrderRecordsMadeOnFirstNeedTakeTheNotice) {
  World w = groupWorld({walker(1, 4, 4, 2)}, 0);
  w.savedGroups->Orders.clear();
  w.entities[0].attackNotice = {.Cell = packCell(7, 9), .Scans = 4};
  auto o = ensureSavedOrder(w, 0);
  ASSERT_TRUE(o && *o);
  EXPECT_EQ((*o)->Raw[raw::kNoticeCell], 7);
  EXPECT_EQ((*o)->Raw[raw::kNoticeCell + 1], 9);
  EXPECT_EQ((*o)->Raw[raw::kNoticeScans], 4);
  EXPECT_EQ(w.entities[0].attackNotice, AttackNotice{});
  w.entities[0].attackNotice = {.Cell = 1, .Scans = 1};
  o = ensureSavedOrder(w, 0);
  EXPECT_EQ(w.savedGroups->Orders.size(), 1u);
  EXPECT_EQ((*o)->Raw[raw::kNoticeScans], 4);
  EXPECT_EQ(w.entities[0].attackNotice.Scans, 1);
}

TEST(FormationMarch, SpreadsTheDestinationOverAGatheredGroup) {
  struct Case {
    const char* name;
    std::uint8_t mode;
    std::int32_t spread;  // how far apart the two units stand
    std::int32_t x0, x1;  // goals of the two units
    std::uint8_t speed;   // their group speed
  };
  const Case cases[] = {
      {"no formation", 0, 1, 16, 16, 0},
      {"formation", 1, 4, 14, 18, 30},
      {"gathered", 2, 2, 15, 17, 30},
      {"spread out", 2, 6, 16, 16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w =
        groupWorld({walker(1, 10 - c.spread / 2, 8, 2), walker(2, 10 + c.spread / 2, 8, 2)}, 0);
    w.formations[2] = c.mode;
    const std::vector<Command> move{{.Kind = 3, .Entity = 1, .X = 16, .Y = 8, .Group = 1},
                                    {.Kind = 3, .Entity = 2, .X = 16, .Y = 8, .Group = 1}};
    ASSERT_EQ(messageOf(stepWorld(w, move, nullptr, nullptr, nullptr)), "");
    EXPECT_EQ(w.entities[0].TargetX, c.x0);
    EXPECT_EQ(w.entities[1].TargetX, c.x1);
    EXPECT_EQ(w.entities[0].GroupSpeed, c.speed);
    EXPECT_EQ(groupHolding(w, 1).AI[ai::kSpeed], c.speed);
    EXPECT_EQ(groupHolding(w, 1).AI[ai::kOrder], 4);
  }
}

TEST(FormationMarch, OffsetsWrapAsSignedBytesAndGoalsStayOnTheMap) {
  World w = groupWorld({walker(1, 0, 8, 2), walker(2, 200, 8, 2), walker(3, 200, 9, 2)}, 0, 256);
  w.formations[2] = 1;
  const std::size_t rows[] = {0, 1, 2};
  // Centroid column 133: the first unit is 133 west (wrapping to 123 east), the others 67 east.
  ASSERT_EQ(messageOf(issueGroupDestination(w, rows, 100, 250)), "");
  EXPECT_EQ(w.entities[0].TargetX, 223);
  EXPECT_EQ(w.entities[1].TargetX, 167);
  EXPECT_EQ(w.entities[1].TargetY, 250);
  EXPECT_EQ(w.entities[2].TargetY, 251);
  // With game-form formations, a group whose owner has none gets no destinations; the order
  // records are still written.
  World f = groupWorld({walker(1, 4, 8, 2)}, 0);
  f.savedGroups->FormationsPresent = true;
  f.savedGroups->Groups[0].OwnerID = 5;
  const std::size_t one[] = {0};
  ASSERT_EQ(messageOf(issueGroupDestination(f, one, 9, 9)), "");
  EXPECT_FALSE(f.entities[0].HasTarget);
  EXPECT_EQ(rawWord(*savedOrder(f, 1), raw::kClaim), 0u);
  f.savedGroups->Formations.push_back({.PlayerID = 5, .Mode = 0});
  ASSERT_EQ(messageOf(issueGroupDestination(f, one, 9, 9)), "");
  EXPECT_EQ(f.entities[0].TargetX, 9);
  EXPECT_EQ(savedOrder(f, 1)->Raw[raw::kDestination], 9);
}

TEST(GroupCommands, AnAttackOrderTakesAUnitOutOfAMovingGroup) {
  // A unit of player 1 moved by command sits in a group of order 4; attacking takes it into a
  // new group that follows its members' own orders. A guard attacking keeps its group.
  for (int game : {0, 1}) {
    SCOPED_TRACE(game);
    World w = groupWorld({walker(1, 4, 4, 1), walker(2, 4, 6, 1), walker(3, 6, 5, 2)}, game);
    w.relations.Set(1, 2, kRelationHostile);
    w.relations.Set(2, 1, kRelationHostile);
    w.entities[1].ActorState = 11;
    ASSERT_EQ(messageOf(stepWorld(w, {{.Kind = kCommandMove, .Entity = 1, .X = 5, .Y = 4}}, nullptr,
                                  nullptr, nullptr)),
              "");
    ASSERT_EQ(groupHolding(w, 1).AI[ai::kOrder], 4);
    const std::uint32_t guard_group = groupHolding(w, 2).ID;
    ASSERT_EQ(
        messageOf(stepWorld(w, {{.Kind = 4, .Entity = 1, .X = 3}, {.Kind = 4, .Entity = 2, .X = 3}},
                            nullptr, nullptr, nullptr)),
        "");
    EXPECT_EQ(groupHolding(w, 1).AI[ai::kOrder], 0);
    EXPECT_EQ(groupHolding(w, 2).ID, guard_group);
    for (EntityID id : {1u, 2u}) {
      EXPECT_EQ(w.entities[rowOf(w, id)].ActorState, 3);
      EXPECT_EQ(savedOrder(w, id)->State, 3u);
      EXPECT_EQ(savedOrder(w, id)->Raw[raw::kReach], 1);
    }
  }
}

}  // namespace
}  // namespace vellmark::sim
