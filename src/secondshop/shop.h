// The second game's shops: its item tables in one value, item codes to shop items and back,
// shop items to simulation items, prices, the shelf of an item, stock filling, the items a
// dying unit may drop, and the order in which a shelf is shown.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "data/tables.h"
#include "formats/itempkt/itempkt.h"
#include "shopitem/item.h"
#include "shopstock/generate.h"
#include "shopstock/source.h"

namespace vellmark::secondshop {

using shopitem::Item;
using shopitem::ItemInstance;
using shopstock::Rand;

// A definition table read as cells, material masks and scale factors; null when absent.
using Collection = data::ItemTable;

// One shelf's stock record.
struct Category {
  std::int32_t Min = 0;  // price range
  std::int32_t Max = 0;
  std::int32_t Draws = 0;  // items wanted
  std::int32_t Bound = 0;  // the extra count of a plain stack
  std::uint32_t Mask = 0;  // what the shelf stocks
};

// Bits of a category's mask.
inline constexpr std::uint32_t kShapeBit0 = 15;
inline constexpr std::uint32_t kFighterWeaponsBit = 22;
inline constexpr std::uint32_t kShieldsBit = 23;
inline constexpr std::uint32_t kArmorsBit = 24;
inline constexpr std::uint32_t kMagicBit = 26;
inline constexpr std::uint32_t kMageWeaponsBit = 27;
inline constexpr std::uint32_t kHalfEnchantedBit = 28;
inline constexpr std::uint32_t kEnchantedBit = 29;

struct Record {
  std::array<Category, 4> Categories;
};

struct Stock {
  std::array<std::vector<Item>, 4> Shelves;
};

// The stock multiplier of every shop.
struct Rolls {
  int Factor = 0;
  std::function<std::shared_ptr<shopstock::Source>()> Source;
};

struct Tables {
  const Collection* Shapes = nullptr;
  const Collection* Materials = nullptr;
  const Collection* Armors = nullptr;
  const Collection* Shields = nullptr;
  const Collection* Weapons = nullptr;
  const Collection* MagicItems = nullptr;
  const Collection* Spells = nullptr;
  const Collection* Magic = nullptr;
  std::vector<Item> Stocked;  // items that mods add to every shop
  std::map<std::uint16_t, itempkt::Record> ItemRecords;
  std::function<std::uint16_t(std::uint16_t)> TemplateCode;  // optional: a book's template
  secondshop::Rolls Rolls;

  // Item codes.
  std::optional<std::uint16_t> NameKey(const Item& item) const;

  // Table values.
  int Part(const Item& item) const;  // cell 4 of the row, -1 when missing
  bool fighter(const Item& item) const;
  double baseProduct(const Item& item) const;
  std::int64_t levelProduct(const Item& item) const;
  std::int32_t Price(const Item& item) const;

  // Simulation items.
  std::optional<ItemInstance> Instance(const Item& item) const;
  std::optional<std::vector<ItemInstance>> Units(const Item& item) const;

  // Stock.
  Stock Fill(const Rand& raw, const Record& record) const;
  std::vector<ItemInstance> DeathItems(std::int32_t min, std::int32_t max, std::uint32_t mask,
                                       const Rand& raw) const;
  std::vector<Item> Candidates(const Category& c, const Rand& raw) const;
  // A filled shelf of equipment only stands fighters' items first, then by row and price, in
  // the run-time library quicksort's order; a shelf with a magic item or a book keeps its own.
  std::vector<Item> sortFill(std::vector<Item> list) const;

  // The shown order.
  bool ShownFlag(const Item& item) const;
  int ShownKind(const Item& item) const;
  std::int32_t ShownPrice(const Item& item) const;
  std::vector<int> Order(const std::vector<Item>& items) const;
  void Sort(std::vector<Item>& items) const;

  const Collection* tableOf(const Item& item) const;
  // A cell of a table row: -1 for no table, row 0 or below, a row past the table or a
  // missing cell.
  static std::int64_t param(const Collection* table, int row, int cell);
  // A column of a scale row: 0 when missing.
  static double factor(const Collection* table, int row, int column);
};

// The item of a code, with Count 1 and no price or effects.
std::optional<Item> idItem(std::uint16_t code);
// The wear bit used by pricing: 4 armour, 2 shield, 1 weapon, 0 otherwise.
std::uint8_t wearBit(const Item& item);
// The simulation item's Kind of a table: 1 armour, 2 weapon, 0 the rest.
std::uint8_t instanceKind(std::uint8_t table);
// Whether a shop item of tables 1 to 3 may carry these effects.
bool carriable(const std::vector<shopitem::ItemEffect>& effects);

std::optional<ItemInstance> unit(int slot, const Item& item);
std::optional<Item> FromInstance(const ItemInstance& inst);
std::optional<Item> Stocked(std::uint16_t code, std::int32_t price);
// The bag rules: the bag form of an instance, the instance made for a mission and the instance
// kept between missions. make builds a full instance of a code.
using MakeItem = std::function<ItemInstance(std::uint16_t code)>;
ItemInstance Unit(const ItemInstance& inst);
ItemInstance MissionUnit(const MakeItem& make, const ItemInstance& inst);
std::optional<ItemInstance> KeptUnit(const MakeItem& make, const ItemInstance& inst);

// The shelf of an item that no category made.
int Place(const Record& record, const Item& item);

// The weapon group shown by the order, from the row's low five bits.
int shownGroup(const Item& item);

}  // namespace vellmark::secondshop
