// The spell-delivery section of the byte form on arbitrary bytes: the reader refuses in words or
// gives columns, paid casts and deliveries whose JSON writes back to its own bytes; a section
// the world adopts must pass its own check, write back to the same bytes and survive a few
// walks of the world's effects.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "sim/effectpass.h"
#include "sim/spelldeliveries.h"
#include "sim/spells.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace {

using namespace vellmark;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_sim_deliveries: %s\n", what);
  std::abort();
}

// Units 1, 2 and 3 on a 16 x 16 map at tick 100, spells 1 to 30 that do not travel yet, and
// book casts of units 1 (ready to pay) and 2 (not yet).
const sim::World& baseWorld() {
  static const sim::World w = [] {
    sim::World b = testkit::simWorld(
        {testkit::simUnit(1, 3, 2, 1), testkit::simUnit(2, 5, 5, 2), testkit::simUnit(3, 8, 8, 2)});
    b.tick = 100;
    for (std::uint16_t id = 1; id <= 30; ++id) {
      b.spells.push_back(sim::SpellRule{.ID = id,
                                        .DamageMin = 2,
                                        .DamageMax = 6,
                                        .Damaging = id % 3 == 0,
                                        .Area = id % 4 == 0,
                                        .Radius = 1});
    }
    b.bookCasts = {sim::BookCast{.Caster = 1, .Target = 2, .Spell = 14, .Phase = 1},
                   sim::BookCast{.Caster = 2, .Target = 1, .Spell = 3, .Phase = 0}};
    return b;
  }();
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto split = sim::splitSpellDeliveries(bytes);
  if (!split) {
    if (split.error().message().empty()) fail("a refusal without words");
    return 0;
  }
  for (const sim::SpellDelivery& d : split->deliveries) {
    auto again = sim::parseSpellDeliveryJSON(sim::spellDeliveryJSON(d));
    if (!again || !(*again == d)) fail("a delivery does not read back as itself");
  }
  sim::World w = baseWorld();
  const std::vector<std::uint8_t> rest(split->rest.begin(), split->rest.end());
  if (!sim::applySpellDeliveryState(w, split->columns, split->paid, split->deliveries)) return 0;
  if (sim::spellDeliveryFault(w)) fail("an adopted section fails its own check");
  if (sim::appendSpellDeliveries(w, rest) !=
      std::vector<std::uint8_t>(bytes.begin(), bytes.end())) {
    fail("an adopted section does not write back to its own bytes");
  }
  (void)sim::NativeSpellDeliverySaveStates(w);
  for (int t = 0; t < 3; ++t) {
    auto st = sim::stepWorldSpellEffects(w, nullptr);
    if (!st && st.error().message().empty()) fail("a walk failed without words");
    if (!st) break;
  }
  return 0;
}
