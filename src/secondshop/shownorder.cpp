#include <algorithm>

#include "exact/exact.h"
#include "secondshop/shop.h"
#include "shopstock/sort.h"

namespace vellmark::secondshop {

using shopitem::kBooks;
using shopitem::kMagicItems;

namespace {

shopstock::ShelfOrder<Item> shownOrder(const Tables& t, const std::vector<Item>& items) {
  shopstock::ShelfOrder<Item> o;
  o.Flag = [&t](const Item& i) { return t.ShownFlag(i); };
  o.Kind = [&t](const Item& i) { return t.ShownKind(i); };
  o.Group = shownGroup;
  o.Price = [&t](const Item& i) { return std::int64_t{t.ShownPrice(i)}; };
  // A shelf holding a magic item or a book is shown in a stable order.
  o.CRT = std::none_of(items.begin(), items.end(),
                       [](const Item& i) { return i.Table == kMagicItems || i.Table == kBooks; });
  return o;
}

}  // namespace

bool Tables::ShownFlag(const Item& item) const {
  std::uint16_t code = NameKey(item).value_or(0);
  if (item.Table == kBooks) {
    code = static_cast<std::uint16_t>(0xE80 + item.Spell);
    if (TemplateCode) code = TemplateCode(code);
  }
  auto it = ItemRecords.find(code);
  return it != ItemRecords.end() && (it->second.Flags & 2) != 0;
}

int Tables::ShownKind(const Item& item) const {
  if (item.Table == kBooks) return 14;
  auto key = NameKey(item);
  return key ? (*key >> 8) & 15 : 0;
}

int shownGroup(const Item& item) {
  const int row = item.Row & 31;
  if (row >= 1 && row <= 6) return 1;
  if (row == 18 || row == 19) return 2;
  if (row >= 15 && row <= 17) return 3;
  if (row >= 7 && row <= 12) return 5;
  if (row >= 20 && row <= 22) return 6;
  return 7;
}

std::int32_t Tables::ShownPrice(const Item& item) const {
  auto key = NameKey(item);
  if (!key || item.hasEffects()) return item.Price;
  if (((*key >> 8) & 15) == 14 && MagicItems) {
    return static_cast<std::int32_t>(param(MagicItems, *key & 0xFF, 0));
  }
  auto it = ItemRecords.find(*key);
  if (it != ItemRecords.end() && it->second.HasPrice) {
    return exact::wrapInt32(it->second.Price);
  }
  return item.Price;
}

std::vector<int> Tables::Order(const std::vector<Item>& items) const {
  return shownOrder(*this, items).Indices(items);
}

void Tables::Sort(std::vector<Item>& items) const {
  shownOrder(*this, items).Sort(items);
}

}  // namespace vellmark::secondshop
