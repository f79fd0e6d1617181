// Unit definitions: a row of the Units table turned into a monster's or non-hero unit's
// record, its combat values, and its damage in the installed game's byte-stored form.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "data/equipment.h"
#include "data/values.h"
#include "errs/errs.h"

namespace vellmark::data {

struct UnitDef {
  StatBlock Stats{.Body = 30, .Reaction = 30, .Mind = 20, .Spirit = 20};
  std::int32_t Health = 30;
  std::int32_t HealthMax = 30;
  std::int32_t HealthRegenPeriod = 100;
  std::int32_t Mana = 0;
  std::int32_t ManaMax = 0;
  std::int32_t ManaRegenPeriod = 50;
  std::int32_t Speed = 10;
  std::int32_t RotationSpeed = 16;
  std::int32_t ScanRange = 5;
  std::int32_t Withdraw = 0;
  std::int32_t Wimpy = 0;
  std::int32_t SeeInvisible = 0;
  std::int32_t Sight = 0;
  data::Combat Combat{.AttackChargeTime = 8, .AttackRelaxTime = 4, .Reach = 1};
  ProtectionBlock Protections;
  std::int32_t TypeID = 0;
  std::int32_t Face = 1;
  std::int32_t TokenSize = 1;
  std::int32_t MovementType = 1;
  std::int32_t DyingTime = 8;
  std::int32_t XPValue = 0;
  std::int32_t GoldChance = 0;
  std::int32_t TreasureMin = 0;
  std::int32_t TreasureMax = 0;
  std::int32_t ItemChance = 0;
  std::int32_t ItemMin = 0;
  std::int32_t ItemMax = 0;
  std::int32_t ItemMask = 0;

  // A copy with the damage as the game's two damage bytes can hold it.
  UnitDef ByteStoredDamage() const;

  friend bool operator==(const UnitDef&, const UnitDef&) = default;
};

// The definition of a Units row; cells of -1 keep the defaults.
Result<UnitDef> NewUnitDef(std::string_view name, std::span<const std::int32_t> cells);

}  // namespace vellmark::data
