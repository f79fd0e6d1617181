#include "testkit/table_builder.h"

namespace vellmark::testkit {

Result<data::Table> TableOf(DataBinBuilder bin) {
  if (bin.group(kSpells).rows.empty()) bin.group(kSpells).count = 0;
  VM_TRY(databin::File parsed, databin::ParseWith(bin.bytes(), {.ArmorRaw = bin.armorRaw()}));
  data::Table t;
  t.setData(std::move(parsed));
  return t;
}

}  // namespace vellmark::testkit
