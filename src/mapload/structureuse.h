// What a map's structures do beyond standing on cells: the use amounts of healing, mana and
// pointer structures, the map's building casters bound to the structures that still stand,
// and the cell tails a world receives from the map.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "errs/errs.h"
#include "formats/zmp/map.h"
#include "sim/spells.h"
#include "sim/structures.h"

namespace vellmark::data {
class Table;
}
namespace vellmark::sim {
struct World;
}

namespace vellmark::mapload {

// Sets the structure's kind and, for the healing (15) and mana (16) structures, the use
// amount their big potion restores.
void StructureUseMetadata(sim::Structure& s, std::uint16_t kind, const data::Table* table);
// Per map object, the script action position its pointer structure takes, or 0; none when the
// map gives no pointer structure a slot.
std::optional<std::vector<std::uint32_t>> PointerSlots(const zmp::Map* map);
std::optional<std::vector<std::uint32_t>> pointerSlots(
    std::span<const zmp::Object> objects, std::span<const zmp::StructureAction> actions,
    std::span<const zmp::ScriptNode> action_nodes);
// The world's standing structures by the map object they were made from.
std::map<std::uint32_t, sim::Structure> standingStructuresByObject(const sim::World& w);
// The casters of the map's standing structures.
std::vector<sim::BuildingCaster> BuildingCasters(const zmp::Map* map, const sim::World* w);
// Declares the map's cell tails in the world.
Status bindCellTails(sim::World& w, const zmp::Map& map);

}  // namespace vellmark::mapload
