// The source-equipment span of the actor-load section on arbitrary bytes, read into a world with
// item places of every kind: the reader refuses in words, or every record it took passes the
// world's own check and lands on a place that holds an item.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "sim/items.h"
#include "sim/sourceequip.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace {

using namespace vellmark;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_sim_sourceequip: %s\n", what);
  std::abort();
}

// Places: sack items 0 and 1, a carried stack 2, the worn slots 3..26, weight rows 27 and 28.
sim::World placesWorld() {
  sim::World w = testkit::simWorld({testkit::simUnit(1, 2, 2), testkit::simUnit(2, 5, 5)});
  const sim::ItemInstance coin{.Code = 0x0C0C, .Kind = 1, .Price = 7};
  (void)sim::pourSack(w, 1, 1, 0, std::vector{coin, coin});
  w.carried[0] = {sim::ItemStack{coin, 2}};
  w.equipment[1][1] = coin;
  w.itemWeights = {sim::ItemWeight{.Code = 30, .Weight = 2}, sim::ItemWeight{.Code = 40}};
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const sim::World base = placesWorld();
  sim::World w = base;
  if (!sim::decodeSourceEquipment(w, std::span<const std::uint8_t>(data, size))) return 0;
  if (size % 81 != 0) fail("a ragged span was taken");
  if (sim::sourceEquipmentFault(w)) fail("a taken span leaves a record that fails its check");
  if (sim::sourceEquipmentSectionLen(w) != (size == 0 ? 0 : size + 4)) {
    fail("a record was lost or made up");
  }
  return 0;
}
