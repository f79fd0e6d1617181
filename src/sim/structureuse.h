// Structure use: units walking up to a structure, turning to it and using it (scripted
// structures, shops and buildings, wells that restore health or mana, switches), the list of
// pending uses and its checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct Structure;
struct StructureUse;
struct RouteScratch;

std::vector<StructureUse> StructureUses(const World& w);
// The unit's place in the uses sorted by unit: where it is, or where it would be inserted.
struct StructureUseSlot {
  std::size_t index = 0;
  bool found = false;
};
StructureUseSlot structureUseIndex(const World& w, EntityID entity);
// Drops the unit's use, keeping the others in order.
void cancelStructureUse(World& w, EntityID entity);
// A standing unit on the map, not turned to stone, and a structure it can use.
bool validStructureUse(const World& w, std::size_t row, std::uint32_t structure);

// Command 23; true when the use started, false (the unit unchanged) when it may not.
Result<bool> beginStructureUse(World& w, std::size_t index, std::uint32_t structure);
// Drops the uses of units or structures that are gone, fallen, off the map or no longer usable.
Status pruneStructureUses(World& w);
// The use ends: the unit's game-form order and group learn where it stands.
Status finishStructureUse(World& w, std::size_t row);
// What using the structure at `index` does, once the unit stands within reach facing it.
Status applyStructureUse(World& w, std::size_t row, std::size_t index);
// Runs the script instant of the slot once.
Status runStructureAction(World& w, std::int32_t slot);
// Kinds and use operands of a restored mission's structures, where the world lacks them.
void RestoreStructureUseMetadata(World& w, std::span<const Structure> structures);
std::optional<Error> structureUseFault(const World& w);

// Command 74: a unit on the map is left alone; one off the map returns to it.
Status leaveBuilding(World& w, std::size_t index);

}  // namespace vellmark::sim
