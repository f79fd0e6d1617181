#include "data/wear.h"

#include "gofmt/gofmt.h"

namespace vellmark::data {

Result<Shield> ShieldFromCode(ItemCode code, const ScaleTable*, const ScaleTable*,
                              const Collection*) {
  return errs::fail(gofmt::sprintf(
      "data: item code 0x%04x: shields from item codes are not available yet", code.value));
}

Result<Armor> ArmorFromCode(ItemCode code, const ScaleTable*, const ScaleTable*,
                            const Collection*) {
  return errs::fail(gofmt::sprintf(
      "data: item code 0x%04x: armour from item codes is not available yet", code.value));
}

}  // namespace vellmark::data
