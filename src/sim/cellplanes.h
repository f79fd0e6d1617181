// The game's own 256 x 256 cell planes of a world: their construction at mission start, their
// import from a save, their checks, the grid mirror of their static bits and the blocking list
// derived from them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "errs/errs.h"
#include "sim/cells.h"

namespace vellmark::sim {

struct World;

// One block per cell key from 0x0807 to 0xEDED whose dynamic byte is above 15, ascending.
std::vector<SavedActorBlock> planeBlocks(const SavedCellPlanes& p);
// Replaces the motion state's blocks with those of the planes; only with both.
void rebuildBlocks(World& w);

}  // namespace vellmark::sim
