// Worn equipment and what it adds: the twelve slot codes, the weapon fold into a unit's
// combat record, the wear fold of shields and armour, and item weights by code.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "data/itemcode.h"
#include "data/tables.h"
#include "data/values.h"
#include "data/weapons.h"
#include "errs/errs.h"

namespace vellmark::data {

inline constexpr int kEquipmentSlots = 12;

// Item codes worn in slots 1 to 12: 1 the weapon, 2 the shield, 3 to 12 armour.
struct Equipment {
  std::array<ItemCode, kEquipmentSlots> slots{};

  std::optional<ItemCode> Code(int slot) const;
  bool SetCode(int slot, ItemCode code);
  // Whether the slot holds an item (its code's D is not 0); nothing for a slot outside 1..12.
  std::optional<bool> Occupied(int slot) const;

  friend bool operator==(const Equipment&, const Equipment&) = default;
};

// A second damage component stored in bytes; the selector names its kind.
struct Secondary {
  std::uint8_t Base = 0;
  std::uint8_t Spread = 0;
  std::uint8_t Selector = 0;
  friend bool operator==(const Secondary&, const Secondary&) = default;
};

// The attack and defence values of a unit.
struct Combat {
  CombatValues Values;
  std::uint8_t SecondBase = 0;
  std::uint8_t SecondSpread = 0;
  Secondary SecondaryDamage;
  bool AlwaysHits = false;
  std::int32_t AttackChargeTime = 0;
  std::int32_t AttackRelaxTime = 0;
  std::int32_t Reach = 0;
  std::int32_t SkillSlot = 0;
  std::string SpellName;
  std::int32_t SpellPower = 0;
  friend bool operator==(const Combat&, const Combat&) = default;
};

// What worn items (and effects) add to a character.
struct EquipMod {
  CombatValues Combat;
  ProtectionBlock Protections;
  StatBlock Stats;
  std::int32_t HealthMax = 0;
  std::int32_t ManaMax = 0;
  std::int32_t HealthRegeneration = 0;
  std::int32_t ManaRegeneration = 0;
  std::int32_t Speed = 0;
  std::int32_t RotationSpeed = 0;
  std::int32_t Sight = 0;
  Secondary SecondaryDamage;
  bool HasSecondaryDamage = false;
  std::array<std::int32_t, 6> SkillBonus{};
  friend bool operator==(const EquipMod&, const EquipMod&) = default;
};

// The combat record a human starts from before a weapon is folded in: charge time 8, relax
// time 4, reach 1, everything else 0.
Combat BareHandCombat(std::int32_t skill_slot = 0);

// The combat record with a weapon in hand; `bonus` (a skill of the wielder) raises the
// to-hit of ranged weapons only. No weapon leaves the record as it is.
Combat FoldWeapon(const Weapon* weapon, std::int32_t bonus, Combat combat);

// Adds the defence and absorption of one worn shield or armour piece to the modifier; a code
// that names neither adds nothing.
void foldPiece(const ScaleTable* shapes, const ScaleTable* materials, const Collection* shields,
               const Collection* armors, ItemCode code, EquipMod& mod);

// The defence and absorption of the worn shield and armour.
EquipMod FoldWear(const ScaleTable* shapes, const ScaleTable* materials, const Collection* shields,
                  const Collection* armors, const Equipment& equipment);

// The weight of the item a code names; nothing when a needed table is absent or the class
// has no table, a failure when the item cannot be built.
Result<std::optional<std::int32_t>> ItemCodeWeight(ItemCode code, const ScaleTable* shapes,
                                                   const ScaleTable* materials,
                                                   const Collection* armors,
                                                   const Collection* shields,
                                                   const Collection* weapons);

}  // namespace vellmark::data
