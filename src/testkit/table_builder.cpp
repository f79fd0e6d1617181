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

Result<data::Table> TableOf(DataBinBuilder bin) {
  if (bin.group(kSpells).rows.empty()) bin.group(kSpells).count = 0;
  VM_TRY(databin::File parsed, databin::ParseWith(bin.bytes(), {.ArmorRaw = bin.armorRaw()}));
  data::Table t;
  t.setData(std::move(parsed));
  return t;
}

}  // namespace vellmark::testkit
