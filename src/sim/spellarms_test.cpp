#include "sim/spellarms.h"

#include <gtest/gtest.h>

#include "sim/spellformula.h"
#include "sim/tables.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

TEST(SpellArmTableTest, RowsAndLookups) {
  const auto& t = packageTables();
  EXPECT_TRUE(armRow(65534).summon);
  EXPECT_FALSE(armRow(kNoSpellArm).applies);
  EXPECT_TRUE(armRowOf(SpellRule{.ID = 12}).formulaMagnitude);  // light through its own id
  EXPECT_EQ(armRowOf(SpellRule{.ID = 12}).sightClass, 1);
  // Every lasting arm of the table and only those.
  for (const auto& a : t.spellArms) {
    const bool lasting = a.arm == 5 || a.arm == 10 || a.arm == 15 || a.arm == 16 || a.arm == 18 ||
                         a.arm == 20 || a.arm == 22 || a.arm == 23 || a.arm == 24 || a.arm == 27 ||
                         a.arm == 28;
    EXPECT_EQ(a.lastingDuration, lasting) << a.arm;
  }
}

TEST(SpellArmTableTest, MagnitudeFunctions) {
  EXPECT_EQ(slowMagnitude(0, 14), -1);
  EXPECT_EQ(slowMagnitude(0, 15), -2);
  EXPECT_EQ(halfPower(99, -3), -1);
  EXPECT_EQ(hasteMagnitude(0, 30), 3);
  EXPECT_EQ(lightMagnitude(0, 59), 2);
  EXPECT_EQ(darknessMagnitude(0, 60), -3);
  EXPECT_EQ(shieldMagnitude(0, 25), 5);
}

TEST(SpellArmsTest, SecondGameArmsAndSpellArms) {
  std::vector<SpellRule> spells;
  for (std::uint16_t id : {1, 4, 5, 16, 24, 25, 29, 30}) spells.push_back(SpellRule{.ID = id});
  AssignSecondGameArms(spells);
  std::vector<std::int32_t> arms;
  for (const auto& r : spells) arms.push_back(r.Arm);
  EXPECT_EQ(arms, (std::vector<std::int32_t>{1, 5, 0xFFFF, 0xFFFF, 6, 65534, 28, 0xFFFF}));
  World w;
  w.spells = spells;
  EXPECT_EQ(SpellArmOf(w, 24), 6);
  EXPECT_EQ(SpellArmOf(w, 40), 40);
  // Spell 5 has no arm row: an all-zero row.
  EXPECT_FALSE(armRowOf(spells[2]).applies);
  w.spells.push_back(SpellRule{.ID = 31, .Arm = 25});
  EXPECT_TRUE(spellIDTakesBody(w, 31));
  EXPECT_FALSE(spellIDTakesBody(w, 25));       // the second game's summon
  EXPECT_TRUE(spellIDTakesBody(World{}, 25));  // no rule: the id is the arm
  EXPECT_FALSE(spellIDTakesBody(w, 22));
  EXPECT_FALSE(spellIDTakesBody(w, 65536 + 25));
}

TEST(SpellArmsTest, EffectArmsPerGame) {
  World w;
  w.game = newGameProfile(1);
  w.spells = {SpellRule{.ID = 12, .Arm = 15}};
  w.attached = {AttachedEffect{.Target = 5, .Spell = 12}};
  EXPECT_TRUE(HasEffectArm(w, 5, 15));
  EXPECT_FALSE(HasEffectArm(w, 5, 12));
  w.game = newGameProfile(0);
  EXPECT_TRUE(HasEffectArm(w, 5, 12));
  EXPECT_FALSE(HasEffectArm(w, 5, 15));
}

TEST(SpellArmsTest, Captions) {
  struct Case {
    const char* name;
    SpellRule rule;
    SpellCharacteristics c;
    std::pair<std::uint8_t, std::int32_t> want;
  };
  const Case cases[] = {
      {"prismatic at power 100", {.ID = 14}, {.Power = 100}, {6, 7}},
      {"prismatic at power 30", {.ID = 14}, {.Power = 30}, {6, 3}},
      {"prismatic with its own rays", {.ID = 14, .Rays = 9}, {.Power = 30}, {6, 9}},
      {"protection capped", {.ID = 5}, {.Power = 300}, {2, 100}},
      {"protection from a table", {.ID = 5}, {.Magnitude = 40, .HasMagnitude = true}, {2, 40}},
      {"light negated", {.ID = 12}, {.Power = 30}, {3, -2}},
      {"sight magnitude negated", {.ID = 17}, {.Magnitude = 4, .HasMagnitude = true}, {3, -4}},
      {"bless scaled", {.ID = 23}, {.Power = 50}, {4, 60}},
      {"slow", {.ID = 28}, {.Power = 30}, {1, -3}},
      {"no caption", {.ID = 1}, {.Power = 30}, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(SpellCaptionOf(c.rule, c.c), c.want) << c.name;
}

World sightWorld() {
  World w;
  Entity e;
  e.ID = 1;
  e.ScanRange = 5;
  e.Humanoid = true;
  w.entities = {e};
  return w;
}

TEST(SpellArmsTest, LandingMagnitudesOfSight) {
  const SpellRule light{.ID = 12};
  const SpellRule darkness{.ID = 17};
  World w = sightWorld();
  EXPECT_EQ(landingMagnitude(w, 0, 3, 4, light), 0);
  EXPECT_EQ(landingMagnitude(w, 0, 3, -9, darkness), -9);  // no game-form record: no floor
  EXPECT_EQ(landingMagnitude(w, 0, 2, 4, light), 4);       // not a sight effect
  w.entities[0].ActorLoad.Source.Class = 1;
  EXPECT_EQ(landingMagnitude(w, 0, 3, -9, darkness), -5);
  w.entities[0].Humanoid = false;
  EXPECT_EQ(landingMagnitude(w, 0, 3, 4, light), -4);
  EXPECT_EQ(landingMagnitude(w, 0, 3, -9, darkness), 0);
  // Already darkened by 3 (sight now 2): the same spell may cut 5 in all.
  World d = sightWorld();
  d.entities[0].ActorLoad.Source.Class = 1;
  d.entities[0].ScanRange = 2;
  d.attached = {AttachedEffect{.Target = 1, .Spell = 17, .Kind = 3, .Magnitude = -3}};
  EXPECT_EQ(sourceSightCut(d, 0, 3, -9, darkness), -5);
  d.attached[0].Mode = 2;
  EXPECT_EQ(sourceSightCut(d, 0, 3, -9, darkness), -2);
}

TEST(SpellArmsTest, AutoCastTargetsAndBlankRows) {
  World w;
  w.game = newGameProfile(1);
  Entity mage;
  mage.Humanoid = true;
  mage.MaxMana = 10;
  Entity spared;
  spared.TypeID = 99;
  Entity soldier;
  soldier.Humanoid = true;
  EXPECT_FALSE(autoCastArmAdmits(w, 23, mage));
  EXPECT_FALSE(autoCastArmAdmits(w, 23, spared));
  EXPECT_TRUE(autoCastArmAdmits(w, 23, soldier));
  EXPECT_TRUE(autoCastArmAdmits(w, 24, mage));
  w.game = newGameProfile(0);
  EXPECT_TRUE(autoCastArmAdmits(w, 23, spared));

  std::vector<SpellRule> spells = {SpellRule{.ID = 18, .Arm = 20},
                                   SpellRule{.ID = 19, .EffectKind = 4, .Arm = 20}};
  EXPECT_TRUE(blankEffectRowOf(true, spells, 18));
  EXPECT_FALSE(blankEffectRowOf(true, spells, 19));
  EXPECT_FALSE(blankEffectRowOf(false, spells, 18));
  EXPECT_FALSE(blankEffectRowOf(true, spells, 7));
}

TEST(SpellArmsTest, OneTimeChangesLandOnTheUnit) {
  World w = sightWorld();
  w.entities[0].Speed = 4;
  auto landed = landEffectDelta(w, 0, 2, 3, SpellRule{.ID = 24});
  ASSERT_TRUE(landed) << landed.error().message();
  EXPECT_TRUE(*landed);
  EXPECT_EQ(w.entities[0].Speed, 7);
}

}  // namespace
}  // namespace vellmark::sim
