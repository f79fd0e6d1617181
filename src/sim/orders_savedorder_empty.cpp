// The game-form actor orders before the group table keeps them: no unit has one, so no saved
// order holds a unit or records its progress. The group AI topic replaces these definitions.
#include "sim/orders.h"
#include "sim/world.h"

namespace vellmark::sim {

std::optional<std::uint8_t> savedOrderProgress(const World&, EntityID) {
  return std::nullopt;
}

bool setSavedOrderProgress(World&, EntityID, std::uint8_t) {
  return false;
}

}  // namespace vellmark::sim
