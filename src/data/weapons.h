// Weapons: a Weapons row scaled by a shape and a material, resolved from a display name or
// an item code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/itemcode.h"
#include "data/tables.h"
#include "errs/errs.h"

namespace vellmark::data {

struct Weapon {
  std::string Name;  // as resolved, suffix included
  std::int32_t Row = 0;
  ItemCode Code;
  std::int32_t DamageBase = 0;    // 0..255
  std::int32_t DamageSpread = 0;  // 0..255
  std::int32_t ToHit = 0;
  std::int32_t Defence = 0;
  std::int32_t AttackType = 0;
  std::int32_t ChargeTime = 0;
  std::int32_t RelaxTime = 0;
  std::int32_t Range = 0;
  std::string SpellName;
  std::int32_t SpellPower = 0;
  std::int32_t Weight = 0;

  bool Melee() const { return AttackType < 10; }
  bool Ranged() const { return AttackType >= 10; }

  friend bool operator==(const Weapon&, const Weapon&) = default;
};

Result<Weapon> ResolveWeapon(std::string_view name, const ScaleTable* shapes,
                             const ScaleTable* materials, const Collection* weapons);
Result<Weapon> WeaponFromCode(ItemCode code, const ScaleTable* shapes, const ScaleTable* materials,
                              const Collection* weapons);
// The range of the weapon a name resolves to; nothing when no row with a range cell is found.
std::optional<std::int32_t> WeaponRange(std::string_view name, const ScaleTable* shapes,
                                        const ScaleTable* materials, const Collection* weapons);
// Cell 5 of row D of a weapon code, read without resolving a name.
std::optional<std::int32_t> AttackTypeFromCode(ItemCode code, const Collection* weapons);

struct ScaledDamage {
  std::int32_t base = 0;
  std::int32_t spread = 0;
  friend bool operator==(const ScaledDamage&, const ScaledDamage&) = default;
};
// A damage base and spread scaled by a shape and a material, as full integers.
ScaledDamage WeaponDamageScaled(const ScaleTable* shapes, const ScaleTable* materials,
                                int shape_row, int material_row, std::int32_t base,
                                std::int32_t spread);

}  // namespace vellmark::data
