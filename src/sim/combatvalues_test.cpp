#include "sim/combatvalues.h"

#include <gtest/gtest.h>

#include <functional>

#include "sim/actors.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using testkit::simUnit;
using testkit::simWorld;

// Unit 1 with 10 of 10 health, and the spell effects given attached to it.
World withEffects(std::vector<AttachedEffect> effects) {
  World w = simWorld({simUnit(1, 2, 2), simUnit(2, 5, 5)});
  w.attached = std::move(effects);
  return w;
}

DerivedBlock plain() {
  DerivedBlock b;
  b.MaxHP = 10;
  b.Speed = 5;
  return b;
}

TEST(CombatValues, SpeedBelowOneIsFoldedIntoTheFirstSpeedEffect) {
  World w = withEffects({{.Target = 2, .Kind = 2, .Magnitude = -50},
                         {.Target = 1, .Kind = 2, .Mode = 2, .Magnitude = -50},  // not live
                         {.Target = 1, .Kind = 2, .Magnitude = -6},
                         {.Target = 1, .Kind = 2, .Magnitude = -3}});
  ASSERT_TRUE(SetDerived(w, 1, plain()));
  EXPECT_EQ(w.entities[0].Speed, 1);
  // v = -9 + 5 = -4: the first live effect takes 1 - v = 5.
  EXPECT_EQ(w.attached[2].Magnitude, -1);
  EXPECT_EQ(w.attached[3].Magnitude, -3);
  EXPECT_EQ(w.attached[0].Magnitude, -50) << "another unit's effect";

  World bare = withEffects({});
  DerivedBlock b = plain();
  b.Speed = -4;
  ASSERT_TRUE(SetDerived(bare, 1, b));
  EXPECT_EQ(bare.entities[0].Speed, 1);
}

TEST(CombatValues, ProtectionsAreClampedIntoTheirEffects) {
  World w = withEffects(
      {{.Target = 1, .Kind = 5, .Magnitude = 30}, {.Target = 1, .Kind = 9, .Magnitude = 50}});
  CombatBlock c;
  c.Protection = {80, -20, 40, 0, 150};
  ASSERT_TRUE(SetCombat(w, 1, c));
  EXPECT_EQ(w.entities[0].Protection, (std::array<std::int32_t, 5>{100, 0, 40, 0, 100}));
  EXPECT_EQ(w.attached[0].Magnitude, 20) << "the clamp of 110 to 100 comes off the effect";
  EXPECT_EQ(w.attached[1].Magnitude, 50) << "protection 4 takes no effects";
}

TEST(CombatValues, MaximaLowerButNeverRaiseCurrentValues) {
  World w = withEffects({});
  w.entities[0].Mana = 7;
  DerivedBlock b = plain();
  b.MaxHP = 4;
  b.MaxMana = 20;
  ASSERT_TRUE(SetDerived(w, 1, b));
  EXPECT_EQ(w.entities[0].HP, 4);
  EXPECT_EQ(w.entities[0].Mana, 7);
  b.MaxHP = 40;
  ASSERT_TRUE(SetDerived(w, 1, b));
  EXPECT_EQ(w.entities[0].HP, 4);
}

TEST(CombatValues, ABodyTakesHalfTheDefence) {
  for (auto [given, want] : {std::pair{-7, -4}, {7, 3}}) {
    World w = withEffects({});
    w.entities[0].HP = -20;
    w.entities[0].Decay = 2;
    DerivedBlock b = plain();
    b.MaxHP = 10;
    b.Combat.Defence = given;
    ASSERT_TRUE(SetDerived(w, 1, b));
    EXPECT_EQ(w.entities[0].Defence, want) << given;
  }
}

TEST(CombatValues, TheWornWeaponsSpellWins) {
  World w = withEffects({});
  w.equipment.resize(w.entities.size());
  w.equipment[0][0].Code = 0x0101;
  w.equipment[0][0].Effects = {{.Kind = 41, .Operand = 0xFFFE0007}};
  CombatBlock c;
  c.WeaponSpell = 3;
  c.WeaponSpellLevel = 9;
  c.WeaponSpellSource = 2;
  ASSERT_TRUE(SetCombat(w, 1, c));
  EXPECT_EQ(w.entities[0].WeaponSpell, 7);
  EXPECT_EQ(w.entities[0].WeaponSpellLevel, -2);
  EXPECT_EQ(w.entities[0].WeaponSpellSource, 1);

  World none = withEffects({});
  c.WeaponSpellSource = 0;
  ASSERT_TRUE(SetCombat(none, 1, c));
  EXPECT_EQ(none.entities[0].WeaponSpellSource, 3) << "a spell of no source is the block's own";
}

TEST(CombatValues, RefusalsChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(World&, DerivedBlock&)> setup;
  };
  static const ActorDefinition definition{};
  const Case cases[] = {
      {"no such unit",
       [](World& w, DerivedBlock&) { w.entities.pop_back(), w.entities.pop_back(); }},
      {"experience slot 6", [](World&, DerivedBlock& b) { b.Combat.XPSlot = 6; }},
      {"secondary selector 5",
       [](World&, DerivedBlock& b) { b.Combat.SecondaryDamage.Selector = 5; }},
      {"game-form source class",
       [](World& w, DerivedBlock&) { w.entities[0].ActorLoad.Source.Class = 1; }},
      {"rebuild after the first tick",
       [](World& w, DerivedBlock& b) {
         w.tick = 1;
         b.InitialPlacement = &definition;
       }},
      // Everything before the combat values would apply; the weapon-source check refuses them.
      {"weapon spell source without a spell",
       [](World&, DerivedBlock& b) {
         b.MaxHP = 2;
         b.Combat.WeaponSpellSource = 2;
       }},
  };
  for (const Case& c : cases) {
    World w = withEffects({{.Target = 1, .Kind = 2, .Magnitude = -9}});
    DerivedBlock b = plain();
    c.setup(w, b);
    const World before = w;
    EXPECT_FALSE(SetDerived(w, 1, b)) << c.name;
    EXPECT_EQ(w.entities, before.entities) << c.name;
    EXPECT_EQ(w.attached, before.attached) << c.name;
  }
}

TEST(CombatValues, EffectDeltasReachTheKnownModifierWords) {
  Entity e = simUnit(1, 0, 0);
  NativeActorBasis& n = e.NativeBasis;
  n.ModifierPresent = true;
  n.Modifier[4] = 0xF0;  // speed word 0x01F0
  n.Modifier[5] = 0x01;
  n.Modifier[48] = 0x10;  // protection word 1, high byte unknown
  n.ModifierKnown = (1ull << 4) | (1ull << 5) | (1ull << 48);
  nativeModifierEffectDelta(e, 2, 0x20);
  EXPECT_EQ(n.Modifier[4], 0x10);
  EXPECT_EQ(n.Modifier[5], 0x02) << "the carry reaches the high byte";
  nativeModifierEffectDelta(e, 2, -1);
  EXPECT_EQ(n.Modifier[4], 0x0F);
  EXPECT_EQ(n.Modifier[5], 0x02);
  nativeModifierEffectDelta(e, 5, 3);
  EXPECT_EQ(n.Modifier[48], 0x13);
  EXPECT_EQ(n.ModifierKnown >> 49 & 1, 0u);
  n.ModifierKnown &= ~(1ull << 4);
  nativeModifierEffectDelta(e, 2, 1);
  EXPECT_EQ(n.ModifierKnown >> 5 & 1, 0u) << "an unknown low byte leaves the carry unknown";
  e.HealthRegeneration = 0x1234;
  nativeModifierEffectDelta(e, 12, 0);
  EXPECT_EQ(n.Modifier[10], 0x34);
  EXPECT_EQ(n.Modifier[11], 0x12);
  EXPECT_EQ(n.ModifierKnown >> 10 & 3, 3u);
}

}  // namespace
}  // namespace vellmark::sim
