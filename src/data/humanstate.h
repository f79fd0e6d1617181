// The installed game's own record of a living human, as its saves hold it: current and
// derived values in 16- and 8-bit fields, trained skills, worn-item modifiers, skill
// experience and a few flags. Where the game's arithmetic must be followed exactly, the
// program derives, trains, prices training and refreshes the load on this record. Every
// operation works on a copy.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "data/heroes.h"
#include "data/humanblocks.h"
#include "data/values.h"
#include "data/weapons.h"
#include "errs/errs.h"
#include "rules/rules.h"

namespace vellmark::data {

struct LoadRefresh;

struct HumanState {
  BasicStatBlock<std::uint16_t> Stats;
  std::uint16_t Speed = 0;
  std::uint16_t Weight = 0;  // counted in full in the load
  std::uint16_t Load = 0;
  std::uint16_t Capacity = 0;
  std::uint16_t Health = 0;
  std::uint16_t HealthMax = 0;
  std::uint16_t HealthPeriod = 0;
  std::uint16_t Mana = 0;
  std::uint16_t ManaMax = 0;
  std::uint16_t ManaPeriod = 0;
  std::uint16_t ManaFloor = 0;
  std::uint16_t Sight = 0;  // 1/256 cell
  HumanAttack Attack;
  HumanAttack Base;  // its Skill holds the trained levels
  HumanDefence Defence;
  HumanModifier Modifier;
  std::array<std::uint32_t, 6> SkillXP{};
  std::uint32_t Experience = 0;
  std::uint8_t MoverSpeed = 0;
  bool Fighter = false;
  bool HasSpellbook = false;
  std::uint16_t TypeID = 0;  // 19 and 21 are mounted
  std::int32_t InventoryWeight = 0;
  bool HasOwner = false;  // the mana reserve is then a percentage
  std::uint32_t ManaReservePercent = 0;

  // The state with a copy of the rules attached for its next operation; without rules every
  // operation uses the default rules.
  HumanState WithRules(const rules::Rules& r) const;
  // The re-derived state, with no rules attached.
  Result<HumanState> Derive() const;
  // The state with a school skill (slot 1 to 5) trained one level.
  Result<HumanState> Train(int slot) const;
  // The gold price of training a school skill one level.
  Result<std::int32_t> TrainingPrice(int slot) const;
  Result<LoadRefresh> RefreshInventoryLoad() const;
  // Why the state cannot be written into the game's save form, or nothing.
  std::optional<Error> ProjectionError() const;
  std::optional<Error> FighterProjectionError() const;
  data::Hero Hero() const;
  // The base speed as the game computes it.
  std::int32_t NativeMovementBase() const;
  // The derived record read from the state without re-deriving it.
  data::Derived Derived(const Weapon* weapon, std::int32_t turning_speed) const;

  const rules::Rules* AttachedRules() const { return rules_.get(); }

  friend bool operator==(const HumanState&, const HumanState&) = default;

 private:
  std::shared_ptr<const rules::Rules> rules_;
};

// A state with its load refreshed, and whether the load band changed.
struct LoadRefresh {
  HumanState state;
  bool changed = false;
};

}  // namespace vellmark::data
