#include "data/heroes.h"

#include <gtest/gtest.h>

namespace vellmark::data {
namespace {

Hero knight() {
  Hero h;
  h.Stats.Body = 30;
  h.Stats.Reaction = 30;
  h.Stats.Mind = 20;
  h.Stats.Spirit = 20;
  return h;
}

Weapon heroWeapon(std::int32_t attack_type, std::int32_t charge = 9, std::int32_t relax = -1) {
  Weapon w;
  w.AttackType = attack_type;
  w.DamageBase = 5;
  w.DamageSpread = 3;
  w.ToHit = 4;
  w.Defence = 2;
  w.Range = 1;
  w.ChargeTime = charge;
  w.RelaxTime = relax;
  return w;
}

TEST(Heroes, RecomputeOfAPlainFighter) {
  const Derived d = knight().Recompute(Profile{.Fighter = true}, Loadout{});
  EXPECT_EQ(d.HealthMax, 70);
  EXPECT_EQ(d.ManaMax, 0);
  EXPECT_EQ(d.Sight, 6);
  EXPECT_EQ(d.Speed, 18);
  EXPECT_EQ(d.Capacity, 301);
  EXPECT_EQ(d.Experience, 0);
  EXPECT_EQ(d.Protections.Protection, (std::array<std::int32_t, 5>{10, 10, 10, 10, 10}));
  Combat want;
  want.Values.ToHit = 6;
  want.Values.Defence = 10;
  want.AttackChargeTime = 8;
  want.AttackRelaxTime = 4;
  want.Reach = 1;
  EXPECT_EQ(d.Combat, want);
  EXPECT_EQ(d.ClampPools(500, -3), (std::pair<std::int32_t, std::int32_t>{70, -3}));

  // A mage's mana comes with the mana column.
  Hero m;
  m.Stats.Body = 20;
  m.Stats.Reaction = 25;
  m.Stats.Mind = 40;
  m.Stats.Spirit = 35;
  EXPECT_EQ(m.Recompute(Profile{.ManaColumn = true}, Loadout{}).ManaMax, 89);
  EXPECT_EQ(m.Recompute(Profile{}, Loadout{}).ManaMax, 0);
  EXPECT_EQ(m.Recompute(Profile{}, Loadout{}).HealthMax, 21);
}

TEST(Heroes, StatsAfterClampAndGear) {
  struct Case {
    std::int32_t body, bonus;
    bool class_caps;
    std::int32_t want;
  };
  for (Case c : {Case{60, 5, false, 55},
                 {60, 5, true, 65},
                 {60, 60, true, 100},
                 {40, 0, false, 40},
                 {40, -10, false, 30}}) {
    Hero h = knight();
    h.Stats.Body = c.body;
    Loadout l;
    l.Mod.Stats.Body = c.bonus;
    if (c.class_caps) l.Rules = rules::Default().WithClassStatCaps();
    EXPECT_EQ(h.Recompute(Profile{}, l).Stats.Body, c.want) << c.body << " " << c.bonus;
  }
}

TEST(Heroes, ExperienceOfTheSkills) {
  Hero h = knight();
  h.Skill = {100, 100, 100, 100, 100, 100};
  Derived d = h.Recompute(Profile{}, Loadout{});
  EXPECT_EQ(d.Experience, 6 * 13779612);
  EXPECT_EQ(d.SkillXP[3], 13779612);
  h.Skill = {0, 1, 2, 500, 0, 0};
  d = h.Recompute(Profile{}, Loadout{});
  EXPECT_EQ(d.SkillXP, (std::array<std::int32_t, 6>{0, 100, 210, 2147483647, 0, 0}));
  EXPECT_EQ(d.Experience, 2147483647);
  const std::array<std::int32_t, 6> huge = {2000000000, 2000000000, 2000000000,
                                            2000000000, 2000000000, 2000000000};
  d = knight().RecomputeWithSkillXP(Profile{}, Loadout{}, huge);
  EXPECT_EQ(d.Experience, 2147483647);
  EXPECT_EQ(d.SkillXP, huge);

  // The experience pool grows health; with school pools slot 0 stays out of it.
  const std::array<std::int32_t, 6> general = {5000, 0, 0, 0, 0, 0};
  Loadout pools;
  pools.Rules = rules::Default().WithSchoolPoolExperience();
  EXPECT_EQ(knight().RecomputeWithSkillXP(Profile{.Fighter = true}, Loadout{}, general).HealthMax,
            86);
  EXPECT_EQ(knight().RecomputeWithSkillXP(Profile{.Fighter = true}, pools, general).HealthMax, 70);
}

TEST(Heroes, WeaponsAndTheirSkills) {
  Hero h = knight();
  h.Skill = {7, 0, 50, 0, 0, 0};
  Loadout l;
  l.Weapon = heroWeapon(2);
  Derived d = h.Recompute(Profile{}, l);
  EXPECT_EQ(d.Combat.SkillSlot, 2);
  EXPECT_EQ(d.Combat.Values.ToHit, 6 + 4 + 150);
  EXPECT_EQ(d.Combat.Values.DamageBase, 5 + 10);
  EXPECT_EQ(d.Combat.Values.DamageSpread, 3);
  EXPECT_EQ(d.Combat.Values.Defence, 10 + 2);
  EXPECT_EQ(d.Combat.AttackChargeTime, 9);
  EXPECT_EQ(d.Combat.AttackRelaxTime, 4);

  for (std::int32_t type : {0, 6, 9}) {
    l.Weapon = heroWeapon(type);
    d = h.Recompute(Profile{}, l);
    EXPECT_EQ(d.Combat.SkillSlot, 0) << type;
    EXPECT_EQ(d.Combat.Values.ToHit, 6 + 4) << type;
    EXPECT_EQ(d.Combat.Values.DamageBase, 5) << type;
  }
  // Ranged: the general skill aids the aim, the weapon's damage is the second damage.
  l.Weapon = heroWeapon(11);
  d = h.Recompute(Profile{}, l);
  EXPECT_EQ(d.Combat.SkillSlot, 0);
  EXPECT_EQ(d.Combat.Values.ToHit, 6 + 7);
  EXPECT_EQ(d.Combat.Values.DamageBase, 0);
  EXPECT_EQ(d.SecondaryDamage, (Secondary{5, 3, 0}));
  // Worn gear with its own second damage replaces it.
  l.Mod.HasSecondaryDamage = true;
  l.Mod.SecondaryDamage = {9, 9, 2};
  EXPECT_EQ(h.Recompute(Profile{}, l).Combat.SecondaryDamage, (Secondary{9, 9, 2}));

  const Combat bare = knight().Derive(nullptr);
  EXPECT_EQ(bare.AttackChargeTime, 8);
  EXPECT_EQ(bare.AttackRelaxTime, 4);
  EXPECT_EQ(bare.Reach, 1);
  EXPECT_EQ(bare.SkillSlot, 0);
  EXPECT_EQ(bare.Values.ToHit, 6);
  const Weapon axe = heroWeapon(2);
  EXPECT_EQ(knight().Derive(&axe).Values.DamageBase, 5);
}

TEST(Heroes, GearBonusesReachTheRecord) {
  Loadout l;
  l.Mod.Speed = 2;
  l.Mod.Sight = 1;
  l.Mod.RotationSpeed = 3;
  l.Mod.HealthRegeneration = 4;
  l.Mod.ManaRegeneration = 5;
  l.Mod.HealthMax = 6;
  l.Mod.SkillBonus = {4, 0, 0, 0, 0, 0};
  l.Mod.Combat.Absorption = 3;
  l.Mod.Protections.Protection = {1, 2, 3, 4, 5};
  l.Mod.Protections.Resistance = {6, 7, 8, 9, 10};
  l.RotationSpeed = 16;
  Hero h = knight();
  h.Skill[0] = 250;
  // No experience, so that only the gear moves the values.
  const Derived d = h.RecomputeWithSkillXP(Profile{.Fighter = true}, l, {});
  EXPECT_EQ(d.Speed, 20);
  EXPECT_EQ(d.SpeedModifier, 2);
  EXPECT_EQ(d.Sight, 7);
  EXPECT_EQ(d.RotationSpeed, 19);
  EXPECT_EQ(d.HealthRegeneration, 4);
  EXPECT_EQ(d.ManaRegeneration, 5);
  EXPECT_EQ(d.HealthMax, 76);
  EXPECT_EQ(d.Skill[0], 254);  // no cap on the general skill
  EXPECT_EQ(d.Combat.Values.Absorption, 3);
  EXPECT_EQ(d.Protections.Protection, (std::array<std::int32_t, 5>{11, 12, 13, 14, 15}));
  EXPECT_EQ(d.Protections.Resistance, l.Mod.Protections.Resistance);

  Hero authored = knight();
  authored.AuthoredSight = 9;
  authored.AuthoredSpeed = 5;
  EXPECT_EQ(authored.Sight(), 9);
  EXPECT_EQ(authored.Speed(), 5);
  EXPECT_EQ(knight().Speed(), 18);
  Hero learned = knight();
  learned.Skill = {0, 3, 0, 0, 0, 10};
  EXPECT_EQ(learned.Reward(), (Reward{20, {0, 331, 0, 0, 0, 1593}}));
}

TEST(Heroes, DefinitionsWithALoadout) {
  HumanDef def;  // the defaults: Body 30, Reaction 30, Mind 20, Spirit 20
  def.AttackChargeTime = 11;
  def.AttackRelaxTime = 6;
  def.RotationSpeed = 16;
  def.Skill[1] = 20;
  Loadout l;
  l.RotationSpeed = 99;  // the definition's own turning speed stands
  l.Mod.RotationSpeed = 2;
  Derived d = DerivedWithLoadout(def, Profile{.Fighter = true}, l);
  EXPECT_EQ(d.Combat.AttackChargeTime, 11);
  EXPECT_EQ(d.Combat.AttackRelaxTime, 6);
  EXPECT_EQ(d.RotationSpeed, 18);
  EXPECT_EQ(d.Skill[1], 20);
  EXPECT_EQ(d.SkillXP[1], 5727);
  l.Weapon = heroWeapon(1, -1, 3);
  d = DerivedWithLoadout(def, Profile{}, l);
  EXPECT_EQ(d.Combat.AttackChargeTime, 11);
  EXPECT_EQ(d.Combat.AttackRelaxTime, 3);
  EXPECT_EQ(d.Combat.Values.ToHit, 6 + 4 + 60);
}

TEST(Heroes, RepairSkillLevels) {
  struct Case {
    std::int32_t level, xp, want;
  };
  for (Case c : {Case{5, 600, 5},
                 {5, 771, 5},
                 {5, 772, 7},
                 {5, 5000, 19},
                 {0, 100000, 0},
                 {-4, 100000, -4},
                 {99, 99999999, 100},
                 {100, 99999999, 100},
                 {120, 5, 120},
                 {98, 13779612, 100},
                 {98, 12526829, 98}}) {
    EXPECT_EQ(RepairSkillLevel(c.level, c.xp), c.want) << c.level << " " << c.xp;
  }
}

class Appearances : public ::testing::Test {
 protected:
  static Equipment worn(int weapon_row, bool shield, int armour_kind = -1) {
    Equipment e;
    if (weapon_row != 0) e.SetCode(1, composeItemCode(0, 1, 0, weapon_row));
    if (shield) e.SetCode(2, composeItemCode(0, 2, 0, 1));
    if (armour_kind >= 0) e.SetCode(8, composeItemCode(armour_kind, 8, 0, 2));
    return e;
  }
  const BodyList list = ParseBodyList("unarmed\r\nswordsman\r\naxeman\r\nbowman\r\n");
};

TEST_F(Appearances, BodiesFoldersAndClasses) {
  const BodyList modded =
      list.WithoutShieldForm("bowman").WithWeaponBody(3, "berserker").WithModBody("berserker", {});
  struct Case {
    const BodyList& list;
    bool mage, unarmed;
    Equipment worn;
    Appearance want;
  };
  const Case cases[] = {
      {list, false, false, worn(2, false), {"swordsman", "heroes_l", 3, true}},
      {list, false, false, worn(2, true), {"swordsman_", "heroes_l", 4, true}},
      {list, false, false, worn(0, false), {"unarmed", "heroes_l", 1, true}},
      {list, false, true, worn(2, true), {"unarmed", "heroes_l", 1, true}},
      {list, true, false, worn(0, false), {"mage", "heroes", 23, true}},
      {list, true, true, worn(2, true), {"mage_st", "heroes", 24, true}},
      {list, true, false, worn(2, true), {"swordsman_", "heroes", 4, true}},
      {list, true, false, worn(0, true, 9), {"unarmed_", "heroes", 2, true}},
      {modded, false, false, worn(4, true), {"bowman", "heroes_l", 1, true}},
      {modded, false, false, worn(3, true), {"berserker", "heroes_l", 8, true}},
      {modded.WithModBody("berserker_", {}),
       false,
       false,
       worn(3, true),
       {"berserker_", "heroes_l", 8, true}},
      {modded, false, false, worn(3, false), {"berserker", "heroes_l", 7, true}},
      {list, false, false, worn(2, false, 3), {"swordsman", "heroes", 3, true}},
      {list, false, false, worn(2, false, 7), {"swordsman", "heroes", 3, true}},
      {list, false, false, worn(2, false, 8), {"swordsman", "heroes_l", 3, true}},
      {list, false, false, worn(2, false, 13), {"swordsman", "heroes_l", 3, true}},
      {list, false, false, worn(2, false, 14), {"swordsman", "heroes", 3, true}},
      {list, false, false, worn(2, false, 15), {"swordsman", "heroes_l", 3, true}},
      {list, false, false, worn(9, false), {"", "heroes_l", 1, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HeroAppearance(c.list, c.mage, c.unarmed, c.worn), c.want)
        << c.want.Body << " " << c.want.Folder;
  }
}

TEST_F(Appearances, ClassNamesAndArmour) {
  EXPECT_TRUE(HeroClassMatched(list, false, false, worn(2, true)));
  EXPECT_TRUE(HeroClassMatched(list, true, false, worn(0, false)));
  EXPECT_FALSE(HeroClassMatched(list, false, false, worn(4, true)));  // no "bowman_"
  EXPECT_FALSE(HeroClassMatched(list, false, false, worn(9, false)));
  // Mod bodies never make the class.
  EXPECT_TRUE(HeroClassMatched(list.WithWeaponBody(3, "berserker"), false, false, worn(3, false)));
  EXPECT_EQ(HeroArmourFacts(worn(2, false, 11)), (ArmourFacts{11, true}));
  EXPECT_EQ(HeroArmourFacts(worn(2, false)), (ArmourFacts{0, false}));
}

}  // namespace
}  // namespace vellmark::data
