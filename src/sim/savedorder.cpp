// Finding a unit's game-form order record.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "sim/groups.h"
#include "sim/world.h"

namespace vellmark::sim {

void SavedOrderList::reindex() const {
  index_.clear();
  index_.reserve(items_.size());
  for (std::size_t i = 0; i < items_.size(); ++i) {
    index_.emplace_back(items_[i].Entity, static_cast<std::uint32_t>(i));
  }
  // Ascending by unit, then position: the first record of a unit comes first.
  std::sort(index_.begin(), index_.end());
  stale_ = false;
}

std::optional<std::size_t> SavedOrderList::find(EntityID id) const {
  for (int pass = 0; pass < 2; ++pass) {
    if (stale_) reindex();
    const auto it = std::lower_bound(index_.begin(), index_.end(), std::pair{id, std::uint32_t{0}});
    if (it == index_.end() || it->first != id) return std::nullopt;
    if (it->second < items_.size() && items_[it->second].Entity == id) return it->second;
    // The record was renamed behind the index's back.
    stale_ = true;
  }
  return std::nullopt;
}

namespace {

#ifndef NDEBUG
// Builds with assertions check every answer against a plain search of the records.
void checkAnswer(const SavedOrderList& orders, EntityID id, const SavedActorOrder* found) {
  const auto it = std::find_if(orders.begin(), orders.end(),
                               [&](const SavedActorOrder& o) { return o.Entity == id; });
  const SavedActorOrder* want = it == orders.end() ? nullptr : it;
  if (found != want) {
    std::fprintf(stderr, "sim: the order index answered wrongly for unit %u\n",
                 static_cast<unsigned>(id));
    std::abort();
  }
}
#endif

}  // namespace

const SavedActorOrder* savedOrder(const World& w, EntityID id) {
  if (!w.savedGroups) return nullptr;
  const SavedOrderList& orders = w.savedGroups->Orders;
  const std::optional<std::size_t> at = orders.find(id);
  const SavedActorOrder* found = at ? &orders[*at] : nullptr;
#ifndef NDEBUG
  checkAnswer(orders, id, found);
#endif
  return found;
}

SavedActorOrder* savedOrder(World& w, EntityID id) {
  return const_cast<SavedActorOrder*>(savedOrder(std::as_const(w), id));
}

}  // namespace vellmark::sim
