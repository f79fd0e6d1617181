// What shops stock, as arithmetic over the item tables: an item's value, price and magic cap
// from its row's base price and the shape and material scales, the item class of each table's
// rows, and the pool of every item a shop could stock under a value budget.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "data/itemcode.h"
#include "data/tables.h"

namespace vellmark::data {

// The item class (ItemCode B) of a row's items, from the row's cells.
using ShopClass = int (*)(std::span<const std::int32_t> cells);

struct ShopCandidate {
  ItemCode Code;
  std::int32_t Price = 0;
  int Row = 0;
  int Shape = 0;
  int Material = 0;
  std::int32_t MagCap = 0;
  std::uint8_t ItemKind = 0;  // 2 a weapon, 1 anything else
  int EffectSlot = 0;         // the item's class, which is its equipment slot
  bool Fighter = false;
  bool ForcedCast = false;

  friend bool operator==(const ShopCandidate&, const ShopCandidate&) = default;
};

// Value: the base price scaled by shape and material, truncated.
std::int32_t ItemValue(std::int32_t base, const ScaleTable* shapes, const ScaleTable* materials,
                       int shape, int material);
// Price: the scaled base price rounded half up.
std::int32_t ItemPrice(std::int32_t base, const ScaleTable* shapes, const ScaleTable* materials,
                       int shape, int material);
std::int32_t ItemMagCap(const ScaleTable* shapes, const ScaleTable* materials, int shape,
                        int material);

// The materials a row allows for a shape (bit m for material m); 0 when it says nothing.
std::uint16_t itemMask(const MaskTable* table, int row, int shape);

int WeaponShopClass(std::span<const std::int32_t> cells);
int ShieldShopClass(std::span<const std::int32_t> cells);
int ArmorShopClass(std::span<const std::int32_t> cells);

// Every item of the table whose value lies in 0..budget, by row, then shape, then material.
std::vector<ShopCandidate> ShopPool(const MaskTable* table, ShopClass shop_class,
                                    const ScaleTable* shapes, const ScaleTable* materials,
                                    std::int64_t budget);

}  // namespace vellmark::data
