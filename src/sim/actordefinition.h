// The values a unit enters a mission with, before it exists, and the template raised bodies
// are made from.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "data/values.h"
#include "errs/errs.h"
#include "sim/ids.h"
#include "sim/items.h"
#include "sim/source.h"
#include "sim/spells.h"

namespace vellmark::sim {

// The stat block of a unit kind, as the map loader fills it from the data tables.
struct ActorDefinition {
  std::int32_t Class = 0;
  std::int32_t TypeID = 0;
  bool Humanoid = false;
  sim::Domain Domain = 0;
  std::int32_t HP = 0;
  std::int32_t MaxHP = 0;
  std::int32_t Mana = 0;
  std::int32_t MaxMana = 0;
  std::int32_t HealthRegenPeriod = 0;
  std::int32_t ManaRegenPeriod = 0;
  std::int32_t HealthRegeneration = 0;
  std::int32_t ManaRegeneration = 0;
  std::int32_t Speed = 0;
  std::int32_t RotationSpeed = 0;
  std::int32_t Capacity = 0;
  std::int32_t SpeedModifier = 0;
  std::uint8_t ScanRange = 0;
  std::uint8_t SeeInvisible = 0;
  std::uint8_t Reach = 0;
  std::uint8_t TokenSize = 0;
  std::int32_t DyingTime = 0;
  std::int32_t Withdraw = 0;
  std::int32_t Wimpy = 0;
  data::CombatValues Combat;
  std::uint8_t SecondBase = 0;
  std::uint8_t SecondSpread = 0;
  sim::SecondaryDamage SecondaryDamage;
  bool AlwaysHits = false;
  std::int32_t AttackCharge = 0;
  std::int32_t AttackRelax = 0;
  std::array<std::int32_t, 5> Protection{};
  std::array<std::uint8_t, 5> Resistance{};
  std::uint16_t WeaponSpell = 0;
  std::int32_t WeaponSpellLevel = 0;
  sim::WeaponSpellSource WeaponSpellSource = 0;
  std::uint32_t KnownSpells = 0;
  Spellbook Book;
  std::array<CreatureSpell, 3> CreatureSpells{};
  std::uint16_t AutoSpell = 0;
  std::int32_t XPValue = 0;
  std::int32_t Reaction = 0;
  std::int32_t Mind = 0;
  std::int32_t Spirit = 0;
  std::uint8_t XPSlot = 0;
  bool GainsXP = false;
  std::int32_t GoldChance = 0;
  std::int32_t TreasureMin = 0;
  std::int32_t TreasureMax = 0;
  DeathItemRoll DeathItem;
  std::array<std::int32_t, 6> Skill{};
  std::array<std::int32_t, 6> SkillXP{};
  bool SuppressCorpseLoot = false;
  NativeActorBasis NativeBasis;
  sim::NativeClass NativeClass;
  sim::NativeTraining NativeTraining;
  std::uint16_t KindWord = 0;
  std::int32_t MainSkill = 0;
  friend bool operator==(const ActorDefinition&, const ActorDefinition&) = default;
};

// The template from which a raised body is made: a unit definition with no training of its
// own. A world holds one that can be raised into when its class is not 0.
struct GhostTemplate : ActorDefinition {
  bool Raisable() const { return Class != 0; }
  friend bool operator==(const GhostTemplate&, const GhostTemplate&) = default;
};

// The first fault of a template: its domain, experience slot, book or secondary damage.
std::optional<Error> ghostTemplateFault(const GhostTemplate& ghost);

}  // namespace vellmark::sim
