#include "sim/manualcast.h"

#include <gtest/gtest.h>

#include "sim/bookcasts.h"
#include "sim/casting.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/castworld.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

constexpr std::uint16_t kBolt = testkit::kCastBolt;
constexpr std::uint16_t kHeal = testkit::kCastHeal;

Command atUnit(EntityID caster, EntityID target, std::uint16_t spell) {
  return Command{.Kind = 6, .Entity = caster, .X = static_cast<std::int32_t>(target), .Y = spell};
}

TEST(ManualCastTest, RefusalsOfTheOrderItself) {
  World w = testkit::castWorld(false);
  auto r = manualCastRefusal(w, Command{.Kind = 5, .Entity = 1});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Text, "not a manual cast");
  r = manualCastRefusal(w, atUnit(7, 2, kBolt));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Text, "caster absent");
  w.entities[0].OffMap = true;
  r = manualCastRefusal(w, Command{.Kind = 5, .Entity = 1});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Text, "caster off map") << "the map is asked before the kind";
}

TEST(ManualCastTest, AnAdmittedOrderStandsItsCasterAndStartsTheCast) {
  World w = testkit::castWorld(false);
  w.entities[0].HasTarget = true;
  w.entities[0].TargetX = 9;
  auto began = beginManualCast(w, 0, atUnit(1, 2, kBolt));
  ASSERT_TRUE(began) << began.error().message();
  ASSERT_TRUE(*began);
  ASSERT_EQ(w.bookCasts.size(), 1u);
  EXPECT_EQ(w.bookCasts[0].Phase, bookCharging);
  EXPECT_FALSE(w.bookCasts[0].Retained) << "a player's order casts once";
  const Entity& c = w.entities[0];
  EXPECT_FALSE(c.HasTarget);
  EXPECT_EQ(c.ActorState, 12);
  EXPECT_EQ(c.PostX, 4);
  EXPECT_EQ(c.AdmittedBookSpell, kBolt);
}

TEST(ManualCastTest, OrdersWhileCharging) {
  // The same order again: taken, the charge runs on and a queued cast order is dropped.
  World w = testkit::castWorld(false);
  ASSERT_TRUE(*beginManualCast(w, 0, atUnit(1, 2, kBolt)));
  w.bookCasts[0].Remaining = 5;
  w.entities[0].PendingOrder = PendingOrder{.Kind = 4, .Target = 2, .Spell = kHeal};
  EXPECT_TRUE(manualActionInterruptions(w, {atUnit(1, 2, kBolt)}).empty());
  ASSERT_TRUE(*beginManualCast(w, 0, atUnit(1, 2, kBolt)));
  EXPECT_EQ(w.bookCasts[0].Remaining, 5);
  EXPECT_EQ(w.entities[0].PendingOrder, PendingOrder{});

  // Another spell interrupts an unpaid charge and replaces it.
  EXPECT_EQ(manualActionInterruptions(w, {atUnit(1, 2, kHeal)}), UnitSet{1});
  ASSERT_TRUE(*beginManualCast(w, 0, atUnit(1, 2, kHeal)));
  EXPECT_EQ(w.bookCasts[0].Spell, kHeal);

  // A paid charge keeps going; the new order waits as a pending order.
  w.bookCasts[0].Paid = true;
  w.bookCasts[0].Remaining = 3;
  EXPECT_TRUE(manualActionInterruptions(w, {atUnit(1, 2, kBolt)}).empty());
  ASSERT_TRUE(*beginManualCast(w, 0, atUnit(1, 2, kBolt)));
  EXPECT_EQ(w.bookCasts[0].Spell, kHeal);
  EXPECT_EQ(w.bookCasts[0].Remaining, 3);
  EXPECT_EQ(w.entities[0].PendingOrder, (PendingOrder{.Kind = 4, .Target = 2, .Spell = kBolt}));
}

TEST(ManualCastTest, AnOrderOutOfSightWalksOnlyWhenThePlayerSeesTheTarget) {
  for (bool scout : {true, false}) {
    World w = testkit::castWorld(false);
    w.entities[0].ScanRange = 1;
    w.entities[1].X = 12;
    if (scout) {
      Entity s = testkit::simUnit(3, 11, 5, 1);
      s.ScanRange = 4;
      w.entities.push_back(s);
    }
    auto began = beginManualCast(w, 0, atUnit(1, 2, kBolt));
    ASSERT_TRUE(began) << began.error().message();
    EXPECT_EQ(*began, scout);
    if (!scout) {
      EXPECT_TRUE(w.bookCasts.empty()) << "dropped";
      continue;
    }
    ASSERT_EQ(w.bookCasts.size(), 1u);
    EXPECT_EQ(w.bookCasts[0].Phase, bookApproach);
    EXPECT_TRUE(w.bookCasts[0].Retained);
    EXPECT_EQ(w.bookCasts[0].X, 12);
    EXPECT_TRUE(w.entities[0].HasTarget) << "walking toward the target";
    EXPECT_EQ(w.entities[0].TargetX, 12);
  }
  // A computer's caster never walks into reach on an order.
  World w = testkit::castWorld(false);
  w.entities[0].Owner = 3;
  w.entities[1].X = 12;
  auto approach = manualCastApproach(w, atUnit(1, 2, kBolt));
  ASSERT_TRUE(approach);
  EXPECT_FALSE(*approach);
}

TEST(ManualCastTest, APlayerUnitOnAttackKeepsItsTarget) {
  World w = testkit::castWorld(false);
  Entity& c = w.entities[0];
  c.ActorState = 3;
  c.HasAttackTarget = true;
  c.AttackTarget = 2;
  c.AttackPhase = 2;
  auto began = beginManualCast(w, 0, atUnit(1, 2, kHeal));
  ASSERT_TRUE(began) << began.error().message();
  ASSERT_TRUE(*began);
  EXPECT_TRUE(w.entities[0].HasAttackTarget);
  EXPECT_EQ(w.entities[0].AttackPhase, 0) << "only the attack cycle restarts";
  EXPECT_EQ(w.entities[0].ActorState, 3) << "no stand for a kept attack";
}

}  // namespace
}  // namespace vellmark::sim
