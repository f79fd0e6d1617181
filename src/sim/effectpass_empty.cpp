// Spell effects before the effect topic is built: a world without effects or area costs passes
// through.
#include "sim/effectpass.h"
#include "sim/fireball.h"
#include "sim/notyet.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::notAvailable;

Status releaseFireBallBursts(World&, std::int32_t, std::int32_t, std::int32_t, std::uint32_t) {
  return errs::fail(notAvailable("releasing fire-ball bursts"));
}

}  // namespace vellmark::sim
