#include "data/humanstate.h"

#include <gtest/gtest.h>

namespace vellmark::data {
namespace {

// The plain fighter of the derivation examples, as the game's record holds him.
HumanState fighterState() {
  HumanState s;
  s.Stats.Body = 30;
  s.Stats.Reaction = 30;
  s.Stats.Mind = 20;
  s.Stats.Spirit = 20;
  s.Health = 500;
  s.Fighter = true;
  s.Weight = 10;
  s.InventoryWeight = 100;
  return s;
}

HumanState mageState() {
  HumanState s;
  s.Stats.Body = 20;
  s.Stats.Reaction = 25;
  s.Stats.Mind = 40;
  s.Stats.Spirit = 35;
  s.Health = 10;
  s.ManaMax = 1;  // a mana pool
  s.Mana = 500;
  return s;
}

TEST(HumanState, DeriveWritesTheGamesFields) {
  HumanState s = fighterState();
  s.Modifier.Defence.Protection[0] = 7;
  s.Modifier.Defence.Resistance[0] = 8;
  s.Modifier.Defence.Resistance[2] = 30;
  s.Modifier.Attack.ElementalBase = 4;
  s.Modifier.Attack.ElementalKind = 2;
  s.Defence.Protection[3] = 999;  // cleared by the derivation
  auto d = s.WithRules(rules::Default()).Derive();
  ASSERT_TRUE(d.has_value()) << d.error().message();
  EXPECT_EQ(d->HealthMax, 70);
  EXPECT_EQ(d->Health, 70);
  EXPECT_EQ(d->ManaMax, 0);
  EXPECT_EQ(d->Sight, 1536);
  EXPECT_EQ(d->Capacity, 301);
  EXPECT_EQ(d->Speed, 18);
  EXPECT_EQ(d->MoverSpeed, 18);
  EXPECT_EQ(d->Load, 60);  // half of 100, plus 10 in full
  EXPECT_EQ(d->Attack.ToHit, 6);
  EXPECT_EQ(d->Attack.ElementalBase, 4);
  EXPECT_EQ(d->Attack.ElementalKind, 2);
  HumanDefence want;
  want.Defence = 10;
  want.Protection = {7, 10, 10, 10, 10, 10};
  want.Resistance = {8, 0, 30, 0, 0, 0};
  EXPECT_EQ(d->Defence, want);
  EXPECT_EQ(d->ManaFloor, 0);
  EXPECT_EQ(d->AttachedRules(), nullptr);

  auto m = mageState().Derive();
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->HealthMax, 21);
  EXPECT_EQ(m->Health, 10);
  EXPECT_EQ(m->ManaMax, 89);
  EXPECT_EQ(m->Mana, 89);
  EXPECT_EQ(m->ManaFloor, 89);
  EXPECT_EQ(m->Sight, 1689);
  HumanState owned = mageState();
  owned.HasOwner = true;
  owned.ManaReservePercent = 25;
  EXPECT_EQ(owned.Derive()->ManaFloor, 22);
}

TEST(HumanState, ManaAndLoadCorners) {
  HumanState s = fighterState();
  s.Mana = 5;  // no mana pool: the mana goes
  EXPECT_EQ(s.Derive()->Mana, 0);
  s.InventoryWeight = 70000;
  EXPECT_EQ(s.Derive()->Load, 32000);
  EXPECT_EQ(s.Derive()->Speed, 6);
  s.InventoryWeight = -100;  // a load below zero is stored as 0
  s.Weight = 0;
  EXPECT_EQ(s.Derive()->Load, 0);
  // Modifiers are two's complement: a negative speed bonus slows.
  s = fighterState();
  s.Modifier.Speed = 0xFFFE;
  s.Modifier.Defence.Protection[1] = 0xFFFB;
  auto d = s.Derive();
  EXPECT_EQ(d->Speed, 16);
  EXPECT_EQ(d->Modifier.Speed, 0xFFFE);
  EXPECT_EQ(d->Defence.Protection[1], 5);
}

TEST(HumanState, RulesAttachForOneOperation) {
  HumanState s = fighterState();
  s.Stats.Body = 60;
  s.Modifier.StatCap[0] = 5;
  EXPECT_EQ(s.Derive()->Stats.Body, 55);
  const HumanState with = s.WithRules(rules::Default().WithClassStatCaps());
  EXPECT_EQ(with.AttachedRules()->StatClamp(), 100);
  EXPECT_EQ(with.Derive()->Stats.Body, 60);
  // School pools count the schools' experience, not the stored total.
  HumanState pooled = fighterState();
  pooled.Experience = 5000;
  EXPECT_EQ(pooled.Derive()->HealthMax, 86);
  EXPECT_EQ(pooled.WithRules(rules::Default().WithSchoolPoolExperience()).Derive()->HealthMax, 70);
  pooled.SkillXP = {0, 2500, 2500, 0, 0, 0};
  EXPECT_EQ(pooled.WithRules(rules::Default().WithSchoolPoolExperience()).Derive()->HealthMax, 86);
}

TEST(HumanState, FailedDerivationsAreReported) {
  // A stored total read as a negative pool has no logarithm.
  HumanState s = fighterState();
  s.Experience = 0xF0000000;
  auto d = s.Derive();
  ASSERT_FALSE(d.has_value());
  EXPECT_EQ(d.error().message(), "Human arithmetic exceeds the proven signed-qword domain");
  EXPECT_FALSE(s.Train(2).has_value());
  s.Capacity = 301;
  s.InventoryWeight = 1000;
  EXPECT_FALSE(s.RefreshInventoryLoad().has_value());
}

TEST(HumanState, Training) {
  HumanState s = fighterState();
  s.Base.Skill = {0, 1, 2, 4, 0, 0};
  s.Attack.Skill = {9, 7, 7, 7, 7, 7};
  s.SkillXP[3] = 500;
  s.Experience = 1000;
  auto t = s.Train(3);
  ASSERT_TRUE(t.has_value()) << t.error().message();
  EXPECT_EQ(t->Base.Skill, (std::array<std::uint16_t, 6>{0, 1, 2, 5, 0, 0}));
  EXPECT_EQ(t->Attack.Skill, (std::array<std::uint16_t, 6>{9, 1, 2, 5, 0, 0}));
  EXPECT_EQ(t->SkillXP[3], 611u);
  EXPECT_EQ(t->Experience, 1111u);
  EXPECT_EQ(t->HealthMax, 70);  // derived afterwards

  // The experience total wraps as the game's 32 bits do.
  s.Experience = 0;
  s.SkillXP[3] = 700;
  EXPECT_EQ(s.Train(3)->Experience, 0xFFFFFFFFu - 88);

  for (int slot : {0, 6, -1}) {
    auto bad = s.Train(slot);
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().message(), "unsupported Human skill index");
  }
  s.Attack.Active = 7;
  EXPECT_EQ(s.Train(1).error().message(), "unsupported Human skill index");

  s.Base.Skill[1] = 10;
  EXPECT_EQ(*s.TrainingPrice(1), 518);
  EXPECT_EQ(*s.TrainingPrice(2), 242);
  EXPECT_EQ(s.TrainingPrice(0).error().message(), "school training requires slot 1 through 5");
  s.Base.Skill[4] = 500;
  EXPECT_FALSE(s.TrainingPrice(4).has_value());
  s.Attack.Active = 0;
  EXPECT_FALSE(s.Train(4).has_value());  // 501 is past the trainable range
}

TEST(HumanState, RefreshingTheLoad) {
  HumanState s = fighterState();
  s.Capacity = 301;
  s.Weight = 0;
  s.Load = 250;
  s.Speed = 99;  // not re-derived unless the band changes
  s.InventoryWeight = 580;
  auto r = s.RefreshInventoryLoad();
  ASSERT_TRUE(r.has_value());
  EXPECT_FALSE(r->changed);
  EXPECT_EQ(r->state.Load, 290);
  EXPECT_EQ(r->state.Speed, 99);

  s.InventoryWeight = 620;
  r = s.WithRules(rules::Default()).RefreshInventoryLoad();
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(r->changed);
  EXPECT_EQ(r->state.Load, 310);
  EXPECT_EQ(r->state.Speed, 17);
  EXPECT_EQ(r->state.AttachedRules(), nullptr);

  s.InventoryWeight = 70000;
  EXPECT_EQ(s.RefreshInventoryLoad()->state.Load, 32000);

  s.Capacity = 0;
  EXPECT_EQ(s.RefreshInventoryLoad().error().message(),
            "Human load refresh would divide by zero capacity");
}

TEST(HumanState, ProjectionErrors) {
  struct Case {
    std::uint8_t active, base, spread, kind, second, modifier_second;
    const char* projection;
    const char* fighter;
  };
  const char* kActive = "unsupported Human active skill index";
  const char* kElement = "unsupported Human elemental protection selector";
  const char* kSecond =
      "SAV Human native fallback cannot derive the second physical damage component";
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0, "", ""},
      {6, 0, 0, 0, 0, 0, kActive, kActive},
      {0, 3, 0, 0, 0, 0, kElement, kElement},
      {0, 0, 3, 6, 0, 0, kElement, kElement},
      {0, 3, 0, 4, 0, 0, "", ""},
      {0, 0, 0, 9, 0, 0, "", ""},
      {0, 0, 0, 0, 2, 0, "", kSecond},
      {0, 0, 0, 0, 0, 2, "", kSecond},
      {6, 0, 0, 0, 2, 0, kActive, kActive},
  };
  for (const Case& c : cases) {
    HumanState s;
    s.Attack.Active = c.active;
    s.Attack.ElementalBase = c.base;
    s.Attack.ElementalSpread = c.spread;
    s.Attack.ElementalKind = c.kind;
    s.Attack.SecondSpread = c.second;
    s.Modifier.Attack.SecondBase = c.modifier_second;
    const auto p = s.ProjectionError();
    const auto f = s.FighterProjectionError();
    EXPECT_EQ(p ? p->message() : "", c.projection);
    EXPECT_EQ(f ? f->message() : "", c.fighter);
  }
}

TEST(HumanState, ReadingTheRecord) {
  struct Case {
    std::uint16_t reaction, type_id, speed_modifier;
    std::int32_t want;
  };
  for (Case c : {Case{11, 0, 0, 11},
                 {30, 0, 0, 18},
                 {30, 19, 2, 30},
                 {30, 21, 0, 28},
                 {30, 0, 0xFFEC, -2}}) {
    HumanState s;
    s.Stats.Reaction = c.reaction;
    s.TypeID = c.type_id;
    s.Modifier.Speed = c.speed_modifier;
    EXPECT_EQ(s.NativeMovementBase(), c.want) << c.reaction << " " << c.type_id;
  }

  HumanState s = *fighterState().Derive();
  s.Attack.Skill = {3, 0, 0, 0, 0, 0};
  s.Attack.Active = 2;
  s.Attack.SecondBase = 1;
  s.Attack.ElementalBase = 6;
  s.Attack.ElementalSpread = 2;
  s.Attack.ElementalKind = 3;
  s.SkillXP = {1, 2, 3, 4, 5, 0xFFFFFFFF};
  s.Modifier.HealthRegeneration = 0xFFFF;
  s.Modifier.Speed = 1;
  Weapon bow;
  bow.AttackType = 10;
  bow.Range = 7;
  bow.ChargeTime = 12;
  bow.RelaxTime = -1;
  const Derived d = s.Derived(&bow, 16);
  EXPECT_EQ(d.Combat.Reach, 7);
  EXPECT_EQ(d.Combat.AttackChargeTime, 12);
  EXPECT_EQ(d.Combat.AttackRelaxTime, 4);
  EXPECT_EQ(d.Combat.Values.ToHit, 6);  // read from the record, not folded again
  EXPECT_EQ(d.Combat.Values.Defence, 10);
  EXPECT_EQ(d.Combat.SkillSlot, 2);
  EXPECT_EQ(d.Combat.SecondBase, 1);
  EXPECT_EQ(d.SecondaryDamage, (Secondary{6, 2, 2}));
  EXPECT_EQ(d.SkillXP[5], -1);
  EXPECT_EQ(d.Speed, 19);
  EXPECT_EQ(d.SpeedModifier, 1);
  EXPECT_EQ(d.Sight, 6);
  EXPECT_EQ(d.HealthRegeneration, -1);
  EXPECT_EQ(d.RotationSpeed, 16);
  EXPECT_EQ(d.HealthMax, 70);
  EXPECT_EQ(d.Capacity, 301);
  EXPECT_EQ(d.Protections.Protection, (std::array<std::int32_t, 5>{10, 10, 10, 10, 10}));
  s.Attack.ElementalBase = 0;
  s.Attack.ElementalSpread = 0;
  EXPECT_EQ(s.Derived(nullptr, 0).SecondaryDamage, (Secondary{0, 0, 0}));
  s.Attack.ElementalSpread = 1;
  s.Attack.ElementalKind = 0;
  EXPECT_EQ(s.Derived(nullptr, 0).SecondaryDamage, (Secondary{0, 1, 255}));

  const Hero h = s.Hero();
  EXPECT_EQ(h.Stats.Body, 30);
  EXPECT_EQ(h.Skill[0], 3);
  EXPECT_EQ(h.AuthoredSpeed, 0);
}

}  // namespace
}  // namespace vellmark::data
