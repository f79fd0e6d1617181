// Rearming a unit in a running world: its equipment-derived values recomputed from its hero
// values, worn items, layers and turning speed, and written into the world as one block.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "data/heroes.h"
#include "formats/zmp/map.h"
#include "mapload/gear.h"
#include "sim/combatvalues.h"
#include "sim/ids.h"

namespace vellmark::data {
class Table;
}
namespace vellmark::sim {
struct World;
struct ActorDefinition;
}  // namespace vellmark::sim

namespace vellmark::mapload {

// The placement of a placed hero: its map unit, and the health and mana to add to the
// definition rebuilt from it.
struct RearmPlacement {
  zmp::Unit Unit;
  std::int32_t HealthAdd = 0;
  std::int32_t ManaAdd = 0;
};

struct Rearmed {
  std::optional<data::Weapon> Weapon;  // the weapon now held
  bool Ok = false;
};

// The world's block of the derived values, with the weapon spell and its source. A weapon
// without a spell or a spell power has source 0.
sim::DerivedBlock DerivedBlock(std::uint16_t spell, sim::WeaponSpellSource source,
                               const data::Derived& derived);

// Recomputes the unit's derived values from its worn items, the hero values, the layers and
// the turning speed. A unit that carries the game's own record is left as it is. With a
// placement (only the first counts), a unit without potion gains is rebuilt from the
// placement's definition. A refusal leaves the world unchanged.
Rearmed RearmWithLayers(sim::World& w, sim::EntityID id, const data::Profile& profile,
                        const std::optional<data::Weapon>& weapon, bool materialized,
                        const data::Hero& hero, const data::Table* table,
                        std::int32_t rotation_speed, std::span<const std::uint16_t> layers,
                        std::span<const RearmPlacement> placement = {});

// Writes the loadout's derived values (or, with an override definition, the unit rebuilt from
// it) into the world and updates the potion headroom. The weapon is the loadout's.
Rearmed ApplyRearmLoadout(sim::World& w, sim::EntityID id, const data::Profile& profile,
                          const data::Table* table, data::Hero hero, data::Loadout loadout,
                          const WornList& worn,
                          const sim::ActorDefinition* override_definition = nullptr);

}  // namespace vellmark::mapload
