// Game-form records before their topics are built: a world with none passes through.
#include "sim/savedstate.h"
#include "sim/world.h"

namespace vellmark::sim {

std::optional<std::int64_t> motionClockSpan(const World&, EntityID) {
  return std::nullopt;
}

}  // namespace vellmark::sim
