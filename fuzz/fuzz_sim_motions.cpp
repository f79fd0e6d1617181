// The saved-motion footer payload and the importers of game-form motions and cell records on
// arbitrary bytes: the reader refuses in words or gives a state that writes back to the same
// bytes; the motion import then refuses in words or installs a state that passes its own check;
// the cell-record import refuses in words or installs a list in strictly ascending key order.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "sim/currentcells.h"
#include "sim/motionimport.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace {

using namespace vellmark;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_sim_motions: %s\n", what);
  std::abort();
}

// Units 1, 2 and 3 on a 16 x 16 map, so that motions can name units that exist.
const sim::World& baseWorld() {
  static const sim::World w = testkit::simWorld(
      {testkit::simUnit(1, 3, 2), testkit::simUnit(2, 5, 5), testkit::simUnit(3, 8, 8)});
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto split = sim::readSavedMotionPayload(bytes);
  if (!split) {
    if (split.error().message().empty()) fail("a refusal without words");
    return 0;
  }
  sim::World w = baseWorld();
  w.savedMotion = split->state;
  w.cellRecords = split->cells;
  if (sim::savedMotionPayload(w) != std::vector<std::uint8_t>(bytes.begin(), bytes.end())) {
    fail("an accepted payload does not write back to its own bytes");
  }

  const sim::SavedActorMotionState none;
  const sim::SavedActorMotionState& s = split->state ? *split->state : none;
  sim::World imported = baseWorld();
  if (sim::ImportOriginalActorMotions(imported, s.Motions, split->cells, s.Blocks)) {
    if (sim::savedMotionFault(imported)) fail("an imported state fails its own check");
  }

  std::vector<sim::SavedCellRecord> records;
  for (const sim::SavedActorCell& c : split->cells) {
    records.push_back(sim::SavedCellRecord{
        .Cell = c.Cell, .LayerCount = c.Payload[2], .Ground = c.Ground, .Air = c.Air});
  }
  sim::World current = baseWorld();
  if (sim::ImportOriginalCellRecords(current, records)) {
    const auto kept = sim::SavedCellRecords(current);
    for (std::size_t i = 1; i < kept.size(); ++i) {
      if (kept[i].Cell <= kept[i - 1].Cell) fail("imported cell records are not in key order");
    }
    if (kept.size() != records.size()) fail("the cell-record import lost or made records");
  }
  return 0;
}
