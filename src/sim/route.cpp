#include "sim/route.h"

#include "sim/movement_services.h"
#include "sim/occupancy.h"
#include "sim/routecore.h"

namespace vellmark::sim {
namespace {

thread_local std::uint64_t search_count = 0;

// The world as the wavefront sees it for one unit's search. Worlds without game-form planes
// and units of one cell without a game-form motion take the direct plane reads; everything else
// goes through the general cell tests.
struct WorldProbe {
  const World& w;
  const RouteScratch& s;
  std::size_t row;
  bool with_occupancy;
  bool uniform;
  bool direct = false;
  const std::uint8_t* grid = nullptr;
  std::uint8_t mask = 0;
  const std::int32_t* occ = nullptr;
  std::int64_t own = -1;   // the unit's own cell, counted once in occ
  std::int64_t held = -1;  // the other end of its stride

  WorldProbe(const World& world, const RouteScratch& scratch, std::size_t r, bool with_occ)
      : w(world), s(scratch), row(r), with_occupancy(with_occ) {
    const Entity& e = w.entities[row];
    uniform = e.Domain != 0;
    const auto cells = static_cast<std::int64_t>(cellCount(w.bounds.Width, w.bounds.Height));
    if (w.savedCellPlanes || footprintSize(e) != 1 || motionCurrent(w, e.ID) ||
        static_cast<std::int64_t>(w.grid.size()) != cells || s.cells != cells) {
      return;
    }
    direct = true;
    grid = w.grid.data();
    mask = domainMask(e.Domain, hasNativeStructurePlanes(w));
    occ = s.occ.data() + (layerOf(e) == 0 ? 0 : cells);
    if (counted(e)) {
      own = indexIn(e.X, e.Y);
      if (midStride(e)) {
        const Cell h = heldCell(e);
        held = indexIn(h.X, h.Y);
      }
    }
  }
  std::int64_t indexIn(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= w.bounds.Width || y >= w.bounds.Height) return -1;
    return std::int64_t{y} * w.bounds.Width + x;
  }
  std::int32_t width() const { return w.bounds.Width; }
  std::int32_t height() const { return w.bounds.Height; }
  bool open(std::int32_t x, std::int32_t y) const {
    if (!direct) return sim::open(w, s, with_occupancy, row, x, y);
    const std::int64_t i = indexIn(x, y);
    if (i < 0 || (grid[i] & mask) != 0) return false;
    if (!with_occupancy) return true;
    return occ[i] - (i == own) - (i == held) == 0;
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
  const WorldProbe p(w, s, row, with_occupancy);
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
