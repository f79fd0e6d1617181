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

void observeLoss(World& w, std::size_t index, std::int32_t before_hp) {
  if (w.damageObservation == nullptr) return;
  const Entity& e = w.entities[index];
  w.damageObservation->events.push_back({e.ID, before_hp, e.HP});
}

}  // namespace vellmark::sim

namespace vellmark::sim {

using detail::notAvailable;

Result<std::int64_t> attackStructure(const World&, std::size_t) {
  return errs::fail(notAvailable("structure combat"));
}

Status resolveStructureBlow(World&, std::size_t) {
  return errs::fail(notAvailable("structure combat"));
}

Status approachStructure(World&, std::size_t) {
  return errs::fail(notAvailable("structure combat"));
}

}  // namespace vellmark::sim
