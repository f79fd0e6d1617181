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

namespace {

struct ItemSpell {
  std::uint16_t spell = 0;
  std::int32_t level = 0;
  bool present = false;
};

// The weapon spell an item carries in its kind-41 effect: spell low, signed level high.
ItemSpell itemWeaponSpell(const ItemInstance& item) {
  constexpr std::uint8_t kWeaponSpellEffect = 41;
  for (const ItemEffect& fx : item.Effects) {
    if (fx.Kind != kWeaponSpellEffect) continue;
    return {static_cast<std::uint16_t>(fx.Operand & 0xFFFF),
            static_cast<std::int16_t>(static_cast<std::uint16_t>(fx.Operand >> 16)), true};
  }
  return {};
}

}  // namespace

std::optional<Error> validateWeaponSource(const Entity& unit, const ItemInstance& slot0) {
  const ItemSpell item = itemWeaponSpell(slot0);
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
  for (std::size_t i = 0; i < units.size(); ++i) {
    const ItemInstance empty;
    const ItemInstance& slot0 = i < worn.size() ? worn[i][0] : empty;
    if (auto err = validateWeaponSource(units[i], slot0)) return errs::fail(*err);
  }
  return {};
}

void recomputeLoad(World& w, std::size_t index) {
  Entity& e = w.entities[index];
  if (e.ActorLoad.Present) return;
  std::int64_t load = 0;
  if (index < w.carried.size()) {
    for (const ItemStack& s : w.carried[index]) {
      load += static_cast<std::int64_t>(itemWeightOf(w, s.Item.Code)) * s.Count;
    }
  }
  e.Load = exact::wrapInt32(load);
  e.HumanMovement = {};
}

std::int32_t itemWeightOf(const World& w, std::uint16_t code) {
  const auto it = std::lower_bound(w.itemWeights.begin(), w.itemWeights.end(), code,
                                   [](const ItemWeight& r, std::uint16_t c) { return r.Code < c; });
  if (it == w.itemWeights.end() || it->Code != code) return 0;
  return it->Weight;
}

}  // namespace vellmark::sim
