#include "data/humans.h"

#include <gtest/gtest.h>

#include <limits>

#include "data/tables_fixture_test.h"

namespace vellmark::data {
namespace {

std::vector<std::int32_t> unset(std::size_t n) {
  return std::vector<std::int32_t>(n, -1);
}

TEST(Humans, DefinitionFromAHumansRow) {
  DataBinFixture db;
  std::vector<std::int32_t> params(30);
  for (std::size_t i = 0; i < params.size(); ++i) params[i] = static_cast<std::int32_t>(40 + i);
  db.builder.row(testkit::kHumans, {.name = "Sir Knight", .params = params});
  db.parse();
  auto h = NewHumanDef(db.humans()->EntryName(1), db.humans()->EntryParams(1));
  ASSERT_TRUE(h.has_value()) << h.error().message();
  HumanDef want;
  want.Stats.Body = 40;
  want.Stats.Reaction = 41;
  want.Stats.Mind = 42;
  want.Stats.Spirit = 43;
  want.Health = want.HealthMax = 44;
  want.Mana = want.ManaMax = 45;
  want.Speed = 46;
  want.RotationSpeed = 47;
  want.ScanRange = 48;
  want.Extra9 = 49;
  want.Skill = {50, 51, 52, 53, 54, 55};
  want.TypeID = 56;
  want.Face = 57;
  want.Sex = 58;
  want.AttackChargeTime = 59;
  want.AttackRelaxTime = 60;
  want.TokenSize = 61;
  want.MovementType = 62;
  want.DyingTime = 63;
  want.Extra25 = 65;  // slot 24 (64) is not part of the definition; slots past 25 are ignored
  EXPECT_EQ(*h, want);
}

TEST(Humans, DefaultsAndSpecialSlots) {
  const HumanDef d = HumanDefaults();
  EXPECT_EQ(d, HumanDef{});
  EXPECT_EQ(d.Stats.Body, 30);
  EXPECT_EQ(d.HealthMax, 30);
  EXPECT_EQ(d.RotationSpeed, 16);
  EXPECT_EQ(d.DyingTime, 8);

  std::vector<std::int32_t> p = unset(26);
  p[4] = 50;
  p[24] = 9;
  p[25] = 0;
  auto h = NewHumanDef("A", p);
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(h->Health, 50);
  EXPECT_EQ(h->HealthMax, 50);
  EXPECT_EQ(h->Extra25, 0);
  HumanDef only_health = HumanDefaults();
  only_health.Health = only_health.HealthMax = 50;
  EXPECT_EQ(*h, only_health);
  p[25] = -5;
  EXPECT_EQ(NewHumanDef("A", p)->Extra25, 0);
  p[25] = 3;
  EXPECT_EQ(NewHumanDef("A", p)->Extra25, 3);

  auto bad = NewHumanDef("Squire", unset(25));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(
      bad.error().message(),
      R"(data: human definition "Squire" carries 25 parameter(s); slots 0 to 25 are streamed)");
}

HumanDeriveInput fighterInput() {
  HumanDeriveInput in;
  in.Stats.Body = 30;
  in.Stats.Reaction = 30;
  in.Stats.Mind = 20;
  in.Stats.Spirit = 20;
  in.StatClamp = 50;
  in.Fighter = true;
  in.SkillCap = 100;
  return in;
}

HumanDeriveInput mageInput() {
  HumanDeriveInput in;
  in.Stats.Body = 20;
  in.Stats.Reaction = 25;
  in.Stats.Mind = 40;
  in.Stats.Spirit = 35;
  in.StatClamp = 50;
  in.HasMana = true;
  in.SkillCap = 100;
  return in;
}

TEST(Humans, WorkedDerivations) {
  HumanDerivation d = DeriveHuman(fighterInput());
  ASSERT_FALSE(d.failure.has_value());
  HumanDeriveResult want;
  want.Stats.Body = 30;
  want.Stats.Reaction = 30;
  want.Stats.Mind = 20;
  want.Stats.Spirit = 20;
  want.HealthMax = 70;
  want.ManaMax = 0;
  want.Sight = 1536;
  want.Capacity = 301;
  want.BaseSpeed = 18;
  want.Speed = 18;
  want.Combat.ToHit = 6;
  want.Combat.Defence = 10;
  want.Protections.Protection = {10, 10, 10, 10, 10};
  EXPECT_EQ(d.result, want);

  // The pool counts in whole steps of 5000 (an integer quotient): 4999 adds nothing yet and
  // 9999 no more than 5000 does.
  for (auto [pool, health] :
       {std::pair{4999, 70}, {5000, 86}, {9999, 86}, {10000, 97}, {14999, 97}, {15000, 104}}) {
    HumanDeriveInput pooled = fighterInput();
    pooled.PoolExperience = pool;
    EXPECT_EQ(DeriveHuman(pooled).result.HealthMax, health) << pool;
  }

  HumanDeriveInput loaded = fighterInput();
  loaded.Load = 700;
  EXPECT_EQ(DeriveHuman(loaded).result.Speed, 16);

  d = DeriveHuman(mageInput());
  ASSERT_FALSE(d.failure.has_value());
  want = {};
  want.Stats.Body = 20;
  want.Stats.Reaction = 25;
  want.Stats.Mind = 40;
  want.Stats.Spirit = 35;
  want.HealthMax = 21;
  want.ManaMax = 89;
  want.Sight = 1689;
  want.Capacity = 201;
  want.BaseSpeed = 17;
  want.Speed = 17;
  want.Combat.ToHit = 3;
  want.Combat.Defence = 8;
  want.Protections.Protection = {17, 17, 17, 17, 17};
  EXPECT_EQ(d.result, want);

  HumanDeriveInput pooled_mage = mageInput();
  pooled_mage.PoolExperience = 5000;
  d = DeriveHuman(pooled_mage);
  EXPECT_EQ(d.result.HealthMax, 28);
  EXPECT_EQ(d.result.ManaMax, 107);
}

TEST(Humans, SpeedUnderLoad) {
  struct Case {
    std::int32_t load, modifier;
    bool rider;
    std::int32_t speed, kept;
  };
  const Case cases[] = {
      {300, 0, false, 18, 0},  // just below the capacity of 301
      {301, 0, false, 17, 0},    {602, 0, false, 16, 0},
      {1000000, 0, false, 6, 0},  // floored at 6
      {1000000, 2, false, 8, 2},  // the modifier comes after the floor
      {0, -50, false, -32, 0},    // a negative speed keeps no modifier
      {0, 3, false, 21, 3},      {0, 0, true, 28, 0},
      {0, 65536, false, 18, 0},  // the modifier is 16 bits
  };
  for (const Case& c : cases) {
    HumanDeriveInput in = fighterInput();
    in.Load = c.load;
    in.SpeedModifier = c.modifier;
    in.Rider = c.rider;
    const HumanDeriveResult r = DeriveHuman(in).result;
    EXPECT_EQ(r.Speed, c.speed) << c.load << " " << c.modifier;
    EXPECT_EQ(r.SpeedModifier, c.kept) << c.load << " " << c.modifier;
  }
  HumanDeriveInput slow = fighterInput();
  slow.Stats.Reaction = 11;
  EXPECT_EQ(DeriveHuman(slow).result.BaseSpeed, 11);
  slow.AuthoredSpeed = 4;
  slow.Load = 301;
  EXPECT_EQ(DeriveHuman(slow).result.BaseSpeed, 4);
  EXPECT_EQ(DeriveHuman(slow).result.Speed, 6);
}

TEST(Humans, SkillsAndTheWeaponSkill) {
  struct Case {
    std::int32_t level, bonus, cap, want;
  };
  for (Case c : {Case{150, 10, 100, 110},
                 {150, 10, 150, 160},
                 {150, 10, 0, 110},
                 {20, -200, 100, 0},
                 {100, 300, 100, 255}}) {
    HumanDeriveInput in = fighterInput();
    in.Skill[3] = c.level;
    in.SkillBonus[3] = c.bonus;
    in.SkillCap = c.cap;
    EXPECT_EQ(DeriveHuman(in).result.Skill[3], c.want) << c.level << " " << c.bonus;
  }
  HumanDeriveInput in = fighterInput();
  in.Skill = {500, 1, 50, 3, 4, 5};
  in.SkillBonus[0] = 7;  // slot 0 is copied as it is
  for (std::int32_t slot : {0, 6, -1}) {
    in.AttackSkill = slot;
    const HumanDeriveResult r = DeriveHuman(in).result;
    EXPECT_EQ(r.Skill[0], 500);
    EXPECT_EQ(r.Combat.ToHit, 6) << slot;
    EXPECT_EQ(r.Combat.DamageBase, 0) << slot;
  }
  in.AttackSkill = 2;
  HumanDeriveResult r = DeriveHuman(in).result;
  EXPECT_EQ(r.Combat.ToHit, 156);
  EXPECT_EQ(r.Combat.DamageBase, 10);
  EXPECT_EQ(r.Combat.DamageSpread, 0);
}

TEST(Humans, GearBonusesAndAuthoredValues) {
  HumanDeriveInput in = fighterInput();
  in.HealthMaxBonus = 30;
  in.ManaMaxBonus = 12;
  in.SightBonus = 100;
  in.CapacityBonus = 50;
  in.Combat.ToHit = 4;
  in.Combat.DamageBase = 250;
  in.Combat.DamageSpread = 7;
  in.Combat.Defence = -20;
  in.Combat.Absorption = -3;
  in.Protections.Protection = {5, -50, 90, 0, 1000};
  in.Protections.Resistance = {1, 2, 3, 4, -5};
  in.Stats.Body = 60;  // clamped to 50 + 5
  in.StatBonus[0] = 5;
  HumanDeriveResult r = DeriveHuman(in).result;
  EXPECT_EQ(r.Stats.Body, 55);
  EXPECT_EQ(r.HealthMax, 317 + 30);
  EXPECT_EQ(r.ManaMax, 12);  // no mana pool: the bonus alone
  EXPECT_EQ(r.Sight, 1536 + 100);
  EXPECT_EQ(r.Capacity, 551 + 50);
  EXPECT_EQ(r.Combat.ToHit, 41 + 4);
  EXPECT_EQ(r.Combat.DamageBase, 3);  // 9 + 250, modulo 256
  EXPECT_EQ(r.Combat.DamageSpread, 16);
  EXPECT_EQ(r.Combat.Defence, 0);
  EXPECT_EQ(r.Combat.Absorption, 0);
  EXPECT_EQ(r.Protections.Protection, (std::array<std::int32_t, 5>{15, 0, 80, 10, 80}));
  EXPECT_EQ(r.Protections.Resistance, in.Protections.Resistance);

  in.AuthoredHealthMax = 120;
  in.AuthoredManaMax = 9;
  in.AuthoredSight = 7;
  r = DeriveHuman(in).result;
  EXPECT_EQ(r.HealthMax, 120);
  EXPECT_EQ(r.ManaMax, 9);
  EXPECT_EQ(r.Sight, 7 * 256 + 100);

  HumanDeriveInput frail = fighterInput();
  frail.Stats.Body = 0;
  EXPECT_EQ(DeriveHuman(frail).result.HealthMax, 0);
  frail.HealthMaxBonus = 5;
  EXPECT_EQ(DeriveHuman(frail).result.HealthMax, 5);

  HumanDeriveInput wise = mageInput();
  wise.Stats.Spirit = 90;
  wise.StatClamp = 100;
  wise.Protections.Protection = {0, 100, -45, 0, 0};
  EXPECT_EQ(DeriveHuman(wise).result.Protections.Protection,
            (std::array<std::int32_t, 5>{45, 100, 0, 45, 45}));

  HumanDeriveInput sharp = fighterInput();
  sharp.Combat.ToHit = 32767;  // the attack is kept in 16 bits
  EXPECT_EQ(DeriveHuman(sharp).result.Combat.ToHit, -32763);
}

TEST(Humans, HugeStatsFailTheDerivation) {
  HumanDeriveInput in = fighterInput();
  in.Stats.Body = 1000;
  in.StatClamp = 1000;
  HumanDerivation d = DeriveHuman(in);
  ASSERT_TRUE(d.failure.has_value());
  EXPECT_EQ(d.failure->message(), "Human arithmetic exceeds the proven signed-qword domain");
  HumanDeriveResult stats_only;
  stats_only.Stats.Body = 1000;
  stats_only.Stats.Reaction = 30;
  stats_only.Stats.Mind = 20;
  stats_only.Stats.Spirit = 20;
  EXPECT_EQ(d.result, stats_only);

  // A mage's health survives; the mana of a huge spirit fails.
  HumanDeriveInput m = mageInput();
  m.Stats.Spirit = 800;
  m.StatClamp = 1000;
  d = DeriveHuman(m);
  ASSERT_TRUE(d.failure.has_value());
  EXPECT_EQ(d.result.HealthMax, 21);
  EXPECT_EQ(d.result.ManaMax, 0);
  EXPECT_EQ(d.result.Sight, 0);

  EXPECT_EQ(*humanFTOL(-2.9), -2);
  EXPECT_FALSE(humanFTOL(9223372036854775808.0).has_value());
  EXPECT_NEAR(logBase11(1.1 * 1.1), 2.0, 1e-12);
}

TEST(Humans, ExtremeInputsStayDefined) {
  // Every number at its extreme: the arithmetic must stay defined and refuse what it cannot
  // convert.
  for (std::int32_t v :
       {std::numeric_limits<std::int32_t>::min(), -1, std::numeric_limits<std::int32_t>::max()}) {
    HumanDeriveInput in;
    for (std::int32_t* f : {&in.Stats.Body,
                            &in.Stats.Reaction,
                            &in.Stats.Mind,
                            &in.Stats.Spirit,
                            &in.StatClamp,
                            &in.AttackSkill,
                            &in.PoolExperience,
                            &in.Load,
                            &in.SkillCap,
                            &in.SpeedModifier,
                            &in.CapacityBonus,
                            &in.HealthMaxBonus,
                            &in.ManaMaxBonus,
                            &in.SightBonus,
                            &in.Combat.ToHit,
                            &in.Combat.DamageBase,
                            &in.Combat.DamageSpread,
                            &in.Combat.Defence,
                            &in.Combat.Absorption,
                            &in.AuthoredSpeed,
                            &in.AuthoredSight,
                            &in.AuthoredHealthMax,
                            &in.AuthoredManaMax}) {
      *f = v;
    }
    in.StatBonus.fill(v);
    in.Skill.fill(v);
    in.SkillBonus.fill(v);
    in.Protections.Protection.fill(v);
    in.Protections.Resistance.fill(v);
    in.Fighter = true;
    in.HasMana = true;
    const HumanDerivation d = DeriveHuman(in);
    EXPECT_EQ(d.failure.has_value(), v != -1) << v;
    if (v == -1) {
      EXPECT_EQ(d.result.HealthMax, -1);  // the authored value
      EXPECT_EQ(d.result.Capacity, -20);  // Body min(-1, -1 + -1): 10 x -2 + 1, plus -1
      EXPECT_EQ(d.result.Combat.Defence, 0);
      EXPECT_EQ(d.result.Protections.Protection, (std::array<std::int32_t, 5>{0, 0, 0, 0, 0}));
    }
  }
  std::vector<std::int32_t> params(26, std::numeric_limits<std::int32_t>::min());
  auto h = NewHumanDef("Extreme", params);
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(h->Stats.Body, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(h->Extra25, 0);
}

}  // namespace
}  // namespace vellmark::data
