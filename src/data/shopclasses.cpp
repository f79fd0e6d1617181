#include "data/shopclasses.h"

namespace vellmark::data {

namespace {

constexpr int kShapes = 5;
constexpr int kMaterials = 16;

double scaledBase(std::int32_t base, const ScaleTable* shapes, const ScaleTable* materials,
                  int shape, int material) {
  // The game multiplies in this order; keep it, the rounding depends on it.
  return scale(materials, material, 2) * (static_cast<double>(base) * scale(shapes, shape, 2));
}

}  // namespace

std::int32_t ItemValue(std::int32_t base, const ScaleTable* shapes, const ScaleTable* materials,
                       int shape, int material) {
  return scaledInt(scaledBase(base, shapes, materials, shape, material));
}

std::int32_t ItemPrice(std::int32_t base, const ScaleTable* shapes, const ScaleTable* materials,
                       int shape, int material) {
  return scaledInt(scaledBase(base, shapes, materials, shape, material) + 0.5);
}

std::int32_t ItemMagCap(const ScaleTable* shapes, const ScaleTable* materials, int shape,
                        int material) {
  return scaledInt(scale(materials, material, 8) * scale(shapes, shape, 8));
}

std::uint16_t itemMask(const MaskTable* table, int row, int shape) {
  if (table == nullptr || row < 0 || row >= table->Len() || shape < 0 || shape >= kShapes) {
    return 0;
  }
  const std::vector<std::uint8_t> raw = table->EntryRaw(row);
  const auto at = static_cast<std::size_t>(2 * shape);
  if (raw.size() < at + 2) return 0;
  return static_cast<std::uint16_t>(raw[at] | raw[at + 1] << 8);
}

int WeaponShopClass(std::span<const std::int32_t>) {
  return 1;
}
int ShieldShopClass(std::span<const std::int32_t>) {
  return 2;
}
int ArmorShopClass(std::span<const std::int32_t> cells) {
  if (cells.size() > 4 && cells[4] >= 1 && cells[4] <= 12) return cells[4];
  return 0;
}

std::vector<ShopCandidate> ShopPool(const MaskTable* table, ShopClass shop_class,
                                    const ScaleTable* shapes, const ScaleTable* materials,
                                    std::int64_t budget) {
  std::vector<ShopCandidate> pool;
  if (table == nullptr || shop_class == nullptr || budget < 0) return pool;
  const int rows = table->Len();
  for (int row = 1; row < rows; ++row) {
    if (table->EntryName(row).empty()) continue;
    const std::vector<std::int32_t> cells = table->EntryParams(row);
    if (cells.size() <= 2) continue;
    const std::int32_t base = cells[2];
    const int cls = shop_class(cells);
    const std::int32_t flags = cells.size() > 15 ? cells[15] : 0;
    const bool fighter = (flags & 1) != 0;
    const bool forced_cast = cls == 1 && (flags & 2) != 0 && !fighter;
    for (int shape = 0; shape < kShapes; ++shape) {
      const std::uint16_t mask = itemMask(table, row, shape);
      if (mask == 0) continue;
      for (int material = 0; material < kMaterials; ++material) {
        if ((mask >> material & 1) == 0) continue;
        const std::int32_t value = ItemValue(base, shapes, materials, shape, material);
        if (value < 0 || value > budget) continue;
        pool.push_back({
            .Code = composeItemCode(material, cls, shape, row),
            .Price = ItemPrice(base, shapes, materials, shape, material),
            .Row = row,
            .Shape = shape,
            .Material = material,
            .MagCap = ItemMagCap(shapes, materials, shape, material),
            .ItemKind = static_cast<std::uint8_t>(cls == 1 ? 2 : 1),
            .EffectSlot = cls,
            .Fighter = fighter,
            .ForcedCast = forced_cast,
        });
      }
    }
  }
  return pool;
}

}  // namespace vellmark::data
