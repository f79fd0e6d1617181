// Outposts before they are built: a world holding no outpost passes through.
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

}  // namespace vellmark::sim
