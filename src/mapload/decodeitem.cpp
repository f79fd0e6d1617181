#include "mapload/decodeitem.h"

#include "data/itemcode.h"
#include "data/table.h"
#include "gofmt/gofmt.h"
#include "mapload/iteminstance.h"

namespace vellmark::mapload {

namespace {

constexpr int kMagicType = 14;

struct Category {
  const char* Name;
  const char* Key;
};

Category categoryOf(std::uint8_t kind) {
  switch (kind) {
    case 3:
      return {"Potions", "potions"};
    case 4:
      return {"Scrolls", "scrolls"};
    case 5:
      return {"Books", "books"};
    default:
      return {"Other items", "otheritems"};
  }
}

}  // namespace

DecodedItem DecodeItem(const data::Table* table, std::uint16_t code) {
  DecodedItem out;
  if (table == nullptr) return out;
  const data::ItemCode c{code};
  const int type = c.B();
  if (type >= 1 && type <= 12) {
    const data::ItemRowNames rows =
        data::ItemRows(c, table->Weapons, table->Shields, table->Armors, table->Materials);
    out.Known = true;
    out.KindName = rows.rowName;
    out.KindKey = rows.rowKey;
    if (rows.materialName.empty()) {
      out.Name = gofmt::sprintf("#%d", c.A());
      out.NameKey.clear();
    } else {
      out.Name = rows.materialName;
      out.NameKey = rows.materialKey;
    }
    return out;
  }
  if (type == kMagicType) {
    out.MagicKind = ItemInstanceFromCode(code, table).Kind;
    const Category words = categoryOf(out.MagicKind);
    out.KindName = words.Name;
    out.KindKey = words.Key;
  }
  return out;
}

}  // namespace vellmark::mapload
