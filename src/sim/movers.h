// Engine mover records: the movement record a unit carries when the game's rules keep one.
#pragma once

#include <cstddef>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;

// Builds the mover record of a unit made during a mission, when the world keeps mover records.
Status constructMover(World& w, std::size_t row);

}  // namespace vellmark::sim
