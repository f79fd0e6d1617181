#include "mapload/itemeffects.h"

#include <gtest/gtest.h>

namespace vellmark::mapload {
namespace {

using shopitem::ItemEffect;
using shopitem::ItemInstance;

ItemInstance wearing(std::vector<ItemEffect> effects) {
  ItemInstance item;
  item.Code = 0x0101;
  item.Effects = std::move(effects);
  return item;
}

TEST(ItemEffects, WornEffectsByKindAndCalling) {
  std::array<ItemInstance, 12> worn{};
  worn[0] =
      wearing({{12, 0, 4}, {15, 0, 3}, {10, 0, 10}, {33, 0, 2}, {27, 0, 3}, {44, 0, 2 | 5 << 8}});
  worn[3] = wearing({{2, 0, 1},  {3, 0, 2},  {4, 0, 3},   {5, 0, 4},    {7, 0, 5},
                     {8, 0, 6},  {11, 0, 7}, {13, 0, 1},  {14, 0, 2},   {16, 0, 3},
                     {17, 0, 4}, {18, 0, 5}, {19, 0, 6},  {21, 0, 1},   {25, 0, 9},
                     {26, 0, 1}, {32, 0, 1}, {43, 0, 10}, {49, 0, 100}, {45, 0, 7 | 1 << 8}});
  // Kinds that change nothing here.
  worn[5] =
      wearing({{1, 0, 9}, {6, 0, 9}, {9, 0, 9}, {20, 0, 9}, {38, 0, 9}, {41, 0, 9}, {42, 0, 9}});
  for (bool fighter : {true, false}) {
    SCOPED_TRACE(fighter);
    data::Loadout l;
    ApplyItemEffects(&l, fighter, worn);
    const data::EquipMod& m = l.Mod;
    EXPECT_EQ(m.Combat.ToHit, 4);
    EXPECT_EQ(m.Combat.Defence, 3);
    EXPECT_EQ(m.Combat.DamageBase, 111);
    EXPECT_EQ(m.Combat.DamageSpread, 2);
    EXPECT_EQ(m.Combat.Absorption, 3);
    EXPECT_EQ(m.Stats, (data::StatBlock{.Body = 1, .Reaction = 3, .Mind = 2, .Spirit = 4}));
    EXPECT_EQ(m.HealthMax, 5);
    EXPECT_EQ(m.HealthRegeneration, 6);
    EXPECT_EQ(m.ManaMax, fighter ? 0 : 10);
    EXPECT_EQ(m.ManaRegeneration, fighter ? 0 : 7);
    EXPECT_EQ(m.Speed, 4);
    EXPECT_EQ(m.RotationSpeed, 5);
    EXPECT_EQ(m.Sight, 6);
    EXPECT_EQ(m.Protections.Protection, (std::array<std::int32_t, 5>{1, 0, 0, 0, 9}));
    EXPECT_EQ(m.SkillBonus, fighter ? (std::array<std::int32_t, 6>{1, 3, 0, 0, 0, 0})
                                    : (std::array<std::int32_t, 6>{1, 2, 0, 0, 0, 0}));
    // The later elemental damage replaces the earlier one.
    EXPECT_TRUE(m.HasSecondaryDamage);
    EXPECT_EQ(m.SecondaryDamage, (data::Secondary{.Base = 7, .Spread = 1, .Selector = 1}));
  }
  ApplyItemEffects(nullptr, true, worn);
}

TEST(ItemEffects, ValuesByMode) {
  const std::uint32_t charged = 65535 + (48u << 16);
  EXPECT_EQ(EffectValue({12, 4, charged}), -1);
  EXPECT_EQ(EffectValue({12, 0, charged}), static_cast<std::int32_t>(charged));
  EXPECT_EQ(EffectValue({12, 8, 0xFFFFFFFF}), -1);
  EXPECT_EQ(EffectValue({12, 1, 0x10005}), 5);
  data::Loadout l;
  l.Mod.Combat.ToHit = 0x7FFFFFFF;
  std::array<ItemInstance, 12> worn{};
  worn[0] = wearing({{12, 0, 1}});
  ApplyItemEffects(&l, true, worn);
  EXPECT_EQ(l.Mod.Combat.ToHit, -0x7FFFFFFF - 1);  // additions wrap in 32 bits
}

TEST(ItemEffects, ModifierBlockOverridesWhatItKnows) {
  data::Loadout l;
  l.Mod.Protections.Protection = {1, 2, 3, 4, 5};
  l.Mod.Protections.Resistance = {6, 7, 8, 9, 10};
  sim::NativeActorBasis b;
  b.Modifier[48] = 0x34;  // fire: only its low byte is known
  b.Modifier[50] = 0xFE;  // water: -2
  b.Modifier[51] = 0xFF;
  b.Modifier[59] = 0;
  b.Modifier[63] = 200;
  b.ModifierKnown = 1ull << 48 | 1ull << 50 | 1ull << 51 | 1ull << 59 | 1ull << 63;
  ApplyModifierBlock(&l, b);
  EXPECT_EQ(l.Mod.Protections.Protection, (std::array<std::int32_t, 5>{1, 2, 3, 4, 5}));
  b.ModifierPresent = true;
  ApplyModifierBlock(&l, b);
  EXPECT_EQ(l.Mod.Protections.Protection, (std::array<std::int32_t, 5>{1, -2, 3, 4, 5}));
  EXPECT_EQ(l.Mod.Protections.Resistance, (std::array<std::int32_t, 5>{0, 7, 8, 9, 200}));
  ApplyModifierBlock(nullptr, b);
}

TEST(ItemEffects, PoolBonusesAndTaughtSpells) {
  std::array<ItemInstance, 12> worn{};
  worn[1] = wearing({{6, 0, 10}, {9, 4, 0xFFFF}, {42, 0, 31}, {42, 0, 32}});
  worn[11] = wearing({{6, 1, 0x10003}, {42, 4, 3 | 16u << 16}, {41, 0, 5}});
  EXPECT_EQ(EquippedPoolEffects(worn),
            (PoolEffects{.Health = 13, .Mana = -1, .Spells = 1u << 31 | 1u << 3}));
  EXPECT_EQ(EquippedPoolEffects(std::array<ItemInstance, 12>{}), PoolEffects{});
}

}  // namespace
}  // namespace vellmark::mapload
