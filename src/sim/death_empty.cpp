// Death before its topic is built: a world in which every unit is alive passes through.
#include "sim/death.h"
#include "sim/notyet.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::notAvailable;

namespace {
bool anyBody(const World& w) {
  for (const auto& e : w.entities) {
    if (!Alive(e) || e.Decay != 0) return true;
  }
  return false;
}
}  // namespace

Status clearFelled(World& w, std::size_t index) {
  if (Alive(w.entities[index])) return {};
  return errs::fail(notAvailable("felling a unit"));
}

Status decayPass(World& w) {
  if (anyBody(w)) return errs::fail(notAvailable("the decay pass"));
  return {};
}

Status decaySessionActors(World& w, std::uint32_t, std::uint32_t) {
  if (anyBody(w)) return errs::fail(notAvailable("session decay"));
  return {};
}

}  // namespace vellmark::sim
