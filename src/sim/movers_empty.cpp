// Mover records before their topic is built: a world that keeps none passes through.
#include "sim/movers.h"
#include "sim/notyet.h"
#include "sim/world.h"

namespace vellmark::sim {

Status constructMover(World& w, std::size_t) {
  if (!w.movers.empty()) return errs::fail(detail::notAvailable("mover records of created units"));
  return {};
}

}  // namespace vellmark::sim
