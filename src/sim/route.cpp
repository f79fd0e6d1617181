#include "sim/route.h"

#include "sim/areacost.h"
#include "sim/movement_services.h"
#include "sim/occupancy.h"
#include "sim/pickerb.h"
#include "sim/routecore.h"
#include "sim/routeopt.h"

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
  // The base cost plane, when the search charges it as it stands.
  const std::uint8_t* base_cost = nullptr;

  WorldProbe(const World& world, const RouteScratch& scratch, std::size_t r, bool with_occ)
      : w(world), s(scratch), row(r), with_occupancy(with_occ) {
    const Entity& e = w.entities[row];
    uniform = e.Domain != 0;
    const auto cells = static_cast<std::int64_t>(cellCount(w.bounds.Width, w.bounds.Height));
    if (!uniform && areaCostsDormant(w) && static_cast<std::int64_t>(w.cost.size()) >= cells) {
      base_cost = w.cost.data();
    }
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
  // The same tests by plane index, for cells inside the map.
  bool openAt(std::size_t i) const {
    if (!direct) return open(x(i), y(i));
    if ((grid[i] & mask) != 0) return false;
    if (!with_occupancy) return true;
    const auto at = static_cast<std::int64_t>(i);
    return occ[i] - (at == own) - (at == held) == 0;
  }
  std::uint64_t enterCostAt(std::size_t i) const {
    if (uniform) return 2;
    if (base_cost != nullptr) return base_cost[i];
    return searchCostAt(w, i, x(i), y(i));
  }
  std::int32_t x(std::size_t i) const {
    return static_cast<std::int32_t>(i % static_cast<std::size_t>(w.bounds.Width));
  }
  std::int32_t y(std::size_t i) const {
    return static_cast<std::int32_t>(i / static_cast<std::size_t>(w.bounds.Width));
  }
  std::uint64_t backCost(std::int32_t x, std::int32_t y) const {
    return uniform ? 2 : w.costAt(x, y);
  }
};

// The cell tests of a direct probe as plain values, the loop's choices fixed at compile time,
// so the wavefront's loop keeps them in registers. Without a cost plane a step costs 2 (units of
// the air and water domains).
template <bool kOccupancy, bool kCostPlane>
struct DirectCells {
  const WorldProbe* world;
  const std::uint8_t* grid;
  std::uint8_t mask;
  const std::int32_t* occ;
  std::int64_t own;
  std::int64_t held;
  const std::uint8_t* cost;

  std::int32_t width() const { return world->width(); }
  std::int32_t height() const { return world->height(); }
  bool open(std::int32_t x, std::int32_t y) const { return world->open(x, y); }
  bool openAt(std::size_t i) const {
    if ((grid[i] & mask) != 0) return false;
    if constexpr (!kOccupancy) {
      return true;
    } else {
      const auto at = static_cast<std::int64_t>(i);
      return occ[i] - (at == own) - (at == held) == 0;
    }
  }
  std::uint64_t enterCostAt(std::size_t i) const {
    if constexpr (kCostPlane) {
      return cost[i];
    } else {
      return 2;
    }
  }
};

template <bool kOccupancy, bool kCostPlane>
detail::Outcome runDirect(const WorldProbe& p, RouteScratch& s, const detail::SearchArgs& a) {
  const DirectCells<kOccupancy, kCostPlane> cells{&p,    p.grid, p.mask,     p.occ,
                                                  p.own, p.held, p.base_cost};
  return detail::wavefrontInside(cells, s, a);
}

detail::Outcome runWavefront(const WorldProbe& p, RouteScratch& s, const detail::SearchArgs& a) {
  const World& w = p.w;
  const bool start_inside = a.start_x >= 0 && a.start_y >= 0 && a.start_x < w.bounds.Width &&
                            a.start_y < w.bounds.Height &&
                            s.cells == std::int64_t{w.bounds.Width} * w.bounds.Height;
  if (!start_inside) return detail::wavefront(p, s, a);
  if (p.direct && p.uniform) {
    return p.with_occupancy ? runDirect<true, false>(p, s, a) : runDirect<false, false>(p, s, a);
  }
  if (p.direct && p.base_cost != nullptr) {
    return p.with_occupancy ? runDirect<true, true>(p, s, a) : runDirect<false, true>(p, s, a);
  }
  return detail::wavefrontInside(p, s, a);
}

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
  switch (runWavefront(p, s, a)) {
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
    ++search_count;
    const bool ok = optimisedRoute(w, s, row, with_occupancy, radius, target_x, target_y, out);
    s.missed = !ok;
    return ok;
  }
  return canonicalRoute(w, s, row, with_occupancy, radius, kind, settle, target_x, target_y, out);
}

std::uint64_t routeSearchCount() {
  return search_count;
}

}  // namespace vellmark::sim
