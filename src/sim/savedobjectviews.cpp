// The world's views of a registry item: carried stacks, worn values, runs of sack instances and
// the item of a scroll being read. Each is a copy of the registry value, so a change of the
// registry item is written back into every view.
#include <algorithm>

#include "sim/items_internal.h"
#include "sim/items_ops.h"
#include "sim/savedobjectsworld.h"
#include "sim/world.h"

namespace vellmark::sim {

ItemStack stackForItem(const std::optional<SavedObjects>& registry, const ItemInstance& value) {
  ItemStack s{Clone(value), 1};
  if (!registry) return s;
  if (const SavedItemObject* item = registry->item(value.ObjectID)) s.Count = item->Value.Count;
  return s;
}

namespace {

bool deferredRow(std::span<const std::size_t> deferred, std::size_t row) {
  return std::ranges::find(deferred, row) != deferred.end();
}

// The views of one unit; false when its load change cannot be finished.
bool syncUnitViews(World& w, std::size_t row, const ItemStack& value, std::int64_t except,
                   std::span<const std::size_t> deferred) {
  const SavedObjectID id = value.Item.ObjectID;
  const LoadBefore before = beginLoadMutation(w, row);
  bool changed = false;
  if (row < w.carried.size()) {
    for (ItemStack& s : w.carried[row]) {
      if (s.Item.ObjectID != id) continue;
      s = Clone(value);
      changed = true;
    }
  }
  if (row < w.equipment.size()) {
    for (std::size_t k = 0; k < kWornSlots; ++k) {
      if (w.equipment[row][k].ObjectID != id) continue;
      const ItemInstance old = w.equipment[row][k];
      w.equipment[row][k] = Clone(value.Item);
      changed = true;
      if (!applyEquipmentItemState(w, row, old, w.equipment[row][k], true)) return false;
      if (k == 0) detail::setWeaponPair(w.entities[row], w.equipment[row][k]);
    }
  }
  if (!changed || static_cast<std::int64_t>(row) == except || deferredRow(deferred, row)) {
    return true;
  }
  return finishLoadMutation(w, row, before);
}

// Replaces every run of the item in the sack, each as long as the previous count, by a run as
// long as the new count.
bool syncSackViews(Sack& sack, const ItemStack& value, std::uint32_t previous) {
  const SavedObjectID id = value.Item.ObjectID;
  std::vector<ItemInstance> out;
  const auto& in = sack.ItemInstances;
  for (std::size_t i = 0; i < in.size();) {
    if (in[i].ObjectID != id) {
      out.push_back(Clone(in[i]));
      ++i;
      continue;
    }
    if (previous == 0 || in.size() - i < previous) return false;
    for (std::size_t k = i; k < i + previous; ++k) {
      if (in[k].ObjectID != id) return false;
    }
    for (std::uint32_t k = 0; k < value.Count; ++k) out.push_back(Clone(value.Item));
    i += previous;
  }
  sack.ItemInstances = std::move(out);
  sack.Items.clear();
  for (const ItemInstance& item : sack.ItemInstances) sack.Items.push_back(item.Code);
  return true;
}

}  // namespace

bool syncSavedItemViews(World& w, SavedObjectID id, std::int64_t except,
                        std::span<const std::size_t> deferred, const ItemStack& previous) {
  if (!w.savedObjects) return false;
  const SavedItemObject* item = w.savedObjects->item(id);
  if (item == nullptr || item->Retired) return false;
  const ItemStack value = Clone(item->Value);
  for (std::size_t row = 0, n = w.entities.size(); row < n; ++row) {
    if (!syncUnitViews(w, row, value, except, deferred)) return false;
  }
  for (Sack& sack : w.sacks) {
    if (!syncSackViews(sack, value, previous.Count)) return false;
  }
  for (ScrollCast& cast : w.scrollCasts) {
    if (cast.Item.ObjectID == id) cast.Item = Clone(value.Item);
  }
  return true;
}

}  // namespace vellmark::sim
