// Outposts and game-form formations before they are built: a world holding none passes through.
#include "sim/grouppass.h"
#include "sim/groups.h"
#include "sim/notyet.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::notAvailable;

Status outpostPass(World& w) {
  if (!(w.outposts == Outposts{})) return errs::fail(notAvailable("the outpost pass"));
  return {};
}

// Without game-form formations a player's formation is the per-slot byte.
Status setCommandFormation(World& w, std::uint32_t slot, std::uint8_t mode) {
  if (w.savedGroups && w.savedGroups->FormationsPresent) {
    return errs::fail(notAvailable("game-form formations"));
  }
  if (slot < w.formations.size()) w.formations[slot] = mode;
  return {};
}

}  // namespace vellmark::sim
