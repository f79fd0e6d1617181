// Structure use as the tick uses it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;

Status pruneStructureUses(World& w);
// Command 23; true when the use started.
Result<bool> beginStructureUse(World& w, std::size_t index, std::uint32_t structure);
// Command 74: a unit on the map is left alone; one off the map returns to it.
Status leaveBuilding(World& w, std::size_t index);

}  // namespace vellmark::sim
