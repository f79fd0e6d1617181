#include "sim/bookcasts.h"

#include <gtest/gtest.h>

#include "sim/castadmission.h"
#include "sim/casting.h"
#include "sim/facing.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/castworld.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

constexpr std::uint16_t kBolt = testkit::kCastBolt;
constexpr std::uint16_t kHeal = testkit::kCastHeal;

Result<UnitSet> step(World& w, CastObservation* obs = nullptr) {
  return stepBookCasts(w, obs, {});
}

TEST(BookCastStepTest, AOneShotCastChargesEightTicksAndGoesOff) {
  for (bool second : {false, true}) {
    World w = testkit::castWorld(second);
    w.entities[0].AttackCharge = 3;  // held to 8
    auto began = beginBookSpellMode(w, 0, 2, kBolt, false);
    ASSERT_TRUE(began) << began.error().message();
    ASSERT_TRUE(*began);
    ASSERT_EQ(w.bookCasts.size(), 1u);
    EXPECT_EQ(w.bookCasts[0].Phase, bookCharging);
    EXPECT_EQ(w.bookCasts[0].Remaining, 8);
    EXPECT_EQ(w.entities[0].AdmittedBookSpell, kBolt);

    auto again = beginBookSpellMode(w, 0, 2, kHeal, false);
    ASSERT_TRUE(again);
    EXPECT_FALSE(*again) << "one book cast a caster";
    EXPECT_EQ(w.entities[0].AdmittedBookSpell, kBolt);

    for (int t = 1; t < 8; ++t) {
      auto r = step(w);
      ASSERT_TRUE(r) << r.error().message();
      EXPECT_TRUE(r->empty());
    }
    EXPECT_EQ(w.bookCasts[0].Remaining, 1);
    EXPECT_EQ(w.entities[1].HP, 25);
    EXPECT_EQ(w.entities[0].Mana, 20) << "an undelivered spell is paid as it goes off";

    CastObservation obs;
    auto r = step(w, &obs);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(*r, UnitSet{1});
    EXPECT_TRUE(w.bookCasts.empty()) << "a one-shot cast ends at its release";
    EXPECT_LT(w.entities[1].HP, 25) << second;
    EXPECT_EQ(w.entities[0].Mana, 15);
    EXPECT_LE(w.entities[0].CastWait, 3) << "no relax, no penalty: a draw of 0..3";
    EXPECT_EQ(w.entities[0].SpellFX, 4);
    ASSERT_EQ(obs.casts.size(), 1u);
    EXPECT_EQ(obs.casts[0].Caster, 1u);
    EXPECT_EQ(obs.casts[0].Target, 2u);
    EXPECT_EQ(obs.casts[0].FromX, 4);
    EXPECT_EQ(w.entities[1].KillCreditSource, 0u) << "a caster without a type credits nobody";
  }
}

TEST(BookCastStepTest, ATurningCasterIsHeld) {
  World w = testkit::castWorld(false);
  w.entities[0].RotationSpeed = 8;
  w.entities[0].Facing = static_cast<std::uint8_t>(w.entities[0].Facing + 128);
  ASSERT_TRUE(*beginBookSpellMode(w, 0, 2, kBolt, false));
  ASSERT_NE(w.entities[0].TurnRemaining, 0);
  CastObservation obs;
  ASSERT_TRUE(step(w, &obs));
  EXPECT_EQ(obs.held, std::vector<EntityID>{1});
  EXPECT_EQ(w.bookCasts[0].Remaining, 8) << "the countdown waits for the turn";
}

TEST(BookCastStepTest, ChargeIsHeldToEightThrough255) {
  Entity e;
  for (auto [charge, want] : {std::pair{3, 8}, {8, 8}, {40, 40}, {400, 255}, {-5, 8}}) {
    e.AttackCharge = charge;
    EXPECT_EQ(fullCharge(e), want) << charge;
  }
}

TEST(BookCastStepTest, ARetainedCastWaitsTwoBoundaryTicksThenCharges) {
  World w = testkit::castWorld(false);
  ASSERT_TRUE(queueBookCast(w, BookCast{.Caster = 1,
                                        .Target = 2,
                                        .Spell = kBolt,
                                        .Phase = bookBoundary,
                                        .Complete = true,
                                        .Retained = true}));
  ASSERT_TRUE(step(w));
  EXPECT_EQ(w.bookCasts[0].Phase, bookBoundaryLast);
  ASSERT_TRUE(step(w));
  EXPECT_EQ(w.bookCasts[0].Phase, bookCharging) << "pending and admitted in the same tick";
  EXPECT_EQ(w.bookCasts[0].Remaining, 8);
  EXPECT_FALSE(w.bookCasts[0].Complete);

  w.bookCasts[0] = BookCast{.Caster = 1,
                            .Target = 2,
                            .Spell = kBolt,
                            .Remaining = 2,
                            .Phase = bookRelaxing,
                            .Retained = true};
  ASSERT_TRUE(step(w));
  EXPECT_EQ(w.bookCasts[0].Phase, bookRelaxing);
  ASSERT_TRUE(step(w));
  EXPECT_EQ(w.bookCasts[0].Phase, bookBoundary);
}

TEST(BookCastStepTest, ACompletedCastShortOfManaChecksThreeTicksInFour) {
  World w = testkit::castWorld(false);
  w.entities[0].Mana = 0;
  ASSERT_TRUE(queueBookCast(w, BookCast{.Caster = 1,
                                        .Target = 2,
                                        .Spell = kBolt,
                                        .Phase = bookPending,
                                        .Complete = true,
                                        .Retained = true}));
  for (int want : {1, 2, 3, 0, 1}) {
    ASSERT_TRUE(step(w));
    ASSERT_EQ(w.bookCasts.size(), 1u);
    EXPECT_EQ(w.bookCasts[0].Progress, want);
  }
  w.bookCasts[0].Retained = false;
  ASSERT_TRUE(step(w));
  EXPECT_TRUE(w.bookCasts.empty()) << "a one-shot cast short of mana is dropped";
}

TEST(BookCastStepTest, DeadCastersAndRefusedCastsLeaveTheList) {
  World w = testkit::castWorld(false);
  Entity third = testkit::simUnit(3, 8, 8, 1);
  third.MaxMana = third.Mana = 20;
  third.KnownSpells = 1U << kBolt;
  w.entities.push_back(third);
  ASSERT_TRUE(queueBookCast(
      w,
      BookCast{.Caster = 1, .Target = 2, .Spell = kBolt, .Phase = bookPending, .Retained = true}));
  ASSERT_TRUE(queueBookCast(
      w,
      BookCast{.Caster = 3, .Target = 9, .Spell = kBolt, .Phase = bookPending, .Retained = true}));
  w.entities[0].HP = 0;
  ASSERT_TRUE(step(w));
  EXPECT_TRUE(w.bookCasts.empty()) << "a dead caster and an absent target";

  // A player's cast out of reach while pending is dropped: the player's unit does not pursue.
  w = testkit::castWorld(false);
  w.entities[1].X = 12;
  ASSERT_TRUE(queueBookCast(
      w,
      BookCast{.Caster = 1, .Target = 2, .Spell = kBolt, .Phase = bookPending, .Retained = true}));
  ASSERT_TRUE(step(w));
  EXPECT_TRUE(w.bookCasts.empty());
}

TEST(BookCastStepTest, AComputerCasterOutOfReachApproaches) {
  World w = testkit::castWorld(false);
  w.entities[0].Owner = 3;  // a computer slot
  w.relations.Set(3, 2, 1);
  w.entities[1].X = 10;
  ASSERT_TRUE(queueBookCast(
      w,
      BookCast{.Caster = 1, .Target = 2, .Spell = kBolt, .Phase = bookPending, .Retained = true}));
  ASSERT_TRUE(step(w));
  ASSERT_EQ(w.bookCasts.size(), 1u);
  EXPECT_EQ(w.bookCasts[0].Phase, bookApproach);
  EXPECT_TRUE(w.entities[0].HasAttackTarget);
  EXPECT_EQ(w.entities[0].AttackTarget, 2u);

  // Back in reach, the approach begins its charge.
  w.entities[1].X = 6;
  ASSERT_TRUE(step(w));
  EXPECT_EQ(w.bookCasts[0].Phase, bookCharging);
  EXPECT_FALSE(w.entities[0].HasAttackTarget) << "the caster stands for its cast";
}

TEST(BookCastStepTest, DeliveredSpellsArePaidAsTheChargeBegins) {
  for (bool second : {false, true}) {
    World w = testkit::castWorld(second);
    w.spells[0].Delivery = 1;
    w.entities[0].RotationSpeed = 8;
    w.entities[0].Facing = static_cast<std::uint8_t>(w.entities[0].Facing + 64);
    ASSERT_TRUE(*beginBookSpellMode(w, 0, 2, kBolt, false));
    // The second game waits until its caster faces the aim.
    EXPECT_EQ(w.bookCasts[0].Paid, !second) << second;
    EXPECT_EQ(w.entities[0].Mana, second ? 20 : 15) << second;
  }
}

TEST(BookCastStepTest, RestoringOneShotPlayerCasts) {
  World w = testkit::castWorld(false);
  Entity mage = testkit::simUnit(3, 9, 9, 4);  // a computer's unit
  w.entities.push_back(mage);
  w.entities[0].CastWait = 2;
  ASSERT_TRUE(queueBookCast(w, BookCast{.Caster = 1,
                                        .Target = 2,
                                        .Spell = kBolt,
                                        .Remaining = 9,
                                        .Phase = bookRelaxing,
                                        .Retained = true}));
  ASSERT_TRUE(queueBookCast(
      w,
      BookCast{.Caster = 3, .Target = 2, .Spell = kBolt, .Phase = bookRelaxing, .Retained = true}));
  EXPECT_EQ(RestoreOneShotPlayerCasts(w), 1u);
  ASSERT_EQ(w.bookCasts.size(), 1u);
  EXPECT_EQ(w.bookCasts[0].Caster, 3u) << "the computer's cast stays";
  EXPECT_EQ(w.entities[0].CastWait, 9) << "the larger of the two recoveries";

  ASSERT_TRUE(queueBookCast(
      w,
      BookCast{.Caster = 1, .Target = 2, .Spell = kBolt, .Phase = bookCharging, .Retained = true}));
  EXPECT_EQ(RestoreOneShotPlayerCasts(w), 1u);
  EXPECT_FALSE(w.bookCasts[0].Retained) << "a charging cast goes off once more";
}

}  // namespace
}  // namespace vellmark::sim
