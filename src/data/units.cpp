#include "data/units.h"

#include <algorithm>
#include <array>
#include <vector>

#include "exact/exact.h"
#include "gofmt/gofmt.h"

namespace vellmark::data {

namespace {

constexpr std::size_t kUnitCells = 45;
constexpr std::size_t kRequiredUnitCells = 38;  // cells 0 to 37

}  // namespace

Result<UnitDef> NewUnitDef(std::string_view name, std::span<const std::int32_t> cells) {
  if (cells.size() < kRequiredUnitCells) {
    return errs::fail(gofmt::sprintf(
        "data: unit definition %q carries %d parameter(s); slots 0 to %d are required", name,
        cells.size(), kRequiredUnitCells - 1));
  }
  std::vector<std::int32_t> c(kUnitCells, -1);
  std::copy_n(cells.begin(), std::min(cells.size(), kUnitCells), c.begin());

  UnitDef u;
  std::int32_t damage_min = 0;
  std::int32_t damage_max = 0;
  std::int32_t selector = 0;
  CombatValues& combat = u.Combat.Values;
  std::array<std::int32_t, 5>& protection = u.Protections.Protection;
  std::array<std::int32_t, 5>& resistance = u.Protections.Resistance;
  std::int32_t* const fields[kUnitCells] = {
      &u.Stats.Body,
      &u.Stats.Reaction,
      &u.Stats.Mind,
      &u.Stats.Spirit,
      &u.HealthMax,
      &u.HealthRegenPeriod,
      &u.ManaMax,
      &u.ManaRegenPeriod,
      &u.Speed,
      &u.RotationSpeed,
      &u.ScanRange,
      &damage_min,
      &damage_max,
      &selector,
      &combat.ToHit,
      &combat.Defence,
      &combat.Absorption,
      &u.Combat.AttackChargeTime,
      &u.Combat.AttackRelaxTime,
      &protection[0],
      &protection[1],
      &protection[2],
      &protection[3],
      &protection[4],
      &resistance[0],
      &resistance[1],
      &resistance[2],
      &resistance[3],
      &resistance[4],
      &u.TypeID,
      &u.Face,
      &u.TokenSize,
      &u.MovementType,
      &u.DyingTime,
      &u.Withdraw,
      &u.Wimpy,
      &u.SeeInvisible,
      &u.XPValue,
      &u.GoldChance,
      &u.TreasureMin,
      &u.TreasureMax,
      &u.ItemChance,
      &u.ItemMin,
      &u.ItemMax,
      &u.ItemMask,
  };
  for (std::size_t i = 0; i < kUnitCells; ++i) {
    if (c[i] != -1) *fields[i] = c[i];
  }
  if (c[4] != -1) u.Health = c[4];
  if (c[6] != -1) u.Mana = c[6];
  if (selector == 1 || selector == 2) {
    return errs::fail(gofmt::sprintf(
        "data: unit definition %q: damage selector %d is not supported", name, selector));
  }
  combat.DamageBase = damage_min;
  combat.DamageSpread = exact::wrapInt32(static_cast<std::int64_t>(damage_max) - damage_min);
  u.Combat.AlwaysHits = selector == 3;
  return u;
}

UnitDef UnitDef::ByteStoredDamage() const {
  UnitDef u = *this;
  CombatValues& stored = u.Combat.Values;
  const std::int64_t base = Combat.Values.DamageBase;
  const std::int64_t spread = Combat.Values.DamageSpread;
  if (!Combat.AlwaysHits && (base > 127 || spread > base + 255)) {
    // Counted in fifteens: 7 bits of base and 8 bits of spread.
    stored.DamageBase = static_cast<std::int32_t>(std::min<std::int64_t>(base / 15, 127) * 15);
    stored.DamageSpread = static_cast<std::int32_t>(std::min<std::int64_t>(spread / 15, 255) * 15);
    return u;
  }
  if (base >= 0 && base <= 127 && spread >= 0 && spread <= 255) return u;
  // Any other pair is read back as the two bytes the game would store.
  const std::uint8_t first = exact::wrapUint8(base);
  const std::uint8_t second = exact::wrapUint8(spread);
  if ((first & 0x80) != 0) {
    stored.DamageBase = (first & 0x7F) * 15;
    stored.DamageSpread = second * 15;
  } else {
    stored.DamageBase = first;
    stored.DamageSpread = second;
  }
  return u;
}

}  // namespace vellmark::data
