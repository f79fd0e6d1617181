#include <algorithm>

#include "exact/exact.h"
#include "gofmt/gofmt.h"
#include "sim/world.h"

namespace vellmark::sim {

using gofmt::errorf;

std::optional<Error> sackFault(std::int32_t width, std::int32_t height, const Sack& sack) {
  if (sack.X < 0 || sack.Y < 0 || sack.X >= width || sack.Y >= height) {
    return errorf("sack at (%d,%d) is outside %dx%d", sack.X, sack.Y, width, height);
  }
  return std::nullopt;
}

std::optional<Error> secondaryDamageFault(std::uint8_t, std::uint8_t, std::uint8_t selector) {
  if (selector >= 5) return errorf("secondary-damage selector %d is not defined", selector);
  return std::nullopt;
}

std::optional<Error> validateWeaponSource(const Entity& unit, const ItemInstance& slot0) {
  const CastSpellOf cast = CastSpell(slot0);
  const struct {
    std::uint16_t spell;
    std::int32_t level;
    bool present;
  } item{cast.spell, cast.level, cast.found};
  const bool pair = unit.WeaponSpell != 0 || unit.WeaponSpellLevel != 0;
  switch (unit.WeaponSpellSource) {
    case 0:
      if (pair || item.present) return Error("weapon-spell source None retains a spell");
      return std::nullopt;
    case 1:
      if (unit.WeaponSpell != item.spell || unit.WeaponSpellLevel != item.level) {
        return Error("weapon-spell source Item does not match the equipped item");
      }
      return std::nullopt;
    case 2:
    case 3:
      if (!pair) return errorf("weapon-spell source %d has a zero pair", unit.WeaponSpellSource);
      if (item.present) {
        return errorf("weapon-spell source %d conflicts with an equipped item spell",
                      unit.WeaponSpellSource);
      }
      return std::nullopt;
    default:
      return errorf("weapon-spell source %d is not defined", unit.WeaponSpellSource);
  }
}

Status normaliseWeaponSources(std::span<Entity> units, std::span<const WornSlots> worn) {
  const ItemInstance empty;
  for (std::size_t i = 0; i < units.size(); ++i) {
    Entity& e = units[i];
    const ItemInstance& weapon = i < worn.size() ? worn[i][0] : empty;
    const CastSpellOf cast = CastSpell(weapon);
    const bool pair = e.WeaponSpell != 0 || e.WeaponSpellLevel != 0;
    if (e.WeaponSpellSource == 0 && cast.found) {
      if (!pair) {
        e.WeaponSpell = cast.spell;
        e.WeaponSpellLevel = cast.level;
      } else if (e.WeaponSpell != cast.spell || e.WeaponSpellLevel != cast.level) {
        return errs::fail(
            errorf("entity %d weapon spell pair disagrees with its equipped item", e.ID));
      }
      e.WeaponSpellSource = 1;
    } else if (e.WeaponSpellSource == 0 && pair) {
      e.WeaponSpellSource = 3;
    }
    if (auto err = validateWeaponSource(e, weapon)) {
      return errs::fail(errorf("entity %d: %w", e.ID, *err));
    }
  }
  return {};
}

}  // namespace vellmark::sim
