// A mission's definition table made from a synthetic data.bin, for tests.
#pragma once

#include "data/table.h"
#include "errs/errs.h"
#include "testkit/databin_builder.h"

namespace vellmark::testkit {

// The cells of a Shields or Armors row: weight in cell 3, slot in 4, defence in 9, absorption
// in 10 and the wear bits 3 in 15.
std::vector<std::int32_t> WornRowCells(std::int32_t weight, std::int32_t slot, std::int32_t defence,
                                       std::int32_t absorption);

// The cells of a Weapons row of the attack type and range, damage 2 to 7, held in `hands`.
std::vector<std::int32_t> WeaponRowCells(std::int32_t attack, std::int32_t range,
                                         std::int32_t hands = 1);

// The cells of a Spells row (19 cells, those not named here 0).
struct SpellCells {
  std::int32_t complication = 0;
  std::int32_t mana = 0;
  std::int32_t school = 1;
  bool targetsUnit = true;
  std::int32_t delivery = 0;
  std::int32_t range = 0;
  std::int32_t distribution = 1;  // 1: not an area spell
  std::int32_t radius = 0;
  std::int32_t areaDuration = 0;
  std::int32_t duration = 0;
  std::int32_t damageMin = 0;
  std::int32_t damageMax = 0;
  bool defensive = false;
};
std::vector<std::int32_t> SpellRowCells(const SpellCells& c);

// The shape "Normal" and material "Iron" at unit scale, the weapons "Sword" (melee) and "Bow"
// (range 5) and the armour piece "Helm" (slot 1, defence 3, absorption 1).
void ItemRows(DataBinBuilder& bin);

// The table of the file the builder writes, in the builder's layout; an empty Spells group is
// stored with its count 0 so that the file reads.
Result<data::Table> TableOf(DataBinBuilder bin);

}  // namespace vellmark::testkit
