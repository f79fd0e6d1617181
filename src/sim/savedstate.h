// The game-form records of a world loaded from the game's save, as the tick and the clocks use
// them: motions, current-action carriers and book roots.
#pragma once

#include <cstdint>
#include <optional>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct CastObservation;

// The action length a current, active game-form motion still holds (the mover record's word at
// bytes 170-171 less the one at 172-173), when the unit has one and it is not negative.
std::optional<std::int64_t> motionClockSpan(const World& w, EntityID id);
Status refreshSavedBookRoots(World& w);
Status syncCurrentActionCarriers(World& w);

}  // namespace vellmark::sim
