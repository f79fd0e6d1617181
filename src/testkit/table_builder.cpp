#include "testkit/table_builder.h"

namespace vellmark::testkit {

std::vector<std::int32_t> WornRowCells(std::int32_t weight, std::int32_t slot, std::int32_t defence,
                                       std::int32_t absorption) {
  std::vector<std::int32_t> c(16, 0);
  c[3] = weight;
  c[4] = slot;
  c[9] = defence;
  c[10] = absorption;
  c[15] = 3;
  return c;
}

std::vector<std::int32_t> WeaponRowCells(std::int32_t attack, std::int32_t range,
                                         std::int32_t hands) {
  return {0, 0, 100, 30, 0, attack, 2, 5, 10, 0, 0, range, 8, 4, hands, 1};
}

std::vector<std::int32_t> SpellRowCells(const SpellCells& c) {
  std::vector<std::int32_t> p(19, 0);
  p[0] = c.complication;
  p[1] = c.mana;
  p[2] = c.school;
  p[4] = c.targetsUnit ? 1 : 0;
  p[5] = c.delivery;
  p[6] = c.range;
  p[8] = c.distribution;
  p[9] = c.radius;
  p[11] = c.areaDuration;
  p[14] = c.duration;
  p[16] = c.damageMin;
  p[17] = c.damageMax;
  p[18] = c.defensive ? 1 : 0;
  return p;
}

void ItemRows(DataBinBuilder& bin) {
  const std::vector<double> unit = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  bin.row(kShapes, {.name = "Normal", .doubles = unit});
  bin.row(kMaterials, {.name = "Iron", .doubles = unit});
  bin.row(kWeapons, {.name = "Sword", .params = WeaponRowCells(1, 1)});
  bin.row(kWeapons, {.name = "Bow", .params = WeaponRowCells(11, 5)});
  bin.row(kArmors, {.name = "Helm", .params = WornRowCells(10, 4, 3, 1)});
}

Result<data::Table> TableOf(DataBinBuilder bin) {
  if (bin.group(kSpells).rows.empty()) bin.group(kSpells).count = 0;
  VM_TRY(databin::File parsed, databin::ParseWith(bin.bytes(), {.ArmorRaw = bin.armorRaw()}));
  data::Table t;
  t.setData(std::move(parsed));
  return t;
}

}  // namespace vellmark::testkit
