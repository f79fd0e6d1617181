// The item-state readers of the world's byte form on arbitrary bytes: an item record, and the
// carried and worn sections of a few units. Each refuses in words or consumes no more than it
// was given, and what it builds passes the item checks or is refused by them in words.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "sim/byteform.h"
#include "sim/world.h"

namespace {

using namespace vellmark;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_sim_itemstate: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (auto item = sim::decodeItemBytes(bytes, "fuzz item")) {
    if (item->used > size) fail("an item record used more bytes than it was given");
    (void)sim::ValidateWeight(item->value);
  }
  std::vector<sim::Entity> units(3);
  for (std::size_t i = 0; i < units.size(); ++i) units[i].ID = static_cast<sim::EntityID>(i + 1);
  if (auto carried = sim::decodeCarried(bytes, units)) {
    if (carried->used > size) fail("the carried section used more bytes than it was given");
    if (carried->value.size() != units.size()) fail("the carried section lost a unit");
    for (const auto& pack : carried->value) (void)sim::foldContainer(pack);
  }
  if (auto worn = sim::decodeEquipment(bytes, units)) {
    if (worn->used > size) fail("the worn section used more bytes than it was given");
  }
  return 0;
}
