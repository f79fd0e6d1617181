#include "sim/engagement.h"

#include <gtest/gtest.h>

#include "sim/grouppass.h"
#include "sim/groupwords.h"
#include "sim/world.h"
#include "testkit/simworld.h"

#include "sim/helpers_test.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

void hostile(World& w, std::uint32_t a, std::uint32_t b) {
  if (w.relations.cells.empty()) w.relations.cells.assign(2500, 0);
  w.relations.Set(a, b, kRelationHostile);
  w.relations.Set(b, a, kRelationHostile);
}

Entity fighter(EntityID id, std::int32_t x, std::int32_t y, std::uint32_t owner) {
  Entity e = testkit::simUnit(id, x, y, owner);
  e.HP = e.MaxHP = 30;
  e.ScanRange = 8;
  e.DamageBase = 2;
  e.ToHit = 300;
  e.RotationSpeed = 16;
  return e;
}

// Player 1's unit at (4, 8) and two guards of player 2 at (9, 8) and (10, 9), hostile to each
// other, with the table the world would construct.
World skirmish(ScriptDialect dialect) {
  World w = testkit::simWorld({fighter(1, 4, 8, 1), fighter(2, 9, 8, 2), fighter(3, 10, 9, 2)},
                              dialect ? testkit::dialectScript(1) : nullptr, 32, 32);
  hostile(w, 1, 2);
  auto t = constructedGroups(w, false);
  EXPECT_TRUE(t) << t.error().message();
  w.savedGroups = *t;
  return w;
}

// One engagement pass, as the tick runs it at tick 16n + 6.
Status engage(World& w) {
  w.tick = 16 * (w.tick / 16 + 1) + 6;
  return engagementPassTraced(w, nullptr, nullptr);
}

TEST(EngagementPass, GuardsEngageAnEnemyTheySee) {
  for (ScriptDialect dialect : {0, 1}) {
    World w = skirmish(dialect);
    ASSERT_EQ(messageOf(engage(w)), "") << int(dialect);
    const SavedGroupState& t = *w.savedGroups;
    ASSERT_EQ(t.Groups.size(), 2u);
    // The guards saw player 1's unit inside their notice circle and went for it.
    for (std::size_t row : {1u, 2u}) {
      const Entity& e = w.entities[row];
      EXPECT_TRUE(e.HasAttackTarget) << int(dialect) << " " << e.ID;
      EXPECT_EQ(e.AttackTarget, 1u) << int(dialect);
      EXPECT_EQ(savedOrder(w, e.ID)->Raw[raw::kPhase], 5) << int(dialect);
    }
    // The guard geometry follows the members; the activity byte counted both.
    EXPECT_EQ(t.Groups[1].AI[ai::kCentreX], 9);
    EXPECT_EQ(t.Groups[1].AI[ai::kActive], dialect ? 1 : 2);
    // Player 1's stand-ground group only strikes from where it stands: nothing adjacent yet.
    EXPECT_FALSE(w.entities[0].HasAttackTarget) << int(dialect);
    EXPECT_EQ(savedOrder(w, 1)->Raw[raw::kPhase], 0) << int(dialect);
  }
}

TEST(EngagementPass, OutOfSightOrOutOfCircleTheGuardsReturnToTheirPosts) {
  World w = skirmish(0);
  w.entities[0].X = 28;  // far beyond the guards' circle and sight
  w.entities[1].PostX = 0;
  w.entities[1].PostY = 0;
  ASSERT_EQ(messageOf(engage(w)), "");
  EXPECT_FALSE(w.entities[1].HasAttackTarget);
  // An unset post (cell 0) takes the unit's own cell.
  const SavedActorOrder* o = savedOrder(w, 2);
  EXPECT_EQ(o->Raw[raw::kPost], 9);
  EXPECT_EQ(o->Raw[raw::kPost + 1], 8);
  EXPECT_EQ(o->Raw[raw::kPhase], 11);
  EXPECT_EQ(w.entities[1].PostX, 9);
}

TEST(EngagementPass, InactiveEmptyAndHeldGroups) {
  // Inactive groups do not run; in safe mode every group runs.
  World w = skirmish(0);
  w.entities[0].X = 28;
  w.entities[0].Y = 28;
  ASSERT_EQ(messageOf(engage(w)), "");
  EXPECT_EQ(w.savedGroups->Groups[1].AI[ai::kActive], 0);
  w.entities[0].X = 11;
  w.entities[0].Y = 8;
  w.safeMode = true;
  w.savedGroups->Groups[1].Members.clear();  // an empty group is set to acquire
  ASSERT_EQ(messageOf(engage(w)), "");
  EXPECT_EQ(w.savedGroups->Groups[1].AI[ai::kOrder], 255);

  // A swarm group whose destination is off the map is held.
  World swarm = skirmish(0);
  auto& g = swarm.savedGroups->Groups[1];
  g.AI[ai::kOrder] = 2;
  g.AI[ai::kGoalX] = 40;
  ASSERT_EQ(messageOf(engage(swarm)), "");
  EXPECT_FALSE(swarm.entities[1].HasAttackTarget);
  EXPECT_FALSE(swarm.entities[1].HasTarget);

  // One unbound member stops the whole group.
  World unbound = skirmish(0);
  unbound.savedGroups->Groups[1].Members.push_back({0, false, 9});
  ASSERT_EQ(messageOf(engage(unbound)), "");
  EXPECT_FALSE(unbound.entities[1].HasAttackTarget);
}

TEST(EngagementJoin, DrawsIdleMembersIntoStartedFights) {
  World w = skirmish(0);
  // Player 1's unit has started a blow on guard 2; guard 3 idles next to it.
  w.entities[0].X = 8;
  w.entities[0].HasAttackTarget = true;
  w.entities[0].AttackTarget = 2;
  w.entities[0].AttackPhase = 1;
  const std::size_t members[] = {1, 2};
  auto foes = engagedFoes(w, 2, members);
  ASSERT_TRUE(foes);
  EXPECT_EQ(*foes, (Rows{0}));
  w.entities[0].AttackPhase = 0;  // not started and not closed: no foe
  w.entities[0].X = 4;
  foes = engagedFoes(w, 2, members);
  ASSERT_TRUE(foes);
  EXPECT_TRUE(foes->empty());
  // A hostile unit next to a member's notice cell is engaged; a friendly one is not. The cell
  // is the order record's, not the unit's own.
  w.entities[2].attackNotice.Cell = packCell(4, 4);
  savedOrder(w, 3)->Raw[raw::kNoticeCell] = 5;
  savedOrder(w, 3)->Raw[raw::kNoticeCell + 1] = 8;
  foes = engagedFoes(w, 2, members);
  ASSERT_TRUE(foes);
  EXPECT_EQ(*foes, (Rows{0}));
  foes = engagedFoes(w, 3, members);
  ASSERT_TRUE(foes);
  EXPECT_TRUE(foes->empty());

  // Owners 0 and 1 are never drawn in.
  ASSERT_TRUE(joinEngagedGroup(w, 1, 5, 0, 0, 0, members, {}, {}));
  EXPECT_FALSE(w.entities[1].HasAttackTarget);
  // A guard joins only inside its circle; a swarm joins anywhere its members see.
  ASSERT_TRUE(joinEngagedGroup(w, 2, 1, 10, 8, 3, members, {}, {}));
  EXPECT_FALSE(w.entities[1].HasAttackTarget);
  std::vector<std::size_t> after;
  ASSERT_TRUE(joinEngagedGroup(
      w, 2, 5, 10, 8, 3, members, [](std::size_t r) { return r == 2; },
      [&](std::size_t r) { after.push_back(r); }));
  EXPECT_TRUE(w.entities[1].HasAttackTarget);
  EXPECT_FALSE(w.entities[2].HasAttackTarget);  // withheld
  EXPECT_EQ(after, (std::vector<std::size_t>{1}));
}

TEST(EngagementJoin, WhoIsFreeToJoin) {
  World w = skirmish(0);
  struct Case {
    const char* name;
    std::function<void(World&)> mutate;
    bool joins;
  };
  const Case cases[] = {
      {"idle", [](World&) {}, true},
      {"walking back to its post",
       [](World& w) {
         Entity& e = w.entities[1];
         e.PostX = 3, e.PostY = 3, e.TargetX = 3, e.TargetY = 3, e.HasTarget = true;
       },
       true},
      {"walking elsewhere",
       [](World& w) {
         Entity& e = w.entities[1];
         e.TargetX = 3, e.TargetY = 4, e.HasTarget = true;
       },
       false},
      {"already fighting", [](World& w) { w.entities[1].HasAttackTarget = true; }, false},
      {"drew an engage cast", [](World& w) { w.engageDrew = {2}; }, false},
      {"off the map", [](World& w) { w.entities[1].OffMap = true; }, false},
      {"dying", [](World& w) { w.entities[1].HP = -3; }, false},
  };
  for (const Case& c : cases) {
    World copy = w;
    c.mutate(copy);
    EXPECT_EQ(joinsFight(copy, 1), c.joins) << c.name;
  }
}

TEST(EngagementJoin, CandidatesPreferStandingUnits) {
  World w = skirmish(0);
  w.entities.push_back(fighter(4, 8, 10, 1));
  w.routes.resize(4);
  w.carried.resize(4);
  w.equipment.resize(4);
  const std::size_t members[] = {1, 2};
  EXPECT_EQ(groupCandidates(w, 2, 0, members, 0), (Rows{0, 3}));
  w.entities[0].HP = -3;  // downed
  EXPECT_EQ(groupCandidates(w, 2, 0, members, 0), (Rows{3}));
  w.entities[3].HP = -5;
  EXPECT_EQ(groupCandidates(w, 2, 0, members, 0), (Rows{0, 3}));
  w.entities[3].HP = -10;  // past the cutoff
  EXPECT_EQ(groupCandidates(w, 2, 0, members, 0), (Rows{0}));
  // Engaged foes join a downed candidate list only as far as they are engaged.
  auto merged = withEngagedFoes(w, 2, members, 5, Rows{0});
  ASSERT_TRUE(merged);
  EXPECT_EQ(*merged, (Rows{0}));
  EXPECT_EQ(clipToNotice(Rows{0, 1, 2}, w.entities, 9, 8, 1), (Rows{1, 2}));
  EXPECT_EQ(groupLivingMembers(w, 2, 0), (Rows{1, 2}));
}

}  // namespace
}  // namespace vellmark::sim
