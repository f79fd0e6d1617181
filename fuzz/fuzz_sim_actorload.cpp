// The actor-load records of the world's core form on arbitrary bytes, given to three units: the
// reader refuses in words or gives every unit it names a load record that passes its own check.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "sim/items_ops.h"
#include "sim/world.h"

namespace {

using namespace vellmark;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_sim_actorload: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<sim::Entity> units(3);
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i].ID = static_cast<sim::EntityID>(2 * i + 1);
    units[i].Load = data != nullptr && size > 0 ? data[0] : 0;
  }
  if (!sim::decodeActorLoads(std::span<const std::uint8_t>(data, size), units)) return 0;
  if (size % 224 != 0) fail("a ragged record span was taken");
  std::size_t loaded = 0;
  for (const sim::Entity& e : units) {
    if (!e.ActorLoad.Present) continue;
    ++loaded;
    if (sim::Validate(e.ActorLoad)) fail("a taken load record fails its check");
  }
  if (loaded != size / 224) fail("a record was taken for no unit, or a unit twice");
  return 0;
}
