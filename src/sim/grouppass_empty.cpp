// Group orders, commands and outposts before they are built: with no units to order and no
// outposts there is nothing to do.
#include "sim/grouppass.h"
#include "sim/groups.h"
#include "sim/notyet.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::notAvailable;

Status applyGroupOrder(World&, const Command&, std::span<const std::size_t> units) {
  if (units.empty()) return {};
  return errs::fail(notAvailable("group orders"));
}

Status outpostPass(World& w) {
  if (!(w.outposts == Outposts{})) return errs::fail(notAvailable("the outpost pass"));
  return {};
}

Status commandSavedGroup(World&, std::span<const std::size_t>, std::uint8_t, std::int32_t,
                         std::int32_t) {
  return errs::fail(notAvailable("game-form group commands"));
}

Status syncSavedActorCommand(World& w, std::size_t row) {
  if (savedOrder(w, w.entities[row].ID) == nullptr) return {};
  return errs::fail(notAvailable("game-form order updates"));
}

}  // namespace vellmark::sim
