// Native training: the trained skill levels a unit keeps apart from what its worn items add, as
// a restored party hands them in.
#pragma once

#include <array>
#include <optional>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct NativeTraining;

// Gives the unit its training; with `flags`, slots 1 to 5 whose flag is set are also written into
// the known bytes of the unit's game-form base block. False, with nothing changed, for a missing
// unit, a unit with a game-form source class, or absent training that carries a level.
bool SetNativeTraining(World& w, EntityID id, const NativeTraining& training,
                       const std::optional<std::array<bool, 6>>& flags = std::nullopt);
// The first unit whose absent training keeps a level, or none.
std::optional<Error> nativeTrainingFault(const World& w);

}  // namespace vellmark::sim
