#include "sim/attackpass.h"

#include <gtest/gtest.h>

#include <optional>

#include "sim/groups.h"
#include "sim/helpers_test.h"
#include "sim/orders.h"
#include "sim/retreat.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;
using testkit::simUnit;
using testkit::simWorld;

// Unit 1 of player 1 with a game-form order whose progress byte is `progress`.
World withOrder(std::uint8_t progress) {
  World w = simWorld({simUnit(1, 4, 4, 1), simUnit(2, 5, 4, 2)});
  SavedGroupState t;
  SavedActorOrder o{.Entity = 1, .State = 11};
  o.Raw[9] = progress;
  t.Orders.push_back(o);
  w.savedGroups = t;
  return w;
}

TEST(AttackPass, OrderProgressDropsFromOneOnlyWhenNothingRuns) {
  struct Case {
    const char* name;
    std::uint8_t progress;
    AttackPhase phase;
    std::int32_t countdown;
    bool retreat;
    std::uint8_t want;
  };
  const Case cases[] = {
      {"idle", 1, 0, 0, false, 0},      {"other progress", 2, 0, 0, false, 2},
      {"mid-blow", 1, 2, 0, false, 1},  {"counting down", 1, 0, 3, false, 1},
      {"retreating", 1, 0, 0, true, 1},
  };
  for (const Case& c : cases) {
    World w = withOrder(c.progress);
    Entity& e = w.entities[0];
    e.AttackPhase = c.phase;
    e.AttackCountdown = c.countdown;
    e.Retreat.Known = c.retreat;
    settleIdleOrderProgress(w, 0);
    EXPECT_EQ(savedOrderProgress(w, 1), std::optional<std::uint8_t>{c.want}) << c.name;
  }
  // No order: nothing to settle.
  World plain = simWorld({simUnit(1, 4, 4, 1)});
  settleIdleOrderProgress(plain, 0);
  EXPECT_FALSE(plain.savedGroups);
}

TEST(AttackPass, AfterTheCycle) {
  struct Case {
    const char* name;
    std::uint8_t state;
    std::uint8_t pending;
    bool known;
    std::uint8_t progress;
    AttackPhase before, now;
    bool complete;
    std::uint8_t order_progress;  // from 1
    std::uint8_t pending_after;
  };
  const Case cases[] = {
      {"retreat, recovering", 22, 0, true, 1, 3, 4, true, 1, 0},
      {"retreat, cycle over", 22, 0, true, 1, 4, 0, true, 1, 0},
      {"retreat, still striking", 22, 0, true, 1, 2, 3, false, 1, 0},
      {"retreat waiting for a cast", 22, 0, true, 2, 3, 4, false, 1, 0},
      {"pending pickup, cycle over", 11, 2, true, 1, 4, 0, false, 1, 2},
      {"pending pickup, recovering", 11, 2, true, 1, 3, 4, true, 1, 2},
      {"no retreat, nothing pending", 11, 0, true, 1, 3, 4, false, 1, 0},
      {"pending without a retreat drops the order progress", 11, 2, false, 0, 3, 4, false, 0, 2},
      {"a scroll waiting for the strike is given up", 11, 6, false, 0, 3, 4, false, 0, 1},
      {"a scroll waits while the strike runs", 11, 6, false, 0, 2, 3, false, 1, 6},
  };
  for (const Case& c : cases) {
    World w = withOrder(1);
    Entity& e = w.entities[0];
    e.ActorState = c.state;
    e.PendingOrder.Kind = c.pending;
    e.Retreat = RetreatContinuation{.Known = c.known, .Progress = c.progress};
    e.AttackTarget = 2;
    e.HasAttackTarget = true;
    e.AttackPhase = c.now;
    ASSERT_EQ(messageOf(afterAttackCycle(w, 0, c.before)), "") << c.name;
    const Entity& a = w.entities[0];
    EXPECT_EQ(a.Retreat.Complete, c.complete) << c.name;
    EXPECT_EQ(savedOrderProgress(w, 1), std::optional<std::uint8_t>{c.order_progress}) << c.name;
    EXPECT_EQ(a.PendingOrder, PendingOrder{.Kind = c.pending_after}) << c.name;
  }
}

TEST(AttackPass, ARetreatGoesOnWhenTheBlowEnds) {
  // A fighter ordered to retreat mid-blow: the blow runs out in the attack pass, and the
  // retreat then lets go of the victim and walks to the flee cell.
  World w = simWorld({simUnit(1, 20, 20, 1), simUnit(2, 21, 20, 2)}, nullptr, 40, 40);
  w.relations.Set(1, 2, kRelationHostile);
  w.relations.Set(2, 1, kRelationHostile);
  Entity& e = w.entities[0];
  e.AttackTarget = 2;
  e.HasAttackTarget = true;
  e.AttackPhase = 2;
  e.AttackCountdown = 3;
  e.Reach = 1;
  ASSERT_TRUE(stepWorld(w, {Command{.Kind = 19, .Entity = 1, .Player = 1, .Group = 1}}, nullptr,
                        nullptr, nullptr));
  ASSERT_EQ(w.entities[0].Retreat.Progress, 1);
  int ticks = 0;
  while (!w.entities[0].HasTarget && ticks < 40) {
    ASSERT_TRUE(stepWorld(w, {}, nullptr, nullptr, nullptr));
    ++ticks;
  }
  const Entity& a = w.entities[0];
  EXPECT_TRUE(a.HasTarget) << "still waiting after " << ticks << " ticks";
  EXPECT_FALSE(a.HasAttackTarget);
  EXPECT_EQ(a.ActorState, kRetreatState);
  EXPECT_EQ(a.Retreat.Progress, 0);
}

}  // namespace
}  // namespace vellmark::sim
