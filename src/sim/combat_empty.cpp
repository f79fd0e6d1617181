// Unit behaviour before the combat topic is built: a world whose units hold no retreats or
// withdrawals passes through; the step's loss observation lists the damage.
#include "sim/combat.h"
#include "sim/notyet.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::notAvailable;

Result<std::vector<char>> stepRetreatExecutors(World& w) {
  for (const auto& e : w.entities) {
    if (e.Retreat.Known || e.ActorState == 22) return errs::fail(notAvailable("retreats"));
  }
  return std::vector<char>{};
}

Status withdrawalPassObserved(World& w, GroupTrace*) {
  for (const auto& e : w.entities) {
    if (e.Withdraw != 0 || e.Wimpy != 0) return errs::fail(notAvailable("the withdrawal pass"));
  }
  return {};
}

Status applyAttackOrder(World&, std::size_t, const Command&, const std::vector<Command>&) {
  return errs::fail(notAvailable("attack orders"));
}

}  // namespace vellmark::sim
