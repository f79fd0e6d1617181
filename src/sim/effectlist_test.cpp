#include "sim/effectlist.h"

#include <gtest/gtest.h>

#include "sim/effectpass.h"
#include "sim/movement_services.h"
#include "sim/perception.h"
#include "sim/spellarms.h"
#include "sim/tables.h"
#include "sim/spelldeliveries.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

// Caster 1 (owner 1) and target 2 (owner 2, 50 of 100 health, speed 5) on open ground.
World effectWorld(bool second) {
  Entity caster = testkit::simUnit(1, 3, 3, 1);
  caster.MaxHP = caster.HP = 40;
  Entity target = testkit::simUnit(2, 5, 3, 2);
  target.MaxHP = 100;
  target.HP = 50;
  target.Speed = 5;
  target.ScanRange = 6;
  World w = testkit::simWorld({caster, target}, second ? testkit::dialectScript(1) : nullptr);
  // Spell identities 1..29; the second game gives them its own arms (the poison cloud's arm 8
  // is its spell 6).
  for (std::uint16_t id = 1; id <= 29; ++id) w.spells.push_back({.ID = id});
  if (second) AssignSecondGameArms(w.spells);
  return w;
}

SpellRule ruleOf(const World& w, std::uint16_t id) {
  auto [r, ok] = w.Spell(id);
  if (!ok) r.ID = id;
  return r;
}

Result<bool> attach(World& w, std::uint16_t spell, std::uint8_t kind, std::int32_t m,
                    std::uint16_t duration, std::uint8_t mode, EntityID caster = 1) {
  return attachEffect(w, 2, caster, kind, m, duration, mode, ruleOf(w, spell));
}

TEST(EffectLandingTest, KindsLandOnTheirStatistic) {
  struct Case {
    const char* name;
    std::uint8_t kind;
    std::int32_t magnitude;
    EffectChange want;
    std::int32_t Entity::*field;  // null for the array-held statistics
    std::int32_t after;
  };
  const Case cases[] = {
      {"heal capped", 1, 70, {50, true}, &Entity::HP, 100},
      {"harm", 1, -60, {-60, true}, &Entity::HP, -10},
      {"slow floors at 1", 2, -10, {-4, true}, &Entity::Speed, 1},
      {"haste", 2, 3, {3, true}, &Entity::Speed, 8},
      {"absorption unclamped", 4, -7, {-7, true}, &Entity::Absorption, -7},
      {"health regeneration", 12, 4, {4, true}, &Entity::HealthRegeneration, 4},
      {"mana regeneration without mana", 13, 4, {0, true}, &Entity::ManaRegeneration, 0},
      {"game-form-only kind", 9, 4, {0, false}, nullptr, 0},
      {"unknown kind", 14, 4, {0, false}, nullptr, 0},
  };
  for (const Case& c : cases) {
    Entity e = effectWorld(false).entities[1];
    EXPECT_EQ(effectLanding(c.kind, c.magnitude, e), c.want) << c.name;
    if (c.field != nullptr) {
      EXPECT_EQ(e.*c.field, c.after) << c.name;
    }
  }
  Entity e = effectWorld(false).entities[1];
  EXPECT_EQ(effectLanding(3, 300, e), (EffectChange{249, true}));
  EXPECT_EQ(e.ScanRange, 255);
  e.Protection[2] = 60;
  EXPECT_EQ(effectLanding(7, 60, e), (EffectChange{40, true}));
  EXPECT_EQ(e.Protection[2], 100);
  // Healing a fallen unit changes nothing, yet applies.
  e.HP = -3;
  EXPECT_EQ(effectLanding(1, 20, e), (EffectChange{0, true}));
  EXPECT_EQ(e.HP, -3);
  e.Undying = true;
  e.HP = -32760;
  EXPECT_EQ(effectLanding(1, -100, e), (EffectChange{-8, true}));
}

TEST(AttachedEffectTest, ClampedChangesAreAccountedForOnRemoval) {
  World w = effectWorld(false);
  // A slow of -10 on speed 5 records -4 and gives 4 back.
  ASSERT_TRUE(*attach(w, 1, 2, -10, 50, kEffectLasting));
  EXPECT_EQ(w.entities[1].Speed, 1);
  EXPECT_EQ(*attachedMagnitude(w, 2, 1), -4);
  ASSERT_TRUE(*removeAttachedAt(w, effectIndex(w, 2, 1).first));
  EXPECT_EQ(w.entities[1].Speed, 5);

  // Two +60 protections: the second records +40; removing the first leaves 40, which the second
  // still accounts for, so removing it too ends at 0.
  ASSERT_TRUE(*attach(w, 5, 6, 60, 50, kEffectLasting));
  ASSERT_TRUE(*attach(w, 6, 6, 60, 50, kEffectLasting));
  EXPECT_EQ(w.entities[1].Protection[1], 100);
  EXPECT_EQ(*attachedMagnitude(w, 2, 6), 40);
  ASSERT_TRUE(*removeAttachedAt(w, effectIndex(w, 2, 5).first));
  EXPECT_EQ(w.entities[1].Protection[1], 40);
  EXPECT_EQ(*attachedMagnitude(w, 2, 6), 40);
  ASSERT_TRUE(*removeAttachedAt(w, effectIndex(w, 2, 6).first));
  EXPECT_EQ(w.entities[1].Protection[1], 0);
  EXPECT_TRUE(w.attached.empty());
}

TEST(AttachedEffectTest, RemovingBySpellTakesTheChangeBack) {
  World w = effectWorld(false);
  ASSERT_TRUE(*attach(w, 3, 2, 4, 50, kEffectLasting));
  ASSERT_TRUE(*attach(w, 7, 7, 30, 50, kEffectLasting));
  ASSERT_EQ(w.entities[1].Speed, 9);
  ASSERT_EQ(w.entities[1].Protection[2], 30);
  EXPECT_TRUE(*removeAttachedSpell(w, 2, 3));
  EXPECT_EQ(w.entities[1].Speed, 5);
  EXPECT_EQ(w.entities[1].Protection[2], 30) << "the other effect stays on";
  EXPECT_FALSE(*removeAttachedSpell(w, 2, 3)) << "already gone";
  EXPECT_FALSE(*removeAttachedSpell(w, 1, 7)) << "another unit's spell";
  EXPECT_TRUE(*removeAttachedSpell(w, 2, 7));
  EXPECT_EQ(w.entities[1].Protection[2], 0);
  EXPECT_TRUE(w.attached.empty());
}

TEST(AttachedEffectTest, RefusalsLeaveTheWorldAlone) {
  World w = effectWorld(false);
  EXPECT_FALSE(*attach(w, 1, 2, -1, 0, kEffectLasting)) << "zero duration";
  EXPECT_FALSE(*attachEffect(w, 99, 1, 2, -1, 5, kEffectLasting, ruleOf(w, 1))) << "no target";
  EXPECT_FALSE(*attach(w, 20, 0, 0, 5, kEffectLasting)) << "kind 0 outside the blank curse";
  EXPECT_TRUE(w.attached.empty());
  // The second game's stone curse is a blank curse: kind 0 attaches with no change.
  World s = effectWorld(true);
  const Entity before = s.entities[1];
  ASSERT_TRUE(*attach(s, spellOfArm(s, 20), 0, 0, 30, kEffectLasting));
  EXPECT_TRUE(stoneCursed(s, 1));
  EXPECT_EQ(s.entities[1].HP, before.HP);
  EXPECT_FALSE(stoneCursed(s, 0));
  EXPECT_FALSE(stoneCursed(s, 7));
}

TEST(AttachedEffectTest, OppositesCancelAndRecastsFollowTheGame) {
  // Arms 23 and 27 cancel each other: the second cast removes the first and attaches nothing.
  World w = effectWorld(false);
  ASSERT_TRUE(*attach(w, 23, 5, 10, 40, kEffectLasting));
  EXPECT_EQ(w.entities[1].Protection[0], 10);
  ASSERT_TRUE(*attach(w, 27, 6, 10, 40, kEffectLasting));
  EXPECT_TRUE(w.attached.empty());
  EXPECT_EQ(w.entities[1].Protection[0], 0);
  EXPECT_EQ(w.entities[1].Protection[1], 0);

  // First game: a lasting recast replaces; a continuous recast only resets the time.
  ASSERT_TRUE(*attach(w, 24, 2, 3, 40, kEffectLasting));
  ASSERT_TRUE(*attach(w, 24, 2, 1, 10, kEffectLasting));
  EXPECT_EQ(w.entities[1].Speed, 6);
  EXPECT_EQ(w.attached[0].Remaining, 10);
  ASSERT_TRUE(*attach(w, 13, 1, -2, 40, kEffectContinuous));
  ASSERT_TRUE(*attach(w, 13, 1, -9, 17, kEffectContinuous));
  const auto [at, found] = effectIndex(w, 2, 13);
  ASSERT_TRUE(found);
  EXPECT_EQ(w.attached[at].Remaining, 17);
  EXPECT_EQ(w.attached[at].Magnitude, -2);

  // Second game: a keeps-larger recast keeps the stronger magnitude and the longer time.
  World s = effectWorld(true);
  const std::uint16_t hide = spellOfArm(s, 15);
  ASSERT_TRUE(*attach(s, hide, 12, 6, 20, kEffectLasting));
  ASSERT_TRUE(*attach(s, hide, 12, 2, 90, kEffectLasting));
  EXPECT_EQ(s.attached[0].Magnitude, 6);
  EXPECT_EQ(s.attached[0].Remaining, 90);
  EXPECT_EQ(s.entities[1].HealthRegeneration, 6);
}

// Ticks the world's attached effects n times, counting the spell visual down as the step does.
void tickEffects(World& w, int n) {
  for (int i = 0; i < n; ++i) ASSERT_TRUE(stepAttachedEffects(w));
}

TEST(AttachedEffectTest, CountdownExpiryAndFrozenEffects) {
  World w = effectWorld(false);
  ASSERT_TRUE(*attach(w, 24, 2, 3, 3, kEffectLasting));
  ASSERT_TRUE(*attach(w, 31, 3, 2, 9601, kEffectLasting));
  w.attached.push_back({.Target = 2, .Spell = 30, .Kind = 4, .Mode = 4, .Remaining = 5});
  EXPECT_EQ(w.entities[1].Speed, 8);
  tickEffects(w, 2);
  EXPECT_EQ(w.entities[1].Speed, 8);
  tickEffects(w, 1);
  EXPECT_EQ(w.entities[1].Speed, 5) << "taken back when it ran out";
  EXPECT_FALSE(HasEffectSpell(w, 2, 24));
  ASSERT_EQ(w.attached.size(), 2u);
  EXPECT_EQ(w.attached[0].Remaining, 9601) << "above 9600 never counts down";
  EXPECT_EQ(w.attached[1].Remaining, 5) << "neither lasting nor continuous";
  w.attached[0].Remaining = 9600;
  tickEffects(w, 1);
  EXPECT_EQ(w.attached[0].Remaining, 9599);
}

TEST(AttachedEffectTest, ContinuousEffectsApplyEveryEighthTick) {
  World w = effectWorld(false);
  ASSERT_TRUE(*attach(w, 13, 1, -3, 16, kEffectContinuous));
  EXPECT_EQ(w.entities[1].HP, 47) << "a continuous change lands once as it attaches";
  std::vector<std::int32_t> hp;
  for (int i = 0; i < 17; ++i) {
    ASSERT_TRUE(stepAttachedEffects(w));
    hp.push_back(w.entities[1].HP);
  }
  EXPECT_EQ(hp[0], 44) << "at 16";
  EXPECT_EQ(hp[7], 44);
  EXPECT_EQ(hp[8], 41) << "at 8";
  EXPECT_EQ(hp[16], 41) << "nothing at 0";
  EXPECT_TRUE(w.attached.empty());
  EXPECT_EQ(w.entities[1].HP, 41) << "never taken back";
}

TEST(AttachedEffectTest, PoisonScalesByProtectionAndCreditsItsCaster) {
  struct Case {
    bool second;
    std::int32_t protection;
    std::int32_t at_attach;  // health lost as it attaches
    std::int32_t per_tick;
    bool credit;
  };
  // The poison cloud's arm 8 is spell 8 in the first game and spell 6 in the second.
  for (const Case c : {Case{false, 50, 4, 4, true}, Case{false, 100, 0, 0, false},
                       Case{true, 50, 0, 4, true}}) {
    World w = effectWorld(c.second);
    w.entities[1].Protection[1] = c.protection;
    const std::uint16_t spell = spellOfArm(w, 8);
    ASSERT_NE(spell, kNoSpellArm);
    ASSERT_TRUE(*attach(w, spell, 1, -7, 16, kEffectContinuous));
    EXPECT_EQ(w.entities[1].HP, 50 - c.at_attach) << c.second << c.protection;
    ASSERT_TRUE(stepAttachedEffects(w));
    EXPECT_EQ(w.entities[1].HP, 50 - c.at_attach - c.per_tick) << c.second << c.protection;
    EXPECT_EQ(w.relations.Hostile(1, 2), c.credit) << "the poisoner struck a blow";
  }
  // A poisoner that died earns nothing and is forgotten.
  World w = effectWorld(false);
  ASSERT_TRUE(*attach(w, 8, 1, -7, 16, kEffectContinuous));
  w.relations.Set(1, 2, 0);
  w.relations.Set(2, 1, 0);
  w.entities[0].HP = -20;
  ASSERT_TRUE(stepAttachedEffects(w));
  EXPECT_FALSE(w.relations.Hostile(1, 2));
  EXPECT_FALSE(w.attached[0].HasCaster);
  EXPECT_EQ(w.attached[0].Caster, 0u);
}

TEST(AttachedEffectTest, InvisibilityHidesFromOtherPlayersOnly) {
  World w = effectWorld(false);
  EXPECT_FALSE(InvisibleTo(w, 2, 1)) << "no invisibility";
  EXPECT_FALSE(InvisibleTo(w, 42, 1)) << "not in the world";
  ASSERT_TRUE(*attach(w, 15, 12, 0, 40, kEffectLasting));
  EXPECT_TRUE(InvisibleTo(w, 2, 1));
  EXPECT_FALSE(InvisibleTo(w, 2, 2)) << "its own player sees it";
  w.entities[0].SeeInvisible = 3;
  EXPECT_FALSE(InvisibleTo(w, 2, 1)) << "a detector within range";
}

TEST(AttachedEffectTest, BodiesAndFrozenMotionsKeepOrLoseTheirEffects) {
  World w = effectWorld(false);
  ASSERT_TRUE(*attach(w, 24, 2, 3, 30, kEffectLasting));
  ASSERT_TRUE(*attach(w, 5, 5, 20, 30, kEffectLasting));
  w.savedMotion.emplace();
  w.savedMotion->Motions.push_back({.Entity = 2, .Current = true, .ActorAction = 16});
  ASSERT_TRUE(stepAttachedEffects(w));
  EXPECT_EQ(w.attached[0].Remaining, 30) << "a motion in action 16 freezes its effects";
  w.savedMotion.reset();
  ASSERT_TRUE(expireBodyAttachments(w, 2));
  EXPECT_TRUE(w.attached.empty());
  EXPECT_EQ(w.entities[1].Speed, 5);
  EXPECT_EQ(w.entities[1].Protection[0], 0);
}

TEST(AttachedEffectTest, EffectsTickAndExpireThroughTheStepInBothGames) {
  for (bool second : {false, true}) {
    World w = effectWorld(second);
    const std::uint16_t haste = spellOfArm(w, 24);
    ASSERT_TRUE(*attach(w, haste, 2, 2, 4, kEffectLasting));
    ASSERT_EQ(w.entities[1].SpellFX, 4);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(stepWorld(w, {}, nullptr, nullptr, nullptr));
    EXPECT_EQ(w.entities[1].Speed, 7) << second;
    ASSERT_TRUE(stepWorld(w, {}, nullptr, nullptr, nullptr));
    EXPECT_EQ(w.entities[1].Speed, 5) << second;
    EXPECT_TRUE(w.attached.empty()) << second;
  }
}

}  // namespace
}  // namespace vellmark::sim
