#include "sim/headlessops.h"
#include "sim/items_ops.h"

#include "gofmt/gofmt.h"
#include "sim/world.h"

namespace vellmark::sim {
bool ScriptLatched(const World& w, std::int32_t latch) {
  if (latch < 0) return false;
  const auto n = static_cast<std::size_t>(latch);
  if (n < w.latches.size()) return w.latches[n] != 0;
  const std::size_t tail = n - w.latches.size();
  return tail < w.latchTail.size() && w.latchTail[tail] != 0;
}

std::pair<std::vector<ItemStack>, bool> CarriedStacks(const World& w, EntityID id) {
  const std::int64_t i = indexOfEntity(w.entities, id);
  if (i < 0) return {{}, false};
  const auto row = static_cast<std::size_t>(i);
  if (row >= w.carried.size()) return {{}, true};
  return {w.carried[row], true};
}

Result<int> PickUpSackUnderfoot(World& w, EntityID id) {
  VM_TRY(auto taken, PickUpSackUnderfoot(w, id, SackDocuments{.Code = kQuestDocuments}));
  return static_cast<int>(taken.second);
}

}  // namespace vellmark::sim
