// Shields and armour pieces built from item codes, as the wear fold and item weights need
// them (the lookups live with the wear rules in wearrule.cpp).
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

// The shield of a code of class 2, named by its shape, material and row.
Result<Shield> ShieldFromCode(ItemCode code, const ScaleTable* shapes, const ScaleTable* materials,
                              const Collection* shields);
// The armour piece of a code of class 3 to 12, its code's class rebuilt from the row's slot.
Result<Armor> ArmorFromCode(ItemCode code, const ScaleTable* shapes, const ScaleTable* materials,
                            const Collection* armors);

}  // namespace vellmark::data
