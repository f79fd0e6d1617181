// The game's spell effects kept by a world rebuilt from a save: the saved spell graph, its tree
// form and the rules both must keep.
#pragma once

#include <optional>
#include <vector>

#include "errs/errs.h"
#include "sim/effects.h"

namespace vellmark::sim {

struct World;

// The class and shape rules of one tree at `depth` (1 at the top), through its children.
std::optional<Error> savedSpellEffectTreeFault(const SavedSpellEffect& e, int depth);
// Fields of another class than the effect's own must be zero or absent.
std::optional<Error> savedSpellEffectShapeFault(const SavedSpellEffect& e);

}  // namespace vellmark::sim
