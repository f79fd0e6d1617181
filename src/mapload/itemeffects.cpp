#include "mapload/itemeffects.h"

#include "exact/exact.h"

namespace vellmark::mapload {

namespace {

void add(std::int32_t& field, std::int32_t v) {
  field = exact::addWrap32(field, v);
}

}  // namespace

std::int32_t EffectValue(const shopitem::ItemEffect& e) {
  if (e.Mode == 0 || e.Mode == 8) return exact::wrapInt32(e.Operand);
  return exact::wrapInt16(e.Operand & 0xFFFF);
}

void ApplyItemEffects(data::Loadout* loadout, bool fighter,
                      std::span<const shopitem::ItemInstance> worn) {
  if (loadout == nullptr) return;
  data::EquipMod& m = loadout->Mod;
  for (const shopitem::ItemInstance& item : worn) {
    for (const shopitem::ItemEffect& e : item.Effects) {
      const std::int32_t v = EffectValue(e);
      const int k = e.Kind;
      switch (k) {
        case 2:
          add(m.Stats.Body, v);
          break;
        case 3:
          add(m.Stats.Mind, v);
          break;
        case 4:
          add(m.Stats.Reaction, v);
          break;
        case 5:
          add(m.Stats.Spirit, v);
          break;
        case 7:
          add(m.HealthMax, v);
          break;
        case 8:
          add(m.HealthRegeneration, v);
          break;
        case 10:
          if (!fighter) add(m.ManaMax, v);
          break;
        case 11:
          if (!fighter) add(m.ManaRegeneration, v);
          break;
        case 12:
          add(m.Combat.ToHit, v);
          break;
        case 13:
        case 43:
        case 49:
          add(m.Combat.DamageBase, v);
          break;
        case 14:
          add(m.Combat.DamageSpread, v);
          break;
        case 15:
          add(m.Combat.Defence, v);
          break;
        case 16:
          add(m.Combat.Absorption, v);
          break;
        case 17:
          add(m.Speed, v);
          break;
        case 18:
          add(m.RotationSpeed, v);
          break;
        case 19:
          add(m.Sight, v);
          break;
        default:
          if (k >= 21 && k <= 25) {
            add(m.Protections.Protection[static_cast<std::size_t>(k - 21)], v);
          } else if (k >= 26 && k <= 31) {
            if (fighter) add(m.SkillBonus[static_cast<std::size_t>(k - 26)], v);
          } else if (k >= 32 && k <= 37) {
            if (!fighter) add(m.SkillBonus[static_cast<std::size_t>(k - 32)], v);
          } else if (k >= 44 && k <= 48) {
            m.SecondaryDamage = {.Base = static_cast<std::uint8_t>(e.Operand),
                                 .Spread = static_cast<std::uint8_t>(e.Operand >> 8),
                                 .Selector = static_cast<std::uint8_t>(k - 44)};
            m.HasSecondaryDamage = true;
          }
          break;
      }
    }
  }
}

void ApplyModifierBlock(data::Loadout* loadout, const sim::NativeActorBasis& basis) {
  if (loadout == nullptr || !basis.ModifierPresent) return;
  const auto known = [&](int bit) { return (basis.ModifierKnown >> bit & 1u) != 0; };
  for (int i = 0; i < 5; ++i) {
    const auto lo = static_cast<std::size_t>(48 + 2 * i);
    if (known(48 + 2 * i) && known(49 + 2 * i)) {
      loadout->Mod.Protections.Protection[static_cast<std::size_t>(i)] =
          static_cast<std::int16_t>(basis.Modifier[lo] | basis.Modifier[lo + 1] << 8);
    }
    if (known(59 + i)) {
      loadout->Mod.Protections.Resistance[static_cast<std::size_t>(i)] =
          basis.Modifier[static_cast<std::size_t>(59 + i)];
    }
  }
}

PoolEffects EquippedPoolEffects(std::span<const shopitem::ItemInstance> worn) {
  PoolEffects p;
  for (const shopitem::ItemInstance& item : worn) {
    for (const shopitem::ItemEffect& e : item.Effects) {
      if (e.Kind == 6) add(p.Health, EffectValue(e));
      if (e.Kind == 9) add(p.Mana, EffectValue(e));
      if (e.Kind == 42 && (e.Operand & 0xFFFF) < 32) p.Spells |= 1u << (e.Operand & 0xFFFF);
    }
  }
  return p;
}

}  // namespace vellmark::mapload
