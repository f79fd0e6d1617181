// What a human's worn items add to its derived values: their effects on its equipment
// modifiers, the protections and resistances its game-form modifier block overrides, and the
// health and mana pool bonuses and taught spells of the items it wears.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "data/heroes.h"
#include "shopitem/instance.h"
#include "sim/source.h"

namespace vellmark::mapload {

// The value an effect adds: the whole operand for modes 0 and 8, else its low 16 bits read as
// signed.
std::int32_t EffectValue(const shopitem::ItemEffect& e);

// Adds every worn item's effects to the loadout; a missing loadout is left alone.
void ApplyItemEffects(data::Loadout* loadout, bool fighter,
                      std::span<const shopitem::ItemInstance> worn);
// Copies the protections and resistances the game's own modifier block knows.
void ApplyModifierBlock(data::Loadout* loadout, const sim::NativeActorBasis& basis);

struct PoolEffects {
  std::int32_t Health = 0;
  std::int32_t Mana = 0;
  std::uint32_t Spells = 0;  // bit s for every taught spell s below 32
  friend bool operator==(const PoolEffects&, const PoolEffects&) = default;
};
PoolEffects EquippedPoolEffects(std::span<const shopitem::ItemInstance> worn);

}  // namespace vellmark::mapload
