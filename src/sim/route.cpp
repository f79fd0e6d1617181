#include "sim/route.h"

#include "sim/movement_services.h"
#include "sim/occupancy.h"
#include "sim/routecore.h"

namespace vellmark::sim {
namespace {

thread_local std::uint64_t search_count = 0;

// The world as the wavefront sees it for one unit's search.
struct WorldProbe {
  const World& w;
  const RouteScratch& s;
  std::size_t row;
  bool with_occupancy;
  bool uniform;
  std::int32_t width() const { return w.bounds.Width; }
  std::int32_t height() const { return w.bounds.Height; }
  bool open(std::int32_t x, std::int32_t y) const {
    return sim::open(w, s, with_occupancy, row, x, y);
  }
  std::uint64_t enterCost(std::int32_t x, std::int32_t y) const {
    return uniform ? 2 : searchCost(w, x, y);
  }
  std::uint64_t backCost(std::int32_t x, std::int32_t y) const {
    return uniform ? 2 : w.costAt(x, y);
  }
};

}  // namespace

data::PathFinding pathFinding(const World& w) {
  return w.build.Path ? *w.build.Path : data::PathFinding{};
}

int farBudgetFor(const World& w, std::size_t row) {
  if (w.entities[row].TokenSize > 1) return 3;
  if (computerControlledUnit(w, row)) return 2;
  return 1;
}

bool canonicalRoute(const World& w, RouteScratch& s, std::size_t row, bool with_occupancy,
                    std::int64_t radius, int kind, int settle, std::int32_t target_x,
                    std::int32_t target_y, std::vector<Cell>& out) {
  ++search_count;
  out.clear();
  const Entity& e = w.entities[row];
  const data::PathFinding path = pathFinding(w);
  detail::SearchArgs a;
  a.start_x = e.X;
  a.start_y = e.Y;
  a.target_x = target_x;
  a.target_y = target_y;
  a.radius = radius;
  a.kind = kind;
  a.settle = settle;
  a.even_stop = w.game.searchStop == 1;
  a.scan = {path.StaticScanAhead, path.DynamicScanAhead};
  const WorldProbe p{w, s, row, with_occupancy, e.Domain != 0};
  switch (detail::wavefront(p, s, a)) {
    case detail::Outcome::Failed:
      return false;
    case detail::Outcome::Reached:
      return detail::walkBack(p, s, e.X, e.Y, radius, e.X, e.Y, target_x, target_y, out);
    case detail::Outcome::Settle:
      break;
  }
  if (settle == 0) return false;
  std::optional<Cell> end;
  if (settle == 3) {
    std::int32_t x = 0, y = 0;
    if (pickerB(w, s, row, x, y)) end = Cell{x, y};
  } else {
    end = detail::settleRings(p, s, a);
  }
  if (!end) return false;
  s.sub = *end;
  return detail::walkBack(p, s, e.X, e.Y, radius, e.X, e.Y, end->X, end->Y, out);
}

bool searchRoute(const World& w, RouteScratch& s, std::size_t row, bool with_occupancy,
                 std::int64_t radius, int kind, int settle, std::int32_t target_x,
                 std::int32_t target_y, std::vector<Cell>& out) {
  if (w.mode == 1) {
    // The optimised search is not available yet: the search fails and says it missed.
    out.clear();
    s.missed = true;
    return false;
  }
  return canonicalRoute(w, s, row, with_occupancy, radius, kind, settle, target_x, target_y, out);
}

std::uint64_t routeSearchCount() {
  return search_count;
}

}  // namespace vellmark::sim
