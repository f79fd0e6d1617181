#include <algorithm>

#include "exact/exact.h"
#include "secondshop/shop.h"
#include "shopstock/enchant.h"

namespace vellmark::secondshop {

using shopitem::ItemEffect;
using shopitem::kArmors;
using shopitem::kBooks;
using shopitem::kMagicItems;
using shopitem::kShields;
using shopitem::kWeapons;

namespace {
constexpr std::int64_t kPriceCap = 19'999'999;

bool equipment(std::uint8_t table) {
  return table >= kArmors && table <= kWeapons;
}

std::int32_t capped(std::int64_t price) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(price, std::numeric_limits<std::int32_t>::min(), kPriceCap));
}
}  // namespace

std::optional<Item> idItem(std::uint16_t code) {
  const int slot = (code >> 8) & 15;
  Item item;
  item.Count = 1;
  if (slot == 14) {
    if (code & 0x80) {
      item.Table = kBooks;
      item.Spell = code & 0x7F;
    } else {
      item.Table = kMagicItems;
      item.Row = code & 0xFF;
    }
    if (code >= 0x1000) return std::nullopt;
    return item;
  }
  if (slot == 0 || slot == 15) return std::nullopt;
  item.Table = slot == 1 ? kWeapons : (slot == 2 ? kShields : kArmors);
  item.Material = code >> 12;
  item.Class = (code >> 5) & 7;
  item.Row = code & 31;
  return item;
}

std::uint8_t wearBit(const Item& item) {
  switch (item.Table) {
    case kArmors:
      return 4;
    case kShields:
      return 2;
    case kWeapons:
      return 1;
    default:
      return 0;
  }
}

std::uint8_t instanceKind(std::uint8_t table) {
  if (table == kArmors) return 1;
  if (table == kWeapons) return 2;
  return 0;
}

bool carriable(const std::vector<ItemEffect>& effects) {
  for (const ItemEffect& e : effects) {
    if (e.Mode != 0 || e.Kind == 0 || e.Kind == 42) return false;
    if (e.Kind == 41 && (effects.size() != 1 || e.Operand < 65536)) return false;
  }
  return true;
}

const Collection* Tables::tableOf(const Item& item) const {
  switch (item.Table) {
    case kArmors:
      return Armors;
    case kShields:
      return Shields;
    case kWeapons:
      return Weapons;
    case kMagicItems:
      return MagicItems;
    case kBooks:
      return Spells;
    default:
      return nullptr;
  }
}

std::int64_t Tables::param(const Collection* table, int row, int cell) {
  if (!table || row <= 0 || row >= table->Len() || cell < 0) return -1;
  const std::vector<std::int32_t> cells = table->EntryParams(row);
  if (static_cast<std::size_t>(cell) >= cells.size()) return -1;
  return cells[static_cast<std::size_t>(cell)];
}

double Tables::factor(const Collection* table, int row, int column) {
  if (!table || row < 0 || row >= table->Len() || column < 0) return 0;
  const std::vector<double> columns = table->EntryDoubles(row);
  if (static_cast<std::size_t>(column) >= columns.size()) return 0;
  return columns[static_cast<std::size_t>(column)];
}

std::optional<std::uint16_t> Tables::NameKey(const Item& item) const {
  if (equipment(item.Table)) {
    const std::int64_t key = exact::wrapUint8(std::int64_t{item.Class} * 32) + (item.Row & 31) +
                             (Part(item) & 15) * 256 + std::int64_t{item.Material} * 4096;
    return exact::wrapUint16(key);
  }
  if (item.Table == kMagicItems) return static_cast<std::uint16_t>(0xE00 + (item.Row & 0xFF));
  return std::nullopt;
}

int Tables::Part(const Item& item) const {
  return static_cast<int>(param(tableOf(item), item.Row, 4));
}

bool Tables::fighter(const Item& item) const {
  const std::int64_t suits = param(tableOf(item), item.Row, 15);
  return suits > 0 && (suits & 1) != 0;
}

double Tables::baseProduct(const Item& item) const {
  return static_cast<double>(param(tableOf(item), item.Row, 2)) *
         factor(Materials, item.Material, 2) * factor(Shapes, item.Class, 2);
}

std::int64_t Tables::levelProduct(const Item& item) const {
  return shopstock::wholePart(factor(Materials, item.Material, 8) * factor(Shapes, item.Class, 8));
}

std::int32_t Tables::Price(const Item& item) const {
  if (equipment(item.Table)) {
    const std::int64_t base = shopstock::wholePart(baseProduct(item) + 0.5);
    return capped(shopstock::EffectsPrice(base, item.effects(), wearBit(item), Magic, Spells,
                                          shopstock::SecondGameEnchant().Pricing));
  }
  if (item.Table == kMagicItems) return capped(param(MagicItems, item.Row, 0));
  if (item.Table == kBooks) return capped(param(Spells, item.Spell, 21));
  return 0;
}

std::optional<ItemInstance> unit(int slot, const Item& item) {
  ItemInstance inst;
  inst.Kind = instanceKind(item.Table);
  inst.Price = static_cast<std::int32_t>(std::min<std::int64_t>(item.Price, kPriceCap));
  if (equipment(item.Table)) {
    if (slot < 1 || slot > 13 || item.Row < 0 || item.Row >= 32 || item.Class < 0 ||
        item.Class > 7 || item.Material < 0 || item.Material > 15 || !carriable(item.effects())) {
      return std::nullopt;
    }
    inst.Code =
        static_cast<std::uint16_t>(item.Row + item.Class * 32 + slot * 256 + item.Material * 4096);
    inst.Effects = item.effects();
    return inst;
  }
  if (item.Table == kMagicItems) {
    if (item.Row < 0 || item.Row >= 128) return std::nullopt;
    inst.Code = static_cast<std::uint16_t>(0xE00 + item.Row);
    return inst;
  }
  if (item.Table == kBooks) {
    if (item.Spell < 0 || item.Spell >= 128) return std::nullopt;
    inst.Code = static_cast<std::uint16_t>(0xE80 + item.Spell);
    inst.Effects = {{42, 0, static_cast<std::uint32_t>(item.Spell)}};
    return inst;
  }
  return std::nullopt;
}

std::optional<ItemInstance> Tables::Instance(const Item& item) const {
  return unit(equipment(item.Table) ? Part(item) : 0, item);
}

std::optional<std::vector<ItemInstance>> Tables::Units(const Item& item) const {
  auto inst = Instance(item);
  if (!inst || item.Count < 0) return std::nullopt;
  return std::vector<ItemInstance>(static_cast<std::size_t>(item.Count), *inst);
}

std::optional<Item> FromInstance(const ItemInstance& inst) {
  auto item = idItem(inst.Code);
  if (!item) return std::nullopt;
  if (inst.Kind != instanceKind(item->Table) || inst.Price < 0 || inst.ObjectID != 0 ||
      inst.NativeRecord || inst.Weight != 0 || inst.WeightPresent ||
      inst.SourceEquipment != shopitem::SourceEquipment{}) {
    return std::nullopt;
  }
  item->Price = inst.Price;
  if (item->Table == kMagicItems) {
    if (!inst.Effects.empty()) return std::nullopt;
    return item;
  }
  if (item->Table == kBooks) {
    const ItemEffect want{42, 0, static_cast<std::uint32_t>(item->Spell)};
    if (inst.Effects.size() != 1 || inst.Effects[0] != want) return std::nullopt;
    return item;
  }
  if (!carriable(inst.Effects)) return std::nullopt;
  if (!inst.Effects.empty()) item->Effects = inst.Effects;
  return item;
}

std::optional<Item> Stocked(std::uint16_t code, std::int32_t price) {
  auto item = idItem(code);
  if (!item) return std::nullopt;
  ItemInstance inst;
  inst.Code = code;
  inst.Kind = instanceKind(item->Table);
  inst.Price = price;
  return FromInstance(inst);
}

ItemInstance Unit(const ItemInstance& inst) {
  if (FromInstance(inst)) return inst;
  if (auto item = idItem(inst.Code)) {
    item->Price = std::max(inst.Price, 0);
    if (item->Table != kMagicItems && item->Table != kBooks) {
      const auto cast = std::find_if(inst.Effects.begin(), inst.Effects.end(),
                                     [](const ItemEffect& e) { return e.Kind == 41; });
      std::vector<ItemEffect> kept;
      if (cast != inst.Effects.end() && exact::wrapInt16(cast->Operand >> 16) > 0) {
        kept.push_back({41, 0, cast->Operand});
      } else {
        for (const ItemEffect& e : inst.Effects) {
          if (e.Mode == 0 && e.Kind != 0 && e.Kind != 41 && e.Kind != 42) {
            kept.push_back({e.Kind, 0, e.Operand});
          }
        }
      }
      if (!kept.empty()) item->Effects = std::move(kept);
    }
    if (auto u = unit((inst.Code >> 8) & 15, *item)) return *u;
  }
  return inst;
}

ItemInstance MissionUnit(const MakeItem& make, const ItemInstance& inst) {
  ItemInstance m = make(inst.Code);
  m.Code = inst.Code;
  m.Price = inst.Price;
  if (!inst.Effects.empty()) m.Effects = inst.Effects;
  return m;
}

namespace {
// The simulation's rule 9: code, kind, price and effects equal.
bool sameUnit9(const ItemInstance& a, const ItemInstance& b) {
  return a.Code == b.Code && a.Kind == b.Kind && a.Price == b.Price && a.Effects == b.Effects;
}
}  // namespace

std::optional<ItemInstance> KeptUnit(const MakeItem& make, const ItemInstance& inst) {
  if (inst.ObjectID != 0 || inst.NativeRecord) return std::nullopt;
  if (FromInstance(inst)) return inst;
  const ItemInstance u = Unit(inst);
  const auto item = FromInstance(u);
  if (!item) return std::nullopt;
  ItemInstance m = make(u.Code);
  m.Code = u.Code;
  m.Price = u.Price;
  if (!u.Effects.empty()) m.Effects = u.Effects;
  if (item->Table == kMagicItems && inst.Effects.empty() && (inst.Kind == 3 || inst.Kind == 4)) {
    m.Effects.clear();
  }
  if (!sameUnit9(m, inst)) return std::nullopt;
  return u;
}

int Place(const Record& record, const Item& item) {
  auto has = [](const Category& c, std::uint32_t bit) { return ((c.Mask >> bit) & 1) != 0; };
  const bool plain = item.Table == kMagicItems || (!item.hasEffects() && item.Table != kBooks);
  if (plain || item.Table == kBooks) {
    const std::uint32_t bit = item.Table == kArmors    ? kArmorsBit
                              : item.Table == kShields ? kShieldsBit
                              : item.Table == kWeapons ? kFighterWeaponsBit
                                                       : kMagicBit;
    for (int i = 0; i < 4; ++i) {
      const Category& c = record.Categories[static_cast<std::size_t>(i)];
      if (has(c, bit) && !has(c, kEnchantedBit)) return i;
    }
    for (int i = 0; i < 4; ++i) {
      if (has(record.Categories[static_cast<std::size_t>(i)], bit)) return i;
    }
    return 3;
  }
  for (int i = 0; i < 4; ++i) {
    if (has(record.Categories[static_cast<std::size_t>(i)], kEnchantedBit)) return i;
  }
  return 3;
}

}  // namespace vellmark::secondshop
