// Human definitions (rows of the Humans table) and the one derivation from which every
// derived value of a human comes: stats after caps, health and mana maxima, sight, carrying
// capacity, speed under load, effective skills, attack, damage, defence and protections.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "data/values.h"
#include "errs/errs.h"

namespace vellmark::data {

struct HumanDef {
  StatBlock Stats{.Body = 30, .Reaction = 30, .Mind = 20, .Spirit = 20};
  std::int32_t Health = 30;
  std::int32_t HealthMax = 30;
  std::int32_t Mana = 0;
  std::int32_t ManaMax = 0;  // 0: derived as a fighter
  std::int32_t Speed = 10;
  std::int32_t RotationSpeed = 16;
  std::int32_t ScanRange = 5;
  std::int32_t Extra9 = 0;
  std::array<std::int32_t, 6> Skill{};  // slot 0 the general skill, 1 to 5 the schools
  std::int32_t TypeID = 0;              // figure class: 23, 24 mages; 19, 21 mounted
  std::int32_t Face = 1;
  std::int32_t Sex = 0;  // 1 female
  std::int32_t AttackChargeTime = 8;
  std::int32_t AttackRelaxTime = 4;
  std::int32_t TokenSize = 1;
  std::int32_t MovementType = 1;
  std::int32_t DyingTime = 8;
  std::int32_t Extra25 = 0;

  friend bool operator==(const HumanDef&, const HumanDef&) = default;
};

// The definition of a Humans row; parameters of -1 keep the defaults.
Result<HumanDef> NewHumanDef(std::string_view name, std::span<const std::int32_t> params);
HumanDef HumanDefaults();

struct HumanDeriveInput {
  StatBlock Stats;
  std::array<std::int32_t, 4> StatBonus{};  // how far each stat may exceed the clamp
  std::int32_t StatClamp = 0;
  std::array<std::int32_t, 6> Skill{};
  std::int32_t AttackSkill = 0;  // school slot of the weapon in use, 1 to 5
  std::int32_t PoolExperience = 0;
  bool Fighter = false;
  bool HasMana = false;
  bool Rider = false;
  std::int32_t Load = 0;
  std::int32_t SkillCap = 0;  // 0 counts as 100
  std::int32_t SpeedModifier = 0;
  std::int32_t CapacityBonus = 0;
  std::int32_t HealthMaxBonus = 0;
  std::int32_t ManaMaxBonus = 0;
  std::int32_t SightBonus = 0;  // 1/256 cell
  std::array<std::int32_t, 6> SkillBonus{};
  CombatValues Combat;  // what the weapon and worn gear add
  ProtectionBlock Protections;
  std::int32_t AuthoredSpeed = 0;
  std::int32_t AuthoredSight = 0;  // whole cells
  std::int32_t AuthoredHealthMax = 0;
  std::int32_t AuthoredManaMax = 0;
};

struct HumanDeriveResult {
  StatBlock Stats;
  std::int32_t HealthMax = 0;
  std::int32_t ManaMax = 0;
  std::int32_t Sight = 0;  // 1/256 cell
  std::int32_t Capacity = 0;
  std::int32_t BaseSpeed = 0;
  std::int32_t Speed = 0;
  std::int32_t SpeedModifier = 0;
  std::array<std::int32_t, 6> Skill{};
  CombatValues Combat;  // the damage values within 0..255, as the game's bytes hold them
  ProtectionBlock Protections;

  friend bool operator==(const HumanDeriveResult&, const HumanDeriveResult&) = default;
};

// The result of a derivation; on a failure it holds what was computed before it.
struct HumanDerivation {
  HumanDeriveResult result;
  std::optional<Error> failure;
};

HumanDerivation DeriveHuman(const HumanDeriveInput& in);

// The game's float-to-integer conversion of human arithmetic: toward zero, refused outside
// the signed 64-bit range. Callers keep the low 32 bits.
Result<std::int64_t> humanFTOL(double v);
double logBase11(double x);

}  // namespace vellmark::data
