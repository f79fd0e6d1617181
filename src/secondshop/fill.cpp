#include <cmath>
#include <string>
#include <tuple>

#include "exact/exact.h"
#include "secondshop/shop.h"
#include "shopstock/enchant.h"
#include "shopstock/sort.h"
#include "shopstock/stack.h"

namespace vellmark::secondshop {

using shopitem::kArmors;
using shopitem::kBooks;
using shopitem::kMagicItems;
using shopitem::kShields;
using shopitem::kWeapons;
using shopstock::Source;
using shopstock::StackKind;

namespace {

bool hasBit(std::uint32_t mask, std::uint32_t bit) {
  return ((mask >> bit) & 1) != 0;
}

bool stackable(const Item& item) {
  return item.Table == kMagicItems || (item.Table != kBooks && !item.hasEffects());
}

struct StackKey {
  int table = 0, row = 0, shape = 0, material = 0, spell = 0;
  std::string effects;  // equal exactly when the effect lists are equal
  auto operator<=>(const StackKey&) const = default;
};

StackKey stackKey(const Item& item) {
  StackKey k{item.Table, item.Row, item.Class, item.Material, item.Spell, {}};
  for (const shopitem::ItemEffect& e : item.effects()) {
    k.effects += std::to_string(e.Kind) + "," + std::to_string(e.Mode) + "," +
                 std::to_string(e.Operand) + ";";
  }
  return k;
}

std::pair<StackKind, bool> stackOf(const Item& item) {
  if (item.Table == kMagicItems && item.Row >= 6 && item.Row <= 63) {
    return {StackKind::PlentyOnce, true};
  }
  return {StackKind::Single, stackable(item)};
}

Item addCounts(const Item& entry, const Item& item) {
  Item e = entry;
  e.Count = exact::wrapInt32(std::int64_t{entry.Count} + item.Count);
  return e;
}

// Magic items and plain equipment of one key stack; books and enchanted items only fill an
// empty entry.
const shopstock::Stack<Item, StackKey>& plainStack() {
  static const shopstock::Stack<Item, StackKey> s = [] {
    shopstock::Stack<Item, StackKey> st;
    st.Key = stackKey;
    st.Takes = [](const Item& entry, const Item& item) {
      return stackable(item) || entry.Count == 0;
    };
    st.Add = addCounts;
    return st;
  }();
  return s;
}

const shopstock::Stack<Item, StackKey>& fillingStack() {
  static const shopstock::Stack<Item, StackKey> s = [] {
    shopstock::Stack<Item, StackKey> st = plainStack();
    st.Add = shopstock::Filling<Item>(stackOf, addCounts);
    return st;
  }();
  return s;
}

std::vector<Item> fill(std::vector<Item> shelf, const std::vector<Item>& items) {
  return shopstock::Insert(fillingStack(), std::move(shelf), items);
}

constexpr int kExcludedBooks[] = {9, 14, 15, 24, 28, 29};
constexpr std::tuple<int, int, int> kExcludedArmour[] = {{0, 0, 2}, {0, 1, 2}, {6, 4, 6}};

bool excludedBook(int spell) {
  return std::find(std::begin(kExcludedBooks), std::end(kExcludedBooks), spell) !=
         std::end(kExcludedBooks);
}

bool excludedArmour(int shape, int material, int row) {
  return std::find(std::begin(kExcludedArmour), std::end(kExcludedArmour),
                   std::tuple{shape, material, row}) != std::end(kExcludedArmour);
}

bool anyMagicOrBook(const std::vector<Item>& list) {
  return std::any_of(list.begin(), list.end(),
                     [](const Item& i) { return i.Table == kMagicItems || i.Table == kBooks; });
}

struct Filler {
  const Tables& tables;

  std::vector<Item> lead(const Category& c, const std::vector<Item>& candidates,
                         Source& source) const {
    std::vector<Item> out;
    if (!hasBit(c.Mask, kMagicBit)) return out;
    for (const Item& cand : candidates) {
      if (cand.Table != kBooks) continue;
      Item book = cand;
      book.Count = 2;
      book.Price = tables.Price(book);
      out.push_back(book);
    }
    for (int row = 69; row <= 74; ++row) {
      Item magic;
      magic.Table = kMagicItems;
      magic.Row = row;
      magic.Count = exact::wrapInt32(shopstock::Draw(StackKind::Plenty, source, 0));
      magic.Price = tables.Price(magic);
      out.push_back(magic);
    }
    return out;
  }

  shopstock::EnchantTarget enchantBase(const Category& c, const Item& item) const {
    shopstock::EnchantTarget t;
    t.Price = tables.Price(item);
    t.Level = exact::wrapInt32(tables.levelProduct(item));
    t.Limit = c.Max;
    t.Part = tables.Part(item);
    t.Fighter = tables.fighter(item);
    t.Caster = !t.Fighter && item.Table == kWeapons;
    t.Wear = wearBit(item);
    return t;
  }

  std::optional<Item> make(const Category& c, Source& source, const Item& candidate) const {
    const bool enchantable = hasBit(c.Mask, kEnchantedBit);
    bool enchant = enchantable;
    if (enchantable && hasBit(c.Mask, kHalfEnchantedBit)) enchant = source.Intn(101) > 50;
    Item item = candidate;
    item.Count = 1;
    if (enchant) {
      const shopstock::Enchant enchanter =
          shopstock::MakeEnchant(shopstock::SecondGameEnchant(), tables.Magic, tables.Spells, true);
      auto effects = enchanter.Apply(enchantBase(c, item), &source);
      if (!effects) return std::nullopt;
      item.Effects = std::move(*effects);
    }
    item.Price = tables.Price(item);
    if (enchantable && (item.Price < c.Min || item.Price > c.Max)) return std::nullopt;
    if (item.Table == kMagicItems && item.Row >= 6 && item.Row <= 63) {
      item.Count = exact::wrapInt32(shopstock::Draw(StackKind::PlentyOnce, source, 0));
    } else if (stackable(item)) {
      item.Count = exact::wrapInt32(shopstock::Draw(StackKind::Single, source, c.Bound));
    }
    return item;
  }

  shopstock::Category<Item, Item> category(const Category& c, const Rand& raw) const {
    shopstock::Category<Item, Item> cat;
    cat.Candidates = [this, c, raw](Source&) { return tables.Candidates(c, raw); };
    cat.Lead = [this, c](const std::vector<Item>& candidates, Source& source) {
      return lead(c, candidates, source);
    };
    cat.Count = [c](Source&) { return std::int64_t{c.Draws}; };
    auto tenfold = [](std::int64_t n) { return 10 * n; };
    cat.Bound.Failures = tenfold;
    cat.Again.Failures = tenfold;
    cat.Redraw = [](const Item& i) { return i.Table == kBooks; };
    cat.Redraws = 1000;
    cat.Make = [this, c](const Item& candidate, Source& source) {
      return make(c, source, candidate);
    };
    cat.Insert = fill;
    cat.Finish = [this](std::vector<Item> list, Source&) {
      return tables.sortFill(std::move(list));
    };
    return cat;
  }

  shopstock::Profile<Item, Item> profile(const Rand& raw, const Record& record) const {
    shopstock::Profile<Item, Item> p;
    for (const Category& c : record.Categories) p.Categories.push_back(category(c, raw));
    p.Place = [this, record](std::vector<std::vector<Item>>& shelves) {
      for (const Item& item : tables.Stocked) {
        auto& shelf = shelves[static_cast<std::size_t>(Place(record, item))];
        shelf = shopstock::Insert(plainStack(), std::move(shelf), {item});
      }
    };
    p.Multiplier.Factor = tables.Rolls.Factor;
    p.Multiplier.Source = tables.Rolls.Source;
    p.Multiplier.Join = [this](int, std::vector<Item> made, std::vector<Item> extra) {
      return tables.sortFill(fill(std::move(made), extra));
    };
    p.Repeat = 1;
    return p;
  }
};

}  // namespace

std::vector<Item> Tables::sortFill(std::vector<Item> list) const {
  if (anyMagicOrBook(list)) return list;
  shopstock::SortBy<Item>(
      list,
      [this](const Item& i) {
        const bool equipment = i.Table >= kArmors && i.Table <= kWeapons;
        return shopstock::SortKeys{equipment && fighter(i) ? 0 : 1, equipment ? i.Row : 0, i.Price};
      },
      true);
  return list;
}

std::vector<Item> Tables::Candidates(const Category& c, const Rand& raw) const {
  std::vector<Item> out;
  struct Pool {
    const Collection* table;
    std::uint8_t kind;
    std::uint32_t bit;
    int fighters;  // 1: rows for fighters only, 0: for mages only, -1: every row
  };
  std::vector<Pool> sources = {{Armors, kArmors, kArmorsBit, -1},
                               {Shields, kShields, kShieldsBit, -1},
                               {Weapons, kWeapons, kFighterWeaponsBit, 1}};
  if (hasBit(c.Mask, kEnchantedBit)) sources.push_back({Weapons, kWeapons, kMageWeaponsBit, 0});
  for (const Pool& src : sources) {
    if (!hasBit(c.Mask, src.bit) || !src.table) continue;
    for (int r = 1; r < src.table->Len(); ++r) {
      if (src.fighters >= 0) {
        // A row without the cell counts as -1: a fighters' row.
        const bool fighters_row = (param(src.table, r, 15) & 1) != 0;
        if (fighters_row != (src.fighters == 1)) continue;
      }
      const std::vector<std::uint8_t> raw_bytes = src.table->EntryRaw(r);
      for (int s = 0; s < 7; ++s) {
        if (!hasBit(c.Mask, kShapeBit0 + static_cast<std::uint32_t>(s)) ||
            raw_bytes.size() <= static_cast<std::size_t>(2 * s + 1)) {
          continue;
        }
        const int materials = raw_bytes[static_cast<std::size_t>(2 * s)] |
                              (raw_bytes[static_cast<std::size_t>(2 * s + 1)] << 8);
        for (int k = 0; k <= 14; ++k) {
          if (!hasBit(c.Mask, static_cast<std::uint32_t>(k))) continue;
          const int m = k <= 12 ? k : k + 1;
          if (((materials >> m) & 1) == 0) continue;
          if (src.kind == kArmors && excludedArmour(s, m, r)) continue;
          Item cand;
          cand.Table = src.kind;
          cand.Row = r;
          cand.Class = s;
          cand.Material = m;
          bool admit = false;
          if (hasBit(c.Mask, kEnchantedBit)) {
            admit = std::pow(static_cast<double>(c.Min), 0.4) <=
                    static_cast<double>(levelProduct(cand));
          } else {
            const std::int64_t t = shopstock::wholePart(baseProduct(cand));
            admit = c.Min <= t && t <= c.Max;
          }
          if (admit) out.push_back(cand);
        }
      }
    }
  }
  if (hasBit(c.Mask, kMagicBit)) {
    auto inRange = [&](const Item& i) {
      const std::int32_t p = Price(i);
      return c.Min <= p && p <= c.Max;
    };
    for (int spell = 1; spell <= 29; ++spell) {
      if (excludedBook(spell)) continue;
      Item book;
      book.Table = kBooks;
      book.Spell = spell;
      if (inRange(book)) out.push_back(book);
    }
    for (int i = 1; i <= 29; ++i) {
      Item magic;
      magic.Table = kMagicItems;
      magic.Row = i + 5;
      if (raw && ((std::int64_t{raw()} * 2) >> 15) != 0) magic.Row = i + 34;
      if (inRange(magic)) out.push_back(magic);
    }
  }
  return out;
}

Stock Tables::Fill(const Rand& raw, const Record& record) const {
  const Filler filler{*this};
  shopstock::RawDraw picks(raw);
  auto lists = shopstock::Generate(filler.profile(raw, record), picks);
  Stock stock;
  for (std::size_t i = 0; i < stock.Shelves.size() && i < lists.size(); ++i) {
    stock.Shelves[i] = std::move(lists[i]);
  }
  return stock;
}

std::vector<ItemInstance> Tables::DeathItems(std::int32_t min, std::int32_t max, std::uint32_t mask,
                                             const Rand& raw) const {
  const Filler filler{*this};
  shopstock::Profile<Item, Item> p;
  p.Categories.push_back(filler.category(Category{min, max, 100, 1, mask}, raw));
  p.Repeat = 1;
  shopstock::RawDraw picks(raw);
  auto lists = shopstock::Generate(p, picks);
  std::vector<ItemInstance> out;
  for (const Item& item : lists.front()) out.push_back(Instance(item).value_or(ItemInstance{}));
  return out;
}

}  // namespace vellmark::secondshop
