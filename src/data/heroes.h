// Heroes: the party's heroes, companions, hirelings and the heroes of scenarios and mods,
// derived from authored stats and skills, worn gear and the rules; and the figure a hero is
// drawn with.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "data/bodies.h"
#include "data/equipment.h"
#include "data/humans.h"
#include "data/values.h"
#include "data/weapons.h"
#include "rules/rules.h"

namespace vellmark::data {

// Yes/no facts about a human that the derivation reads (Fighter, ManaColumn, Rider) or that
// its callers carry (HealthColumn, Female).
struct Profile {
  bool Fighter = false;
  bool HealthColumn = false;
  bool ManaColumn = false;
  bool Rider = false;
  bool Female = false;
  friend bool operator==(const Profile&, const Profile&) = default;
};

// What a hero has in hand and on: the weapon, the summed bonuses of everything worn, the
// turning speed and the rules.
struct Loadout {
  std::optional<data::Weapon> Weapon;
  EquipMod Mod;
  std::int32_t RotationSpeed = 0;
  rules::Rules Rules;
};

struct Derived {
  StatBlock Stats;
  std::array<std::int32_t, 6> Skill{};
  std::array<std::int32_t, 6> SkillXP{};
  std::int32_t Experience = 0;
  std::int32_t HealthMax = 0;
  std::int32_t ManaMax = 0;
  data::Combat Combat;
  ProtectionBlock Protections;
  std::int32_t Speed = 0;
  std::int32_t Sight = 0;  // whole cells
  std::int32_t HealthRegeneration = 0;
  std::int32_t ManaRegeneration = 0;
  std::int32_t RotationSpeed = 0;
  Secondary SecondaryDamage;
  std::int32_t SpeedModifier = 0;
  std::int32_t Capacity = 0;

  // Current health and mana kept within the maxima (no lower bound).
  std::pair<std::int32_t, std::int32_t> ClampPools(std::int32_t health, std::int32_t mana) const;

  friend bool operator==(const Derived&, const Derived&) = default;
};

struct Reward {
  std::int32_t Mind = 0;
  std::array<std::int32_t, 6> SkillXP{};
  friend bool operator==(const Reward&, const Reward&) = default;
};

struct Hero {
  StatBlock Stats;
  std::array<std::int32_t, 6> Skill{};
  // 0: derived.
  std::int32_t AuthoredSpeed = 0;
  std::int32_t AuthoredSight = 0;
  std::int32_t AuthoredHealthMax = 0;
  std::int32_t AuthoredManaMax = 0;

  // Skill experiences are the thresholds of the hero's levels.
  Derived Recompute(const Profile& profile, const Loadout& loadout) const;
  Derived RecomputeWithSkillXP(const Profile& profile, const Loadout& loadout,
                               const std::array<std::int32_t, 6>& skill_xp) const;
  // The combat record with only a weapon (or none), no profile facts and the default rules.
  data::Combat Derive(const data::Weapon* weapon) const;
  // Speed and sight with nothing worn, no profile facts and the default rules.
  std::int32_t Speed() const;
  std::int32_t Sight() const;
  data::Reward Reward() const;

  friend bool operator==(const Hero&, const Hero&) = default;
};

// The derived values of a human definition with a loadout; the definition's turning speed and
// attack timing stand where the loadout has none.
Derived DerivedWithLoadout(const HumanDef& def, const Profile& profile, const Loadout& loadout);

// A skill level made consistent with the skill's experience under the default rules.
std::int32_t RepairSkillLevel(std::int32_t level, std::int32_t xp);

// The figure a hero is drawn with.
struct Appearance {
  HeroBody Body;       // the body figure's name
  std::string Folder;  // "heroes" or "heroes_l"
  std::int32_t Class = 1;
  bool ok = false;
  friend bool operator==(const Appearance&, const Appearance&) = default;
};
Appearance HeroAppearance(const BodyList& list, bool mage, bool unarmed, const Equipment& worn);
// Whether the hero's class name (from the install's bodies only) has a body number.
bool HeroClassMatched(const BodyList& list, bool mage, bool unarmed, const Equipment& worn);

struct ArmourFacts {
  int Kind = 0;           // the material of the item in slot 8
  bool Occupied = false;  // slot 8 holds an item
  friend bool operator==(const ArmourFacts&, const ArmourFacts&) = default;
};
ArmourFacts HeroArmourFacts(const Equipment& worn);

}  // namespace vellmark::data
