// Unit behaviour before the combat topic is built: attack orders are refused; the step's loss
// observation lists the damage.
#include "sim/combat.h"
#include "sim/notyet.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::notAvailable;

Status applyAttackOrder(World&, std::size_t, const Command&, const std::vector<Command>&) {
  return errs::fail(notAvailable("attack orders"));
}

}  // namespace vellmark::sim
