// Rearming a unit of a running world: its equipment-derived values rebuilt from what it wears.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "data/equipment.h"
#include "data/heroes.h"
#include "errs/errs.h"
#include "formats/zmp/map.h"
#include "sim/ids.h"

namespace vellmark::data {
class Table;
}
namespace vellmark::sim {
struct World;
}

namespace vellmark::mapload {

// A placement's authored values laid over the rebuilt unit, with the health and mana its
// potions have given it so far.
struct AuthoredLayer {
  zmp::Unit Placement;
  std::int32_t HealthGain = 0;
  std::int32_t ManaGain = 0;
};

// Rebuilds the unit's equipment-derived values from its worn items under the member profile,
// hero record and table; false when the unit could not be rebuilt.
Result<bool> RearmWithLayers(sim::World& w, sim::EntityID id, const data::Profile& profile,
                             const std::optional<data::Weapon>& weapon, bool item_loadout,
                             const data::Hero& hero, const data::Table* table,
                             std::int32_t rotation_speed,
                             std::span<const std::uint16_t> layer_codes,
                             std::span<const AuthoredLayer> layers);

}  // namespace vellmark::mapload
