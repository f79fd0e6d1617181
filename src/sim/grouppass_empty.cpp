// Group orders, commands and outposts before they are built: with no units to order and no
// outposts there is nothing to do.
#include "sim/grouppass.h"
#include "sim/groups.h"
#include "sim/groupservices.h"
#include "exact/exact.h"
#include "sim/notyet.h"
#include "sim/playercommands.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::notAvailable;

// Defend and the stances are built; moves, swarms and patrols of groups are not yet.
Status applyGroupOrder(World& w, const Command& c, std::span<const std::size_t> units) {
  if (c.Kind == kCommandGroupDefend) return commandDefend(w, units, exact::wrapUint32(c.X));
  if (c.Kind == 7) return commandStance(w, units, c.X);
  if (units.empty()) return {};
  return errs::fail(notAvailable("group orders"));
}

Status outpostPass(World& w) {
  if (!(w.outposts == Outposts{})) return errs::fail(notAvailable("the outpost pass"));
  return {};
}

// A world without a game-form group table keeps no command groups and no actor orders.
Status commandGroup(World& w, std::span<const std::size_t> units, std::uint8_t, std::int32_t,
                    std::int32_t) {
  if (units.empty() || !w.savedGroups) return {};
  return errs::fail(notAvailable("group commands"));
}

// Without game-form formations a player's formation is the per-slot byte.
Status setCommandFormation(World& w, std::uint32_t slot, std::uint8_t mode) {
  if (w.savedGroups && w.savedGroups->FormationsPresent) {
    return errs::fail(notAvailable("game-form formations"));
  }
  if (slot < w.formations.size()) w.formations[slot] = mode;
  return {};
}

Status commandSavedGroup(World&, std::span<const std::size_t>, std::uint8_t, std::int32_t,
                         std::int32_t) {
  return errs::fail(notAvailable("game-form group commands"));
}

}  // namespace vellmark::sim
