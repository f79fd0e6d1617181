// Regeneration before its topic is built: a world whose units neither regenerate nor lie as
// bodies on the map passes through.
#include "sim/notyet.h"
#include "sim/regen.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::notAvailable;

namespace {
bool anyRegenerates(const World& w) {
  for (const auto& e : w.entities) {
    if (e.HealthRegenPeriod != 0 || e.ManaRegenPeriod != 0 || e.HealthRegeneration != 0 ||
        e.ManaRegeneration != 0 || e.CurrentProfileBasis == 1) {
      return true;
    }
  }
  return false;
}
}  // namespace

Status regenerateSessionPhase(World& w, std::uint32_t) {
  if (anyRegenerates(w)) return errs::fail(notAvailable("regeneration"));
  return {};
}

Status regenerateActorsSmooth(World& w, std::uint32_t, std::uint32_t) {
  return regenerateSessionPhase(w, 0);
}

Status regenPass(World& w) {
  for (const auto& e : w.entities) {
    if (e.Decay != 0) return errs::fail(notAvailable("body loss"));
  }
  return regenerateSessionPhase(w, 0);
}

}  // namespace vellmark::sim
