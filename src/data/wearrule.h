// Shields and armour pieces from written names and from item codes (defence, absorption,
// weight, canonical code and display name), and which class of hero may wear or wield an
// item. The records are those of data/wear.h.
#pragma once

#include <string_view>

#include "data/itemcode.h"
#include "data/tables.h"
#include "data/wear.h"
#include "errs/errs.h"

namespace vellmark::data {

// A shield named by a shape word, a material word and a Shields row name ("... Shield" cut).
Result<Shield> ResolveShield(std::string_view name, const ScaleTable* shapes,
                             const ScaleTable* materials, const Collection* shields);
// An armour piece named the same way; its slot is not checked.
Result<Armor> ResolveArmor(std::string_view name, const ScaleTable* shapes,
                           const ScaleTable* materials, const Collection* armors);

struct Suitability {
  bool fighter = false;
  bool mage = false;
  bool known = false;  // the code names a row with cells of a present table

  friend bool operator==(const Suitability&, const Suitability&) = default;
};
Suitability SuitabilityFromCode(ItemCode code, const Collection* weapons, const Collection* shields,
                                const Collection* armors);

struct Allowance {
  bool allowed = false;
  bool known = false;

  friend bool operator==(const Allowance&, const Allowance&) = default;
};
// A known item is allowed by its mage or fighter bit; an unknown one is allowed.
Allowance AllowsItem(ItemCode code, bool mage, const Collection* weapons, const Collection* shields,
                     const Collection* armors);

}  // namespace vellmark::data
