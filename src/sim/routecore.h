// The wavefront search of the canonical route search, over any map probe. The world's search
// instantiates it with the world's planes and occupancy; tests may use plain planes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/scratch.h"

namespace vellmark::sim::detail {

constexpr std::int64_t chebyshev(std::int64_t ax, std::int64_t ay, std::int64_t bx,
                                 std::int64_t by) {
  std::int64_t dx = ax > bx ? ax - bx : bx - ax;
  std::int64_t dy = ay > by ? ay - by : by - ay;
  return dx > dy ? dx : dy;
}

// The search settings the wavefront reads.
struct ScanAhead {
  std::int32_t static_ahead = 5;
  std::int32_t dynamic_ahead = 3;
};

// Number of generations a search may run.
inline std::int64_t generationBudget(const ScanAhead& scan, std::int32_t start_x,
                                     std::int32_t start_y, std::int32_t target_x,
                                     std::int32_t target_y, int kind, bool target_open) {
  if (kind == 1 && target_open) return 1000;
  std::int64_t d = chebyshev(start_x, start_y, target_x, target_y);
  if (kind == 3) return d + scan.static_ahead;
  std::int64_t s = kind == 0 ? scan.dynamic_ahead : scan.static_ahead;
  return d + std::max<std::int64_t>(s, d / 4);
}

// Visits the square rings 1..rings around (x, y); see walkCellRings in route.h.
template <class Test>
bool walkCellRings(std::int64_t x, std::int64_t y, std::int64_t rings, bool full, bool stop_early,
                   Test&& test) {
  for (std::int64_t i = 1; i <= rings; ++i) {
    bool ring_hit = false;
    for (std::int64_t j = -i; j <= i; ++j) {
      bool hit = false;
      hit |= test(x + j, y + i);
      hit |= test(x + j, y - i);
      if (full || (j != -i && j != i)) {
        hit |= test(x + i, y + j);
        hit |= test(x - i, y + j);
      }
      if (hit && stop_early) return true;
      ring_hit |= hit;
    }
    if (ring_hit) return true;
  }
  return false;
}

// A plane entry's top bit marks a cell expanded with the label it holds; writing a lower label
// clears it. Expanding such a cell again would change nothing: every open neighbour already
// holds at most what that expansion would offer.
inline constexpr std::uint64_t kSpent = std::uint64_t{1} << 63;

// The label of a cell in the current search: inside the map, the plane entry minus one when
// reached; outside it, 0 for the start cell alone (a unit standing off the map can still be
// searched from).
inline std::optional<std::uint64_t> labelIn(const RouteScratch& s, std::int32_t width,
                                            std::int32_t height, std::int32_t start_x,
                                            std::int32_t start_y, std::int64_t x, std::int64_t y) {
  if (x >= 0 && y >= 0 && x < width && y < height) {
    std::uint64_t e = s.plane[static_cast<std::size_t>(y * width + x)] & ~kSpent;
    if (e == 0) return std::nullopt;
    return e - 1;
  }
  if (x == start_x && y == start_y) return 0;
  return std::nullopt;
}

// Probe requirements:
//   int32 width() const, height() const
//   bool open(int32 x, int32 y) const        the cell may be entered in this search
//   uint64 enterCost(int32 x, int32 y) const the step cost of entering the cell (straight)
//   uint64 backCost(int32 x, int32 y) const  the cost the walk-back charges at a cell
struct SearchArgs {
  std::int32_t start_x = 0, start_y = 0;
  std::int32_t target_x = 0, target_y = 0;
  std::int64_t radius = -1;
  int kind = 0;
  int settle = 0;
  // Second game: only even generations (and odd ones of kinds 0 and 3) may end the search.
  bool even_stop = false;
  ScanAhead scan;
};

// Walks back from (end) to (start) down the labels; the route excludes the start.
template <class Probe>
bool walkBack(const Probe& p, const RouteScratch& s, std::int32_t centre_x, std::int32_t centre_y,
              std::int64_t radius, std::int32_t start_x, std::int32_t start_y, std::int32_t end_x,
              std::int32_t end_y, std::vector<Cell>& out) {
  out.clear();
  const std::int32_t w = p.width(), h = p.height();
  const std::uint64_t limit =
      (w > 0 && h > 0) ? static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) : 0;
  std::int32_t cx = end_x, cy = end_y;
  for (;;) {
    if (cx == start_x && cy == start_y) {
      std::reverse(out.begin(), out.end());
      return true;
    }
    if (out.size() > limit) return false;
    out.push_back(Cell{cx, cy});
    const std::uint64_t here = p.backCost(cx, cy);
    bool have = false;
    std::uint64_t best = 0;
    std::int32_t bx = 0, by = 0;
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dy = -1; dy <= 1; ++dy) {
        if (dx == 0 && dy == 0) continue;
        std::int64_t nx = std::int64_t{cx} + dx, ny = std::int64_t{cy} + dy;
        if (radius >= 0 && chebyshev(nx, ny, centre_x, centre_y) > radius) continue;
        auto n = labelIn(s, w, h, start_x, start_y, nx, ny);
        if (!n) continue;
        bool diagonal = dx != 0 && dy != 0;
        std::uint64_t score = here + (diagonal ? here / 2 : 0) + *n;
        // A later straight step wins a tie; a diagonal one must be strictly better.
        if (!have || (diagonal ? score < best : score <= best)) {
          have = true;
          best = score;
          bx = static_cast<std::int32_t>(nx);
          by = static_cast<std::int32_t>(ny);
        }
      }
    }
    if (!have) return false;
    cx = bx;
    cy = by;
  }
}

// Picks the lowest-labelled cell of the innermost ring around the target that holds any.
template <class Probe>
std::optional<Cell> settleRings(const Probe& p, const RouteScratch& s, const SearchArgs& a) {
  std::int64_t f =
      a.settle == 2 ? 8 : chebyshev(a.start_x, a.start_y, a.target_x, a.target_y) / 4 + 4;
  std::int64_t rings = std::max<std::int64_t>(f - 1, 1);
  std::optional<Cell> kept;
  std::uint64_t kept_label = 0;
  walkCellRings(a.target_x, a.target_y, rings, true, false, [&](std::int64_t x, std::int64_t y) {
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return false;
    auto l = labelIn(s, p.width(), p.height(), a.start_x, a.start_y, x, y);
    if (!l) return false;
    if (!kept || *l < kept_label) {
      kept = Cell{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
      kept_label = *l;
    }
    return true;
  });
  return kept;
}

// Clears what the previous search wrote; the occupancy counts stay.
inline void resetSearch(RouteScratch& s) {
  for (std::uint32_t i : s.touched) s.plane[i] = 0;
  s.touched.clear();
  s.frontier.clear();
  s.next.clear();
  s.missed = false;
  s.sub = Cell{};
}

enum class Outcome { Reached, Settle, Failed };

// What a search knows before its first generation: whether the target is open to it, its
// generation budget, and whether reaching the target ends it.
struct SearchStart {
  bool target_open = false;
  std::int64_t budget = 0;
  bool accepted = false;
};

// Resets the scratch and sizes up the search; none when the target is refused at once.
template <class Probe>
std::optional<SearchStart> startSearch(const Probe& p, RouteScratch& s, const SearchArgs& a) {
  resetSearch(s);
  const bool at_start = a.target_x == a.start_x && a.target_y == a.start_y;
  SearchStart st;
  st.target_open =
      (a.radius < 0 || a.radius >= chebyshev(a.start_x, a.start_y, a.target_x, a.target_y)) &&
      p.open(a.target_x, a.target_y);
  if (!at_start && !st.target_open && a.settle == 0) return std::nullopt;
  st.budget = generationBudget(a.scan, a.start_x, a.start_y, a.target_x, a.target_y, a.kind,
                               st.target_open);
  st.accepted = at_start || a.settle == 0 || st.target_open;
  return st;
}

// Runs the wavefront. Reached: the target is labelled and accepted; Settle: the budget ran
// out (missed is set) and the caller may settle; Failed: the target was refused at once.
template <class Probe>
Outcome wavefront(const Probe& p, RouteScratch& s, const SearchArgs& a) {
  const std::optional<SearchStart> st = startSearch(p, s, a);
  if (!st) return Outcome::Failed;
  const std::int32_t w = p.width(), h = p.height();
  if (a.start_x >= 0 && a.start_y >= 0 && a.start_x < w && a.start_y < h) {
    auto i = static_cast<std::uint32_t>(a.start_y * w + a.start_x);
    s.plane[i] = 1;
    s.touched.push_back(i);
  }
  s.frontier.push_back(Cell{a.start_x, a.start_y});
  for (std::int64_t gen = 0;; ++gen) {
    const bool stop = !a.even_stop || gen % 2 == 0 || (a.kind != 1 && a.kind != 2);
    if (st->accepted && labelIn(s, w, h, a.start_x, a.start_y, a.target_x, a.target_y)) {
      if (stop) return Outcome::Reached;
    } else if (stop && (s.frontier.empty() || gen >= st->budget)) {
      break;
    }
    s.next.clear();
    for (const Cell c : s.frontier) {
      auto l = labelIn(s, w, h, a.start_x, a.start_y, c.X, c.Y);
      if (!l) continue;
      for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
          if (dx == 0 && dy == 0) continue;
          std::int64_t nx64 = std::int64_t{c.X} + dx, ny64 = std::int64_t{c.Y} + dy;
          if (a.radius >= 0 && chebyshev(nx64, ny64, a.start_x, a.start_y) > a.radius) continue;
          if (nx64 < 0 || ny64 < 0 || nx64 >= w || ny64 >= h) continue;  // never open
          auto nx = static_cast<std::int32_t>(nx64), ny = static_cast<std::int32_t>(ny64);
          if (!p.open(nx, ny)) continue;
          std::uint64_t cost = p.enterCost(nx, ny);
          if (dx != 0 && dy != 0) cost += cost / 2;
          std::uint64_t d = *l + cost + 1;
          auto idx = static_cast<std::uint32_t>(ny * w + nx);
          std::uint64_t& entry = s.plane[idx];
          if (entry == 0) {
            s.touched.push_back(idx);
          } else if (d >= entry) {
            continue;
          }
          entry = d;
          s.next.push_back(Cell{nx, ny});
        }
      }
    }
    std::swap(s.frontier, s.next);
  }
  s.missed = true;
  return Outcome::Settle;
}

// The room for the touched lists of the thread's searches; it only grows.
inline std::vector<std::uint32_t>& touchedRoom() {
  thread_local std::vector<std::uint32_t> room;
  return room;
}

// The wavefront of a search whose start lies inside the map, over index probes; it labels the
// same cells in the same order as `wavefront` and is what the world's searches run.
// Index-probe requirements, beside those of a probe:
//   bool openAt(std::size_t i) const         open(x, y) of the cell at plane index i
//   uint64 enterCostAt(std::size_t i) const  enterCost(x, y) of the cell at plane index i
template <class Probe>
Outcome wavefrontInside(const Probe& probe, RouteScratch& s, const SearchArgs& a) {
  // A local copy the compiler may keep in registers across the stores of the loop.
  const Probe p = probe;
  const std::optional<SearchStart> st = startSearch(p, s, a);
  if (!st) return Outcome::Failed;
  const std::int32_t w = p.width(), h = p.height();
  std::uint64_t* const plane = s.plane.data();
  const auto width = static_cast<std::ptrdiff_t>(w);
  const auto start = static_cast<std::size_t>(std::int64_t{a.start_y} * w + a.start_x);
  plane[start] = 1;
  s.frontier.push_back(Cell{a.start_x, a.start_y});
  const bool target_inside = a.target_x >= 0 && a.target_y >= 0 && a.target_x < w && a.target_y < h;
  const std::size_t target =
      target_inside ? static_cast<std::size_t>(std::int64_t{a.target_y} * w + a.target_x) : 0;
  // The cells a step may enter: inside the map and, with a radius, within it of the start.
  std::int64_t x0 = 0, y0 = 0, x1 = std::int64_t{w} - 1, y1 = std::int64_t{h} - 1;
  if (a.radius >= 0) {
    x0 = std::max<std::int64_t>(x0, std::int64_t{a.start_x} - a.radius);
    y0 = std::max<std::int64_t>(y0, std::int64_t{a.start_y} - a.radius);
    x1 = std::min<std::int64_t>(x1, std::int64_t{a.start_x} + a.radius);
    y1 = std::min<std::int64_t>(y1, std::int64_t{a.start_y} + a.radius);
  }
  // A cell is labelled from nothing once a search, so the cells a step may enter bound its
  // touched list: it is written through a pointer into the thread's room for that many and
  // handed to the scratch on the way out.
  const auto room = static_cast<std::size_t>((x1 - x0 + 1) * (y1 - y0 + 1));
  std::vector<std::uint32_t>& written = touchedRoom();
  if (written.size() < room) written.resize(room);
  std::uint32_t* const touched = written.data();
  std::size_t touched_n = 0;
  touched[touched_n++] = static_cast<std::uint32_t>(start);
  const auto hand_over = [&s, touched](std::size_t n) {
    s.touched.insert(s.touched.end(), touched, touched + n);
  };
  for (std::int64_t gen = 0;; ++gen) {
    const bool stop = !a.even_stop || gen % 2 == 0 || (a.kind != 1 && a.kind != 2);
    if (st->accepted && target_inside && plane[target] != 0) {
      if (stop) {
        hand_over(touched_n);
        return Outcome::Reached;
      }
    } else if (stop && (s.frontier.empty() || gen >= st->budget)) {
      break;
    }
    s.next.clear();
    for (const Cell c : s.frontier) {
      const std::size_t here = static_cast<std::size_t>(std::int64_t{c.Y} * w + c.X);
      // Every frontier cell lies inside the map and is labelled.
      const std::uint64_t held = plane[here];
      if ((held & kSpent) != 0) continue;
      plane[here] = held | kSpent;
      const std::uint64_t l = held - 1;
      auto step = [&](int dx, int dy, bool diagonal, bool check) __attribute__((always_inline)) {
        const std::int32_t nx = c.X + dx, ny = c.Y + dy;
        if (check && (nx < x0 || nx > x1 || ny < y0 || ny > y1)) return;
        const std::size_t i = here + static_cast<std::size_t>(dy * width + dx);
        if (!p.openAt(i)) return;
        std::uint64_t cost = p.enterCostAt(i);
        if (diagonal) cost += cost / 2;
        const std::uint64_t d = l + cost + 1;
        std::uint64_t& entry = plane[i];
        const std::uint64_t label = entry & ~kSpent;
        if (label == 0) {
          touched[touched_n++] = static_cast<std::uint32_t>(i);
        } else if (d >= label) {
          return;
        }
        entry = d;
        s.next.push_back(Cell{nx, ny});
      };
      // The order of `wavefront`: columns outer, rows inner. A cell away from the box's edges
      // has all its neighbours inside.
      auto steps = [&](bool check) __attribute__((always_inline)) {
        step(-1, -1, true, check);
        step(-1, 0, false, check);
        step(-1, 1, true, check);
        step(0, -1, false, check);
        step(0, 1, false, check);
        step(1, -1, true, check);
        step(1, 0, false, check);
        step(1, 1, true, check);
      };
      if (c.X > x0 && c.X < x1 && c.Y > y0 && c.Y < y1) {
        steps(false);
      } else {
        steps(true);
      }
    }
    std::swap(s.frontier, s.next);
  }
  hand_over(touched_n);
  s.missed = true;
  return Outcome::Settle;
}

}  // namespace vellmark::sim::detail
