// Which game-form groups act in an engagement pass: the first game counts members near the
// players' units, the second game builds a mask of (owner, group) pairs.
#pragma once

#include <optional>

#include "sim/grouppass.h"

namespace vellmark::sim {

struct World;

void refreshSavedGroupActivity(World& w);
void refreshKES2SavedGroupActivity(World& w, const std::optional<ActivityMask>& mask);
// The second game's rule, over the mask of this pass.
void refreshMaskedGroupActivity(World& w);

}  // namespace vellmark::sim
