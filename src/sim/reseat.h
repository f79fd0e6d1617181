// Reseating a session snapshot into a running mission.
#pragma once

#include <cstdint>
#include <span>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;

// Gates the snapshot's byte form, then decodes it into the mission's world, which keeps its
// carried inputs and takes everything else from the form. A form without the structure-blocking
// section brings back the mission's own blocking masks when its structures are the same. A
// refused form leaves the world as it was.
Status ReseatWorld(World& mission, std::span<const std::uint8_t> form);

}  // namespace vellmark::sim
