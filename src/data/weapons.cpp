#include "data/weapons.h"

#include <vector>

#include "exact/exact.h"
#include "gofmt/gofmt.h"

namespace vellmark::data {

namespace {

constexpr int kWeaponClass = 1;
constexpr std::size_t kWeaponCells = 14;  // cells 0 to 13 are read
constexpr std::size_t kRangeCell = 11;

// x + 0.5, truncated; 0 when not finite.
std::int32_t roundHalfUp(double x) {
  return scaledInt(x + 0.5);
}

struct ParsedName {
  CastSpell cast;
  int shape = 0;
  int material = kNoMaterial;
  std::string rest;
};

ParsedName parseWeaponName(std::string_view name, const ScaleTable* shapes,
                           const ScaleTable* materials) {
  ParsedName out;
  const Suffixed split = takeSuffix(name);
  out.cast = takeCastSpell(split.suffix);
  const Prefixed shape = takePrefix(split.base, shapes);
  const Prefixed material = takePrefix(shape.rest, materials);
  out.shape = shape.row;
  if (!material.rowName.empty()) out.material = material.row;
  out.rest = material.rest;
  return out;
}

}  // namespace

Result<Weapon> ResolveWeapon(std::string_view name, const ScaleTable* shapes,
                             const ScaleTable* materials, const Collection* weapons) {
  const ParsedName parsed = parseWeaponName(name, shapes, materials);
  const int row = findByName(weapons, parsed.rest);
  if (row == 0) {
    return errs::fail(
        gofmt::sprintf("data: weapon %q: no Weapons entry named %q", name, parsed.rest));
  }
  const std::vector<std::int32_t> cells = weapons->EntryParams(row);
  if (cells.size() < kWeaponCells) {
    return errs::fail(
        gofmt::sprintf("data: weapon %q: row %q carries %d cell(s); slots 0 to %d are read", name,
                       parsed.rest, cells.size(), kWeaponCells - 1));
  }
  const int s = parsed.shape;
  const int m = parsed.material;
  const double damage = scale(materials, m, 4) * scale(shapes, s, 4);

  Weapon w;
  w.Name = std::string(name);
  w.Row = row;
  w.Code = composeItemCode(m, kWeaponClass, s, row);
  const std::uint8_t base = exact::wrapUint8(roundHalfUp(cells[6] * damage));
  w.DamageBase = base;
  w.DamageSpread = exact::wrapUint8(roundHalfUp(damage * cells[7] - base));
  w.ToHit = roundHalfUp(scale(materials, m, 5) * scale(shapes, s, 5) * cells[8]);
  w.Defence = roundHalfUp(scale(materials, m, 6) * scale(shapes, s, 6) * cells[9]);
  w.Weight = itemWeight(cells, s, m, shapes, materials);
  w.AttackType = cells[5];
  w.ChargeTime = cells[12];
  w.RelaxTime = cells[13];
  w.Range = cells[kRangeCell] == -1 ? 1 : cells[kRangeCell];
  w.SpellName = parsed.cast.spell;
  w.SpellPower = parsed.cast.power;
  return w;
}

Result<Weapon> WeaponFromCode(ItemCode code, const ScaleTable* shapes, const ScaleTable* materials,
                              const Collection* weapons) {
  if (code.B() != kWeaponClass) {
    return errs::fail(
        gofmt::sprintf("data: item code 0x%04x: field B is %d, not the weapon class %d", code.value,
                       code.B(), kWeaponClass));
  }
  return ResolveWeapon(codeItemName(code, shapes, materials, weapons, nullptr, nullptr), shapes,
                       materials, weapons);
}

std::optional<std::int32_t> WeaponRange(std::string_view name, const ScaleTable* shapes,
                                        const ScaleTable* materials, const Collection* weapons) {
  const ParsedName parsed = parseWeaponName(name, shapes, materials);
  const int row = findByName(weapons, parsed.rest);
  if (row == 0) return std::nullopt;
  const std::vector<std::int32_t> cells = weapons->EntryParams(row);
  if (cells.size() <= kRangeCell) return std::nullopt;
  return cells[kRangeCell] == -1 ? 1 : cells[kRangeCell];
}

std::optional<std::int32_t> AttackTypeFromCode(ItemCode code, const Collection* weapons) {
  if (code.B() != kWeaponClass || weapons == nullptr || code.D() >= weapons->Len()) {
    return std::nullopt;
  }
  const std::vector<std::int32_t> cells = weapons->EntryParams(code.D());
  if (cells.size() <= 5) return std::nullopt;
  return cells[5];
}

ScaledDamage WeaponDamageScaled(const ScaleTable* shapes, const ScaleTable* materials,
                                int shape_row, int material_row, std::int32_t base,
                                std::int32_t spread) {
  const double damage = scale(materials, material_row, 4) * scale(shapes, shape_row, 4);
  const std::int32_t scaled_base = roundHalfUp(base * damage);
  return {scaled_base, roundHalfUp(damage * spread - scaled_base)};
}

}  // namespace vellmark::data
