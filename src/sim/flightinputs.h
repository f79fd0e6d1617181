// The inputs of projectile flights a mission gives its world.
#pragma once

#include "errs/errs.h"

namespace vellmark::data {
struct FlightInputs;
}

namespace vellmark::sim {

struct World;

// Gives the world the mission's flight inputs.
Status SetFlightInputs(World& w, const data::FlightInputs& inputs);

}  // namespace vellmark::sim
