// Derived and combat values computed outside the simulation (a loadout at mission start, a
// character re-derived after its equipment or skills change), taken over by the world on top
// of the spell effects already attached to the unit.
#pragma once

#include <array>
#include <cstdint>

#include "sim/ids.h"
#include "sim/items.h"

namespace vellmark::sim {

struct World;
struct Entity;
struct ActorDefinition;

struct CombatBlock {
  std::int32_t DamageBase = 0;
  std::int32_t DamageSpread = 0;
  std::uint8_t SecondBase = 0;
  std::uint8_t SecondSpread = 0;
  std::int32_t ToHit = 0;
  std::int32_t Defence = 0;
  std::int32_t Absorption = 0;
  std::int32_t AttackCharge = 0;
  std::int32_t AttackRelax = 0;
  bool AlwaysHits = false;
  std::uint8_t Reach = 0;
  std::uint8_t XPSlot = 0;
  std::uint16_t WeaponSpell = 0;
  std::int32_t WeaponSpellLevel = 0;
  sim::WeaponSpellSource WeaponSpellSource = 0;
  std::array<std::int32_t, 5> Protection{};
  std::array<std::uint8_t, 5> Resistance{};
  sim::SecondaryDamage SecondaryDamage;
};

struct DerivedBlock {
  // When given, the unit is built anew from the definition and nothing else applies.
  const ActorDefinition* InitialPlacement = nullptr;
  CombatBlock Combat;
  std::int32_t MaxHP = 0;
  std::int32_t MaxMana = 0;
  std::int32_t Speed = 0;
  std::int32_t SpeedModifier = 0;
  std::uint8_t ScanRange = 0;
  std::int32_t Reaction = 0;
  std::int32_t Mind = 0;
  std::int32_t Spirit = 0;
  std::int32_t Capacity = 0;
  std::int32_t HealthRegeneration = 0;
  std::int32_t ManaRegeneration = 0;
  std::int32_t RotationSpeed = 0;
  std::array<std::int32_t, 6> Skill{};
  bool SkillSet = false;
  std::int32_t Body = 0;
  bool BodyPresent = false;
};

// Applies the values to the unit; false when refused, and then the world is unchanged.
bool SetDerived(World& w, EntityID target, const DerivedBlock& block);
bool SetCombat(World& w, EntityID target, const CombatBlock& block);

// Mirrors a change `delta` of the unit's attached-effect sum of `kind` into its game-form
// modifier block; kinds 12 and 13 rewrite the regeneration words whatever the delta.
void nativeModifierEffectDelta(Entity& e, std::uint8_t kind, std::int32_t delta);

}  // namespace vellmark::sim
