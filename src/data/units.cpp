#include "data/units.h"

#include <algorithm>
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
  auto set = [](std::int32_t v, std::int32_t& field) {
    if (v != -1) field = v;
  };
  for (std::size_t i = 0; i < kUnitCells; ++i) {
    const std::int32_t v = c[i];
    switch (i) {
      case 0:
        set(v, u.Body);
        break;
      case 1:
        set(v, u.Reaction);
        break;
      case 2:
        set(v, u.Mind);
        break;
      case 3:
        set(v, u.Spirit);
        break;
      case 4:
        set(v, u.HealthMax);
        set(v, u.Health);
        break;
      case 5:
        set(v, u.HealthRegenPeriod);
        break;
      case 6:
        set(v, u.ManaMax);
        set(v, u.Mana);
        break;
      case 7:
        set(v, u.ManaRegenPeriod);
        break;
      case 8:
        set(v, u.Speed);
        break;
      case 9:
        set(v, u.RotationSpeed);
        break;
      case 10:
        set(v, u.ScanRange);
        break;
      case 11:
        set(v, damage_min);
        break;
      case 12:
        set(v, damage_max);
        break;
      case 13: {
        set(v, selector);
        if (selector == 1 || selector == 2) {
          return errs::fail(gofmt::sprintf(
              "data: unit definition %q: damage selector %d is not supported", name, selector));
        }
        u.DamageBase = damage_min;
        u.DamageSpread = exact::wrapInt32(static_cast<std::int64_t>(damage_max) - damage_min);
        u.AlwaysHits = selector == 3;
        break;
      }
      case 14:
        set(v, u.ToHit);
        break;
      case 15:
        set(v, u.Defence);
        break;
      case 16:
        set(v, u.Absorption);
        break;
      case 17:
        set(v, u.AttackChargeTime);
        break;
      case 18:
        set(v, u.AttackRelaxTime);
        break;
      case 19:
      case 20:
      case 21:
      case 22:
      case 23:
        set(v, u.Protection[i - 19]);
        break;
      case 24:
      case 25:
      case 26:
      case 27:
      case 28:
        set(v, u.Resistance[i - 24]);
        break;
      case 29:
        set(v, u.TypeID);
        break;
      case 30:
        set(v, u.Face);
        break;
      case 31:
        set(v, u.TokenSize);
        break;
      case 32:
        set(v, u.MovementType);
        break;
      case 33:
        set(v, u.DyingTime);
        break;
      case 34:
        set(v, u.Withdraw);
        break;
      case 35:
        set(v, u.Wimpy);
        break;
      case 36:
        set(v, u.SeeInvisible);
        break;
      case 37:
        set(v, u.XPValue);
        break;
      case 38:
        set(v, u.GoldChance);
        break;
      case 39:
        set(v, u.TreasureMin);
        break;
      case 40:
        set(v, u.TreasureMax);
        break;
      case 41:
        set(v, u.ItemChance);
        break;
      case 42:
        set(v, u.ItemMin);
        break;
      case 43:
        set(v, u.ItemMax);
        break;
      case 44:
        set(v, u.ItemMask);
        break;
      default:
        break;
    }
  }
  return u;
}

Combat UnitDef::Combat() const {
  data::Combat c;
  c.DamageBase = DamageBase;
  c.DamageSpread = DamageSpread;
  c.SecondaryDamage = SecondaryDamage;
  c.ToHit = ToHit;
  c.Defence = Defence;
  c.Absorption = Absorption;
  c.AlwaysHits = AlwaysHits;
  c.AttackChargeTime = AttackChargeTime;
  c.AttackRelaxTime = AttackRelaxTime;
  c.Reach = Reach;
  c.SkillSlot = SkillSlot;
  c.SpellName = SpellName;
  c.SpellPower = SpellPower;
  return c;
}

UnitDef UnitDef::ByteStoredDamage() const {
  UnitDef u = *this;
  const std::int64_t base = DamageBase;
  const std::int64_t spread = DamageSpread;
  if (!AlwaysHits && (base > 127 || spread > base + 255)) {
    // Counted in fifteens: 7 bits of base and 8 bits of spread.
    u.DamageBase = static_cast<std::int32_t>(std::min<std::int64_t>(base / 15, 127) * 15);
    u.DamageSpread = static_cast<std::int32_t>(std::min<std::int64_t>(spread / 15, 255) * 15);
    return u;
  }
  if (base >= 0 && base <= 127 && spread >= 0 && spread <= 255) return u;
  // Any other pair is read back as the two bytes the game would store.
  const std::uint8_t first = exact::wrapUint8(base);
  const std::uint8_t second = exact::wrapUint8(spread);
  if ((first & 0x80) != 0) {
    u.DamageBase = (first & 0x7F) * 15;
    u.DamageSpread = second * 15;
  } else {
    u.DamageBase = first;
    u.DamageSpread = second;
  }
  return u;
}

}  // namespace vellmark::data
