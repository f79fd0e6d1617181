// Items before the item topic is built: no unit completes a pickup and no item command runs.
#include "sim/itempass.h"
#include "sim/notyet.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::notAvailable;

Status applyItemCommand(World&, std::size_t, const Command&) {
  return errs::fail(notAvailable("item commands"));
}

Status applyPlayerDropGold(World&, const Command&) {
  return errs::fail(notAvailable("dropping gold"));
}

Status stepPickupCompletions(World& w) {
  for (const auto& e : w.entities) {
    if (e.ActorState == 2 && e.PendingOrder.Kind != 3) {
      return errs::fail(notAvailable("pickup completions"));
    }
  }
  return {};
}

}  // namespace vellmark::sim
