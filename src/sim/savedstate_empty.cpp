// Game-form records before their topics are built: a world with none passes through.
#include "sim/notyet.h"
#include "sim/savedstate.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::notAvailable;

std::optional<std::int64_t> motionClockSpan(const World&, EntityID) {
  return std::nullopt;
}

Status refreshSavedBookRoots(World& w) {
  if (w.savedObjects) return errs::fail(notAvailable("game-form book roots"));
  return {};
}

}  // namespace vellmark::sim
