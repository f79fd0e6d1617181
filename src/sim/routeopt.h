// The optimised route search (routing mode 1): a least-cost search on a binary heap from the
// target back over the reachable area, then a forward walk from the unit that always takes a
// step consistent with the costs found. It never settles for another cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/scratch.h"
#include "sim/world.h"

namespace vellmark::sim {

// One item of the search's heap: lower cost first, then lower row, then lower column.
struct CostItem {
  std::uint64_t cost = 0;
  Cell c;
};
bool costItemLess(const CostItem& a, const CostItem& b);

// A binary min-heap of cost items.
class CostHeap {
 public:
  std::size_t Len() const { return items_.size(); }
  void Push(const CostItem& item);
  CostItem Pop();
  void Clear() { items_.clear(); }

 private:
  std::vector<CostItem> items_;
};

// A diagonal step from (x, y) by (dx, dy) needs both orthogonal cells open; a straight one
// always passes.
bool cornerClear(const World& w, const RouteScratch& s, bool with_occupancy, std::size_t row,
                 std::int32_t x, std::int32_t y, int dx, int dy);

// The route from the unit at `row` to (target_x, target_y) into `out`, walking order, the unit's
// cell left out and the target included; false when the target is closed, outside the radius
// (radius < 0: none) or unreachable, or when the walk finds no consistent step. A walk longer
// than the map has cells (possible where entering cells costs nothing) is refused as well.
bool optimisedRoute(const World& w, RouteScratch& s, std::size_t row, bool with_occupancy,
                    std::int64_t radius, std::int32_t target_x, std::int32_t target_y,
                    std::vector<Cell>& out);

}  // namespace vellmark::sim
