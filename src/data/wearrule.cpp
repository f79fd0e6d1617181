#include "data/wearrule.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "exact/exact.h"
#include "gofmt/gofmt.h"

namespace vellmark::data {

namespace {

constexpr int kShieldClass = 2;
constexpr std::int64_t kSlotCell = 4;
constexpr std::int64_t kAbsorptionCell = 10;
constexpr std::size_t kSuitabilityCell = 15;

bool wearableSlot(std::int32_t slot) {
  return slot >= 1 && slot <= 12;
}

struct Protection {
  std::int32_t defence = 0;
  std::int32_t absorption = 0;
};

// Defence rounds, absorption truncates; both keep the low 16 bits.
Protection wearProtection(std::span<const std::int32_t> cells, int shape, int material,
                          const ScaleTable* shapes, const ScaleTable* materials) {
  const double d = scale(materials, material, 6) * scale(shapes, shape, 6);
  const double a = scale(materials, material, 7) * scale(shapes, shape, 7);
  return {exact::wrapUint16(scaledInt(d * cellAt(cells, 9) + 0.5)),
          exact::wrapUint16(scaledInt(a * cellAt(cells, 10)))};
}

std::optional<std::vector<std::int32_t>> shieldRowParams(const Collection* shields, int row) {
  if (shields == nullptr || row < 0 || row >= shields->Len()) return std::nullopt;
  return shields->EntryParams(row);
}

std::int64_t armorRowLen(const Collection* armors, int row) {
  if (armors == nullptr || row < 0 || row >= armors->Len() || armors->EntryName(row).empty()) {
    return -1;
  }
  return static_cast<std::int64_t>(armors->EntryParams(row).size());
}

Shield fillShield(std::string name, int row, int shape, int material, const ScaleTable* shapes,
                  const ScaleTable* materials, const Collection* shields) {
  const std::vector<std::int32_t> cells =
      shieldRowParams(shields, row).value_or(std::vector<std::int32_t>{});
  const Protection p = wearProtection(cells, shape, material, shapes, materials);
  Shield s;
  s.Name = std::move(name);
  s.Row = row;
  s.Code = composeItemCode(material, kShieldClass, shape, row);
  s.Defence = p.defence;
  s.Absorption = p.absorption;
  s.Weight = itemWeight(cells, shape, material, shapes, materials);
  return s;
}

Result<Armor> fillArmor(int row, int shape, int material, const ScaleTable* shapes,
                        const ScaleTable* materials, const Collection* armors) {
  const std::int64_t len = armorRowLen(armors, row);
  if (len < 0) {
    return errs::fail(gofmt::sprintf("armour: row %d names no written Armors entry", row));
  }
  if (len <= kSlotCell) {
    return errs::fail(
        gofmt::sprintf("armour: row %d carries %d cell(s); slot %d is read", row, len, kSlotCell));
  }
  const std::vector<std::int32_t> cells = armors->EntryParams(row);
  const Protection p = wearProtection(cells, shape, material, shapes, materials);
  Armor a;
  a.Row = row;
  a.Slot = cells[kSlotCell];
  a.Code = composeItemCode(material, wearableSlot(a.Slot) ? a.Slot : 0, shape, row);
  a.Defence = p.defence;
  a.Absorption = p.absorption;
  a.Weight = itemWeight(cells, shape, material, shapes, materials);
  return a;
}

struct WornName {
  int shape = 0;
  int material = kNoMaterial;
  std::string lookup;
};

// Steps shared by both name lookups: the annotation set aside, the shape and material words
// taken out and the adjective they imply put back.
WornName parseWornName(std::string_view name, const ScaleTable* shapes,
                       const ScaleTable* materials) {
  const Suffixed split = takeSuffix(name);
  const Prefixed shape = takePrefix(split.base, shapes);
  const Prefixed material = takePrefix(shape.rest, materials);
  WornName out;
  out.shape = shape.row;
  if (!material.rowName.empty()) out.material = material.row;
  out.lookup = impliedShapePrefix(material.rowName, material.rest);
  return out;
}

}  // namespace

Result<Shield> ResolveShield(std::string_view name, const ScaleTable* shapes,
                             const ScaleTable* materials, const Collection* shields) {
  WornName parsed = parseWornName(name, shapes, materials);
  // "Wooden Shield" is the row Wooden.
  const std::size_t cut = parsed.lookup.find(" Shield");
  if (cut != std::string::npos && cut > 0) parsed.lookup.resize(cut);
  const int row = findByName(shields, parsed.lookup);
  if (row == 0) {
    return errs::fail(
        gofmt::sprintf("data: shield %q: no Shields entry named %q", name, parsed.lookup));
  }
  return fillShield(std::string(name), row, parsed.shape, parsed.material, shapes, materials,
                    shields);
}

Result<Armor> ResolveArmor(std::string_view name, const ScaleTable* shapes,
                           const ScaleTable* materials, const Collection* armors) {
  const WornName parsed = parseWornName(name, shapes, materials);
  const int row = findByName(armors, parsed.lookup);
  if (row == 0) {
    return errs::fail(
        gofmt::sprintf("data: armour %q: no Armors entry named %q", name, parsed.lookup));
  }
  auto armor = fillArmor(row, parsed.shape, parsed.material, shapes, materials, armors);
  if (!armor) return errs::fail(gofmt::errorf("data: armour %q: %w", name, armor.error()));
  armor->Name = std::string(name);
  return armor;
}

Result<Shield> ShieldFromCode(ItemCode code, const ScaleTable* shapes, const ScaleTable* materials,
                              const Collection* shields) {
  if (code.B() != kShieldClass) {
    return errs::fail(
        gofmt::sprintf("data: item code 0x%04x: field B is %d, not a shield's class %d", code.value,
                       code.B(), kShieldClass));
  }
  const auto cells = shieldRowParams(shields, code.D());
  if (!cells || cells->empty()) {
    return errs::fail(gofmt::sprintf(
        "data: item code 0x%04x: row %d names no written Shields entry", code.value, code.D()));
  }
  return fillShield(codeItemName(code, shapes, materials, nullptr, shields, nullptr), code.D(),
                    code.C(), code.A(), shapes, materials, shields);
}

Result<Armor> ArmorFromCode(ItemCode code, const ScaleTable* shapes, const ScaleTable* materials,
                            const Collection* armors) {
  if (!wearableSlot(code.B()) || code.B() < 3) {
    return errs::fail(
        gofmt::sprintf("data: item code 0x%04x: field B is %d, not an armour's equipment slot",
                       code.value, code.B()));
  }
  const std::int64_t len = armorRowLen(armors, code.D());
  if (len >= 0 && len <= kAbsorptionCell) {
    return errs::fail(
        gofmt::sprintf("data: item code 0x%04x: row %d carries %d cell(s); absorption %d is read",
                       code.value, code.D(), len, kAbsorptionCell));
  }
  auto armor = fillArmor(code.D(), code.C(), code.A(), shapes, materials, armors);
  if (!armor) {
    return errs::fail(gofmt::errorf("data: item code 0x%04x: %w", code.value, armor.error()));
  }
  if (!wearableSlot(armor->Slot)) {
    return errs::fail(
        gofmt::sprintf("data: item code 0x%04x: row %d states Slot %d, not a wearable place",
                       code.value, code.D(), armor->Slot));
  }
  armor->Name = codeItemName(code, shapes, materials, nullptr, nullptr, armors);
  return armor;
}

Suitability SuitabilityFromCode(ItemCode code, const Collection* weapons, const Collection* shields,
                                const Collection* armors) {
  const Collection* table = nullptr;
  const int b = code.B();
  if (b == 1) {
    table = weapons;
  } else if (b == kShieldClass) {
    table = shields;
  } else if (b >= 3 && b <= 12) {
    table = armors;
  }
  if (table == nullptr || code.D() >= table->Len()) return {};
  const std::vector<std::int32_t> cells = table->EntryParams(code.D());
  if (cells.empty()) return {};
  if (cells.size() <= kSuitabilityCell) return {false, false, true};
  const std::int32_t bits = cells[kSuitabilityCell];
  return {(bits & 1) != 0, (bits & 2) != 0, true};
}

Allowance AllowsItem(ItemCode code, bool mage, const Collection* weapons, const Collection* shields,
                     const Collection* armors) {
  const Suitability s = SuitabilityFromCode(code, weapons, shields, armors);
  if (!s.known) return {true, false};
  return {mage ? s.mage : s.fighter, true};
}

}  // namespace vellmark::data
