#include "sim/blow.h"

#include <gtest/gtest.h>

#include "sim/attack.h"
#include "sim/experience.h"
#include "sim/facing.h"
#include "sim/skills.h"
#include "sim/tick.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using testkit::dialectScript;
using testkit::simUnit;
using testkit::simWorld;

// A human fighter of player 1 (weapon experience in slot 1) beside a computer player's
// creature worth 200, set to strike on the next tick.
World fight(int game, std::uint64_t seed) {
  Entity a = simUnit(1, 4, 4, 1);
  a.Reach = 1;
  a.TypeID = 40;
  a.GainsXP = true;
  a.XPSlot = 1;
  a.Mind = 15;
  a.DamageBase = 6;
  a.DamageSpread = 4;
  a.ToHit = 100;
  a.SecondBase = 2;
  a.SecondSpread = 3;
  a.AttackCharge = 1;
  Entity v = simUnit(2, 5, 4, 2);
  v.Reach = 1;
  v.HP = v.MaxHP = 50;
  v.XPValue = 200;
  v.Absorption = 1;
  v.Resistance[0] = 20;
  v.Protection[1] = 50;
  World w = simWorld({a, v}, game == 1 ? dialectScript(1) : nullptr, 16, 16, seed);
  w.entities[0].Facing = static_cast<std::uint8_t>(headingBetween(w, 0, 1));
  w.entities[0].DesiredFacing = w.entities[0].Facing;
  w.entities[0].AttackTarget = 2;
  w.entities[0].HasAttackTarget = true;
  return w;
}

TEST(Blow, OneBlowEndToEndInEachGame) {
  for (int game : {0, 1}) {
    for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
      World w = fight(game, seed);
      // The draws of one blow, in order, then the recovery's.
      Rng g = w.rng;
      const std::int32_t spread = g.uniform(4);
      const std::int32_t o = g.uniform(200);
      const std::int32_t second = g.uniform(3);
      g.uniform(3);
      const bool hit = o > 0;  // Defence 0 < o + ToHit - 100
      std::int64_t total = hit ? ((6 + spread - 1) * 80 + 75) / 100 : 0;
      total += ((2 + second) * 50 + 75) / 100;

      auto report = StepReported(w, {});
      ASSERT_TRUE(report.has_value()) << report.error().message();
      EXPECT_EQ(w.rng, g) << game << " " << seed;
      ASSERT_EQ(report->damages.size(), 1u);
      EXPECT_EQ(report->damages[0], (DamageEvent{2, 50, static_cast<std::int32_t>(50 - total)}));
      EXPECT_EQ(w.entities[1].HP, 50 - total);

      // Experience: worth 200 over twice the maximum health, plus one, scaled by the mind.
      const std::int64_t award = 200 * total / 100 + 1;
      std::int64_t xp = game == 0 ? static_cast<std::int64_t>(award * 0.75) : 90 * award / 120;
      if (game == 1) xp = (xp + 7) / 8;  // slot 1 is off the main skill
      xp = std::min<std::int64_t>(xp, w.rules.SkillXP(1) - w.rules.SkillXP(0));
      EXPECT_EQ(w.entities[0].SkillXP[1], xp) << game << " " << seed;
      EXPECT_EQ(w.entities[0].Skill[1], heldLevel(w, w.entities[0].SkillXP[1]));
      // Both sides turned hostile; the victim remembers where the blow came from.
      EXPECT_TRUE(w.relations.Hostile(1, 2));
      EXPECT_TRUE(w.relations.Hostile(2, 1));
      EXPECT_EQ(w.entities[1].attackNotice.Cell, 4 << 8 | 4);
      EXPECT_TRUE(w.entities[1].HasKillCredit);
      EXPECT_EQ(w.entities[1].KillCreditSource, 1u);
    }
  }
}

TEST(Blow, ZeroSpreadDrawsOnlyInTheFirstGame) {
  for (int game : {0, 1}) {
    World w = fight(game, 9);
    w.entities[0].DamageSpread = 0;
    w.entities[0].SecondBase = 0;
    w.entities[0].SecondSpread = 0;
    Rng g = w.rng;
    if (game == 0) g.uniform(0);
    g.uniform(200);
    ASSERT_TRUE(resolveBlow(w, 0, 1, nullptr).has_value());
    EXPECT_EQ(w.rng, g) << game;
  }
}

TEST(Blow, OutOfReachOrNoHealthDoesNothing) {
  World w = fight(0, 3);
  w.entities[1].X = 7;
  const World before = w;
  ASSERT_TRUE(resolveBlow(w, 0, 1, nullptr).has_value());
  EXPECT_EQ(w.rng, before.rng);
  EXPECT_EQ(w.entities, before.entities);
  w.entities[1].X = 5;
  w.entities[1].MaxHP = 0;
  ASSERT_TRUE(resolveBlow(w, 0, 1, nullptr).has_value());
  EXPECT_EQ(w.rng, before.rng);
}

TEST(Blow, AbsorptionProtectionAndFloors) {
  struct Case {
    const char* name;
    int game;
    std::int32_t base, absorption, hp;
    bool undying;
    std::int32_t want_hp;
  };
  // AlwaysHits skips absorption, so the cases set it off and give a ToHit that cannot miss.
  const Case cases[] = {
      // A first value of 0 still has absorption taken in the first game: nothing is dealt.
      {"first game, nothing to absorb", 0, 0, 3, 40, false, 40},
      {"second game, nothing to absorb", 1, 0, 3, 40, false, 40},
      {"absorbed in part", 0, 10, 3, 40, false, 40 - (7 * 80 + 75) / 100},
      {"undying floor", 0, 10, 0, -32765, true, -32768},
      {"past the cutoff", 1, 10, 0, 5, false, 5 - (10 * 80 + 75) / 100},
  };
  for (const Case& c : cases) {
    World w = fight(c.game, 4);
    Entity& a = w.entities[0];
    a.DamageBase = c.base;
    a.DamageSpread = 0;
    a.SecondBase = a.SecondSpread = 0;
    a.ToHit = 400;
    Entity& v = w.entities[1];
    v.Absorption = c.absorption;
    v.HP = c.hp;
    v.Undying = c.undying;
    ASSERT_TRUE(resolveBlow(w, 0, 1, nullptr).has_value()) << c.name;
    EXPECT_EQ(w.entities[1].HP, c.want_hp) << c.name;
  }
  // A blow that drives the victim below -9 pays no experience.
  World w = fight(0, 4);
  w.entities[0].DamageBase = 30;
  w.entities[0].ToHit = 400;
  w.entities[1].HP = 10;
  ASSERT_TRUE(resolveBlow(w, 0, 1, nullptr).has_value());
  EXPECT_LT(w.entities[1].HP, -9);
  EXPECT_EQ(w.entities[0].SkillXP[1], 0);
}

TEST(Blow, SecondaryDamageByProtection) {
  // Without base damage the secondary damage lands alone, even on a failed roll. Protection of
  // -50 is raised to 0 in the first game and used as it stands in the second.
  for (int game : {0, 1}) {
    World w = fight(game, 6);
    Entity& a = w.entities[0];
    a.DamageBase = a.DamageSpread = 0;
    a.SecondBase = a.SecondSpread = 0;
    a.SecondaryDamage = {.Base = 20, .Spread = 0, .Selector = 2};
    w.entities[1].Protection[2] = -50;
    w.entities[1].Defence = 1000;
    ASSERT_TRUE(resolveBlow(w, 0, 1, nullptr).has_value());
    EXPECT_EQ(w.entities[1].HP, game == 0 ? 30 : 20) << game;
  }
}

TEST(Blow, RelationsOnBlows) {
  World w = fight(0, 1);
  w.relations.cells.clear();
  flipOnBlowWith(w, 0, 1, 0, blowReverse(w));
  EXPECT_TRUE(w.relations.Hostile(1, 2));
  EXPECT_TRUE(w.relations.Hostile(2, 1));
  // A locked relation never turns hostile; a unit of player 0 changes nothing.
  World l = fight(0, 1);
  l.relations.Set(2, 1, kRelationLocked);
  flipOnBlowWith(l, 0, 1, 0, blowReverse(l));
  EXPECT_FALSE(l.relations.Hostile(2, 1));
  l.entities[0].Owner = 0;
  l.relations.cells.clear();
  flipOnBlowWith(l, 0, 1, 0, blowReverse(l));
  EXPECT_TRUE(l.relations.cells.empty());
  // Second game area hits: eleven tolerated on a healthy unit, the twelfth turns the side.
  World s = fight(1, 1);
  s.relations.cells.clear();
  for (int i = 1; i <= 12; ++i) {
    flipOnBlowWith(s, 0, 1, 1, reverseHostileOnAreaGate);
    EXPECT_TRUE(s.relations.Hostile(1, 2));
    EXPECT_EQ(s.relations.Hostile(2, 1), i == 12) << i;
  }
}

TEST(KillCredit, TheSpellSlotIsKeptForMagesOnly) {
  // The game-form record decides first, then the unit's own class record, then its mana.
  struct Case {
    const char* name;
    std::uint8_t source_class;
    bool source_fighter;
    bool class_present;
    bool class_fighter;
    std::int32_t max_mana;
    bool mage;
  };
  const Case cases[] = {
      {"a fighter's game-form record", 2, true, true, false, 30, false},
      {"a mage's game-form record", 2, false, true, true, 0, true},
      {"a fighter's class record", 0, false, true, true, 30, false},
      {"a mage's class record", 0, false, true, false, 0, true},
      {"a record of another class falls through", 1, true, false, false, 30, true},
      {"mana alone", 0, false, false, false, 12, true},
      {"no mana", 0, false, false, false, 0, false},
  };
  for (const Case& c : cases) {
    World w = testkit::simWorld({testkit::simUnit(1, 1, 1, 1), testkit::simUnit(2, 2, 1, 2)});
    Entity& a = w.entities[0];
    a.TypeID = 40;
    a.ActorLoad.Source.Class = c.source_class;
    a.ActorLoad.Source.Fighter = c.source_fighter;
    a.NativeClass = {.Present = c.class_present, .Fighter = c.class_fighter};
    a.MaxMana = c.max_mana;
    resolveDamageAttribution(w, 0, 1, 5);
    EXPECT_TRUE(w.entities[1].HasKillCredit) << c.name;
    EXPECT_EQ(w.entities[1].KillCreditSpell, c.mage ? 5 : 0) << c.name;
  }
}

TEST(Skills, MindRulesAndRaiseRows) {
  EXPECT_EQ(mindGain(1, 10, 0), 2);   // 10 x 0.25
  EXPECT_EQ(mindGain(0, 10, 0), 2);   // 30 x 10 / 120
  EXPECT_EQ(mindGain(1, 7, 45), 12);  // 7 x 1.75 = 12.25
  EXPECT_EQ(mindGain(0, 100, 45), 175);
  EXPECT_EQ(xpGain(120, 15), 90);
  World first = fight(0, 1);
  World second = fight(1, 1);
  const std::int32_t t1 = first.rules.SkillXP(1);
  EXPECT_EQ(heldLevel(second, t1), 1);
  EXPECT_EQ(heldLevel(first, t1), 1);  // past T(0)
  EXPECT_EQ(heldLevel(second, t1 - 1), 0);
}

TEST(Skills, AwardsRefusedAndShrunk) {
  // A fighter asked for a school gets nothing; one with no experience slot neither.
  World w = fight(0, 1);
  auto r = awardSkill(w, 0, 3, 50, std::nullopt);
  ASSERT_TRUE(r.has_value());
  EXPECT_FALSE(*r);
  w.entities[0].XPSlot = 0;
  r = awardSkill(w, 0, 0, 50, std::nullopt);
  ASSERT_TRUE(r.has_value());
  EXPECT_FALSE(*r);
  EXPECT_EQ(w.entities[0].SkillXP, (std::array<std::int32_t, 6>{}));

  // Second game: repeated kills of one kind shrink the award, off-main slots take an eighth.
  World s = fight(1, 1);
  s.entities[0].MainSkill = 1;
  s.entities[0].Mind = 0;  // 30 / 120: an amount of 400 gives 100
  s.entities[1].KindWord = 7;
  s.entities[0].victimKinds.entries[0] = {.Kind = 7, .count = 5};
  s.entities[0].victimKinds.n = 1;
  s.rules = s.rules;  // default thresholds
  r = awardSkill(s, 0, 0, 400, 1);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(s.entities[0].SkillXP[1], std::min(66, s.rules.SkillXP(1) - s.rules.SkillXP(0)));
  s.entities[0].MainSkill = 0;
  const std::int32_t before = s.entities[0].SkillXP[1];
  s.entities[0].victimKinds = {};
  r = awardSkill(s, 0, 0, 36, std::nullopt);  // 9, then (9 + 7) / 8
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(s.entities[0].SkillXP[1] - before, 2);

  // A hit on a unit of the same side or a locked ally pays nothing.
  World a = fight(0, 1);
  a.entities[1].Owner = 1;
  EXPECT_FALSE(*awardSkill(a, 0, 0, 50, 1));
  a.entities[1].Owner = 2;
  a.relations.Set(2, 1, kRelationLocked);
  EXPECT_FALSE(*awardSkill(a, 0, 0, 50, 1));
  EXPECT_EQ(a.entities[0].SkillXP[1], 0);
}

TEST(Skills, WornBonusesAndTrainedLevels) {
  World w = fight(0, 1);
  w.equipment[0][3].Code = 9;
  w.equipment[0][3].Effects = {{.Kind = 27, .Mode = 1, .Operand = 0xFFFF},
                               {.Kind = 27, .Mode = 0, .Operand = 5},
                               {.Kind = 33, .Mode = 0, .Operand = 40}};
  EXPECT_EQ(wornSkillBonus(w, 0, 1), 4);  // -1 + 5; the mage bonus is not a fighter's
  w.entities[0].Skill[1] = 10;
  auto t = trainedSkill(w, 0, 1);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(*t, 6);
  writeTrainedSkill(w, 0, 1, 7);
  EXPECT_TRUE(w.entities[0].NativeTraining.Present);
  EXPECT_EQ(w.entities[0].NativeTraining.Levels[1], 7);
  EXPECT_EQ(w.entities[0].Skill[1], 11);
  EXPECT_FALSE(NativeTrainingNeedsProducer(w, 0));
  w.entities[0].Skill[1] = 3;
  EXPECT_TRUE(NativeTrainingNeedsProducer(w, 0));
}

}  // namespace
}  // namespace vellmark::sim
