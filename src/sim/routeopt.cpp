// The optimised route search.
#include "sim/routeopt.h"

#include "sim/areacost.h"
#include "sim/cells.h"
#include "sim/occupancy.h"
#include "sim/routecore.h"

namespace vellmark::sim {

bool costItemLess(const CostItem& a, const CostItem& b) {
  if (a.cost != b.cost) return a.cost < b.cost;
  if (a.c.Y != b.c.Y) return a.c.Y < b.c.Y;
  return a.c.X < b.c.X;
}

void CostHeap::Push(const CostItem& item) {
  items_.push_back(item);
  std::size_t i = items_.size() - 1;
  while (i > 0) {
    const std::size_t parent = (i - 1) / 2;
    if (!costItemLess(items_[i], items_[parent])) break;
    std::swap(items_[i], items_[parent]);
    i = parent;
  }
}

CostItem CostHeap::Pop() {
  const CostItem top = items_.front();
  items_.front() = items_.back();
  items_.pop_back();
  const std::size_t n = items_.size();
  std::size_t i = 0;
  for (;;) {
    const std::size_t l = 2 * i + 1, r = l + 1;
    std::size_t least = i;
    if (l < n && costItemLess(items_[l], items_[least])) least = l;
    if (r < n && costItemLess(items_[r], items_[least])) least = r;
    if (least == i) break;
    std::swap(items_[i], items_[least]);
    i = least;
  }
  return top;
}

bool cornerClear(const World& w, const RouteScratch& s, bool with_occupancy, std::size_t row,
                 std::int32_t x, std::int32_t y, int dx, int dy) {
  if (dx == 0 || dy == 0) return true;
  return open(w, s, with_occupancy, row, x + dx, y) && open(w, s, with_occupancy, row, x, y + dy);
}

namespace {

// The heap is pooled per thread like the rest of the scratch.
CostHeap& searchHeap() {
  thread_local CostHeap heap;
  return heap;
}

struct Search {
  const World& w;
  RouteScratch& s;
  std::size_t row;
  bool with_occupancy;
  std::int64_t radius;
  std::int32_t cx, cy;  // the unit's cell: the centre of the radius
  bool uniform;         // units off the ground pay 2 a step

  bool inside(std::int64_t x, std::int64_t y) const {
    return x >= 0 && y >= 0 && x < w.bounds.Width && y < w.bounds.Height;
  }
  std::size_t index(std::int32_t x, std::int32_t y) const {
    return static_cast<std::size_t>(std::int64_t{y} * w.bounds.Width + x);
  }
  // Whether the step from (x, y) by (dx, dy) may be taken: inside the radius, open, and clear of
  // closed corners. Cells off the map are never open.
  bool legal(std::int32_t x, std::int32_t y, int dx, int dy) const {
    const std::int64_t nx = std::int64_t{x} + dx, ny = std::int64_t{y} + dy;
    if (!inside(nx, ny)) return false;
    if (radius >= 0 && detail::chebyshev(nx, ny, cx, cy) > radius) return false;
    const auto x1 = static_cast<std::int32_t>(nx), y1 = static_cast<std::int32_t>(ny);
    return open(w, s, with_occupancy, row, x1, y1) &&
           cornerClear(w, s, with_occupancy, row, x, y, dx, dy);
  }
  static std::uint64_t stepCost(std::uint64_t cost, int dx, int dy) {
    return dx != 0 && dy != 0 ? cost + cost / 2 : cost;
  }
  // The forward walk's cost of entering a cell.
  std::uint64_t forwardCost(std::int32_t x, std::int32_t y) const {
    return uniform ? 2 : searchCostAt(w, index(x, y), x, y);
  }
  // The backward search's cost of entering a cell.
  std::uint64_t backwardCost(std::int32_t x, std::int32_t y) const {
    return uniform ? 2 : w.costAt(x, y);
  }
  // Visits every legal step from (x, y) to a labelled cell with the step's cost plus the label.
  template <class Visit>
  void eachLegalStep(std::int32_t x, std::int32_t y, Visit&& visit) const {
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dy = -1; dy <= 1; ++dy) {
        if ((dx == 0 && dy == 0) || !legal(x, y, dx, dy)) continue;
        const std::int32_t nx = x + dx, ny = y + dy;
        const std::uint64_t entry = s.plane[index(nx, ny)];
        if (entry == 0) continue;
        visit(nx, ny, stepCost(forwardCost(nx, ny), dx, dy) + entry - 1);
      }
    }
  }

  void labelBackward(std::int32_t tx, std::int32_t ty) {
    CostHeap& heap = searchHeap();
    heap.Clear();
    const std::size_t t = index(tx, ty);
    s.plane[t] = 1;
    s.touched.push_back(static_cast<std::uint32_t>(t));
    heap.Push({0, {tx, ty}});
    while (heap.Len() != 0) {
      const CostItem item = heap.Pop();
      const Cell p = item.c;
      if (s.plane[index(p.X, p.Y)] != item.cost + 1) continue;  // stale
      const std::uint64_t enter = backwardCost(p.X, p.Y);
      for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
          if ((dx == 0 && dy == 0) || !legal(p.X, p.Y, dx, dy)) continue;
          const Cell n{p.X + dx, p.Y + dy};
          const std::uint64_t u = item.cost + stepCost(enter, dx, dy);
          const std::size_t ni = index(n.X, n.Y);
          std::uint64_t& entry = s.plane[ni];
          if (entry == 0) {
            s.touched.push_back(static_cast<std::uint32_t>(ni));
          } else if (u + 1 >= entry) {
            continue;
          }
          entry = u + 1;
          heap.Push({u, n});
        }
      }
    }
  }
};

}  // namespace

bool optimisedRoute(const World& w, RouteScratch& s, std::size_t row, bool with_occupancy,
                    std::int64_t radius, std::int32_t target_x, std::int32_t target_y,
                    std::vector<Cell>& out) {
  out.clear();
  detail::resetSearch(s);
  const Entity& e = w.entities[row];
  if (target_x == e.X && target_y == e.Y) return true;
  if (radius >= 0 && detail::chebyshev(target_x, target_y, e.X, e.Y) > radius) return false;
  if (!open(w, s, with_occupancy, row, target_x, target_y)) return false;
  const std::int64_t cells = std::int64_t{w.bounds.Width} * w.bounds.Height;
  if (target_x < 0 || target_y < 0 || target_x >= w.bounds.Width || target_y >= w.bounds.Height ||
      static_cast<std::int64_t>(s.plane.size()) < cells) {
    return false;
  }
  Search q{w, s, row, with_occupancy, radius, e.X, e.Y, e.Domain != 0};
  q.labelBackward(target_x, target_y);

  bool have = false;
  std::uint64_t value = 0;
  q.eachLegalStep(e.X, e.Y, [&](std::int32_t, std::int32_t, std::uint64_t v) {
    if (!have || v < value) value = v;
    have = true;
  });
  if (!have) return false;
  // Where entering cells costs nothing, labels tie and the walk could turn back and forth; no
  // route is longer than the map has cells.
  std::int32_t x = e.X, y = e.Y;
  while (x != target_x || y != target_y) {
    if (static_cast<std::int64_t>(out.size()) >= cells) {
      out.clear();
      return false;
    }
    bool found = false;
    Cell next;
    q.eachLegalStep(x, y, [&](std::int32_t nx, std::int32_t ny, std::uint64_t v) {
      if (v != value) return;
      if (!found || ny < next.Y || (ny == next.Y && nx < next.X)) next = Cell{nx, ny};
      found = true;
    });
    if (!found) {
      out.clear();
      return false;
    }
    out.push_back(next);
    value = s.plane[q.index(next.X, next.Y)] - 1;
    x = next.X;
    y = next.Y;
  }
  return true;
}

}  // namespace vellmark::sim
