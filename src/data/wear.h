// Shields and armour pieces built from item codes, as the wear fold and item weights need
// them. Building them is not part of this package yet: both lookups answer a worded failure
// until the wear tables are added here.
#pragma once

#include <cstdint>
#include <string>

#include "data/itemcode.h"
#include "data/tables.h"
#include "errs/errs.h"

namespace vellmark::data {

struct Shield {
  std::string Name;
  std::int32_t Row = 0;
  ItemCode Code;
  std::int32_t Defence = 0;
  std::int32_t Absorption = 0;
  std::int32_t Weight = 0;
};

struct Armor {
  std::string Name;
  std::int32_t Row = 0;
  ItemCode Code;
  std::int32_t Slot = 0;
  std::int32_t Defence = 0;
  std::int32_t Absorption = 0;
  std::int32_t Weight = 0;
};

Result<Shield> ShieldFromCode(ItemCode code, const ScaleTable* shapes, const ScaleTable* materials,
                              const Collection* shields);
Result<Armor> ArmorFromCode(ItemCode code, const ScaleTable* shapes, const ScaleTable* materials,
                            const Collection* armors);

}  // namespace vellmark::data
