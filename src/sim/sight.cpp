#include "sim/sight.h"

#include <algorithm>

#include "exact/exact.h"
#include "sim/combat.h"
#include "sim/tables.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

bool onMap(const World& w, std::int32_t x, std::int32_t y) {
  return x >= 0 && y >= 0 && x < w.bounds.Width && y < w.bounds.Height;
}

std::size_t cellOf(const World& w, std::int32_t x, std::int32_t y) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(w.bounds.Width) +
         static_cast<std::size_t>(x);
}

// Bit 0x02 of the grid marks the map's border ring.
bool aiInset(const World& w, std::size_t cell, std::int32_t, std::int32_t) {
  return cell < w.grid.size() && (w.grid[cell] & 0x02) == 0;
}

bool fogInset(const World& w, std::size_t, std::int32_t x, std::int32_t y) {
  return x >= 7 && x <= w.bounds.Width - 8 && y >= 7 && y <= w.bounds.Height - 8;
}

std::int32_t scanScale(const World& w) {
  if (!w.build.Scan) return 7;
  const std::int32_t s = w.build.Scan->ScanShift;
  return s >= 1 && s <= 8 ? s : 7;
}

SightBudgets& sightScratch() {
  thread_local SightBudgets window;
  return window;
}

}  // namespace

SightWindowTables buildSightTables(std::int32_t scale) {
  SightWindowTables t;
  for (std::int32_t i = 0; i <= kSightHalf; ++i) {
    for (std::int32_t j = 0; j <= kSightHalf; ++j) {
      const bool x_only = j < i / 2;
      const bool y_only = !x_only && j > 2 * i;
      std::int32_t cost = 0;
      if (i != 0 || j != 0) {
        const std::int64_t c = (std::int64_t{i} * i + std::int64_t{j} * j) << (2 * scale);
        cost = static_cast<std::int32_t>(exact::isqrt(static_cast<std::uint64_t>(c)) /
                                         static_cast<std::uint64_t>(std::max(i, j)));
      }
      for (auto [sx, sy] : {std::pair{1, 1}, {-1, 1}, {1, -1}, {-1, -1}}) {
        const std::size_t k = sightIndex(sx * i, sy * j);
        t.stepX[k] = static_cast<std::int8_t>(y_only ? 0 : -sx);
        t.stepY[k] = static_cast<std::int8_t>(x_only ? 0 : -sy);
        t.cost[k] = cost;
      }
    }
  }
  // The rule above would send the two offsets beside the centre diagonally.
  t.stepX[sightIndex(1, 0)] = -1;
  t.stepY[sightIndex(1, 0)] = 0;
  t.stepX[sightIndex(-1, 0)] = 1;
  t.stepY[sightIndex(-1, 0)] = 0;
  return t;
}

const SightProfile& aiSight() {
  static const SightProfile p{&packageTables().sightWindows[7], 7, aiInset, true};
  return p;
}

const SightProfile& fogSight() {
  static const SightProfile p{&packageTables().sightWindows[7], 7, fogInset, false};
  return p;
}

void marchInto(const World& w, const SightProfile& p, SightPlane* mark, SightBudgets& window,
               std::int32_t x, std::int32_t y, std::int32_t budget) {
  std::int32_t scale = p.scale;
  const SightWindowTables* tables = p.tables;
  const auto& pt = packageTables();
  if (p.usesScanShift) {
    scale = scanScale(w);
    tables = &pt.sightWindows[static_cast<std::size_t>(scale)];
  }
  window.fill(0);
  window[sightIndex(0, 0)] = (1 << (scale - 1)) + (budget >> (8 - scale));
  if (onMap(w, x, y) && mark != nullptr) (*mark)[cellOf(w, x, y)] = 1;
  const std::int32_t h0 = static_cast<std::int8_t>(w.heightAt(x, y));
  for (std::int32_t r = 1; r <= kSightRings; ++r) {
    bool any = false;
    for (const CellStep& o : pt.rings[static_cast<std::size_t>(r)]) {
      const std::int32_t cx = x + o.x;
      const std::int32_t cy = y + o.y;
      if (!onMap(w, cx, cy)) continue;
      const std::size_t cell = cellOf(w, cx, cy);
      if (!p.admits(w, cell, cx, cy)) continue;
      const std::size_t k = sightIndex(o.x, o.y);
      const std::size_t from = sightIndex(o.x + tables->stepX[k], o.y + tables->stepY[k]);
      const std::int32_t b =
          window[from] - tables->cost[k] - static_cast<std::int8_t>(w.heightAt(cx, cy)) + h0;
      window[k] = b;
      if (b <= 0) continue;
      any = true;
      if (mark != nullptr) (*mark)[cell] = 1;
    }
    if (!any) break;
  }
}

SightPlane groupSight(const World& w, const SightProfile& p, std::span<const std::size_t> units) {
  SightPlane plane(w.grid.size(), 0);
  SightBudgets& window = sightScratch();
  for (std::size_t u : units) {
    if (u >= w.entities.size()) continue;
    const Entity& e = w.entities[u];
    marchInto(w, p, &plane, window, e.X, e.Y, std::int32_t{e.ScanRange} * 256);
  }
  return plane;
}

SightPlane membersSight(const World& w, std::span<const std::size_t> units, bool bump_notices) {
  SightPlane plane = groupSight(w, aiSight(), units);
  // Ageing the notices changes the world: a pass that holds it mutable calls ageAttackNotices.
  (void)bump_notices;
  stampAttackNotices(w, plane, units);
  return plane;
}

SightPlane actorSight(const World& w, std::size_t unit) {
  if (unit >= w.entities.size() || !Alive(w.entities[unit])) {
    return SightPlane(w.grid.size(), 0);
  }
  const std::size_t one[] = {unit};
  return membersSight(w, one, false);
}

std::uint16_t SightWord(const Entity& e, bool humanoid) {
  const std::int32_t base = std::int32_t{e.ScanRange} * 256;
  if (e.ActorLoad.Source.Class != 0) return e.ActorLoad.Source.Sight;
  const NativeActorBasis& n = e.NativeBasis;
  if (n.ScalarsPresent && (n.ScalarKnown & (1u << 12)) != 0) {
    return static_cast<std::uint16_t>(base + (n.Scalars[12] & 0xFF));
  }
  if (humanoid) {
    const std::int64_t d = (std::int64_t{e.Mind} + e.Reaction) * 256 / 25;
    const std::int64_t v = base - ((d + 1024) & ~std::int64_t{0xFF}) + d + 1024;
    if (v >= 1 && v <= 65535) return static_cast<std::uint16_t>(v);
  }
  return static_cast<std::uint16_t>(base);
}

void fogStamp(const World& w, SightPlane& plane, std::uint32_t player, const Entity& e) {
  const std::uint16_t word = SightWord(e, e.Humanoid);
  if (e.Owner != player || e.Decay >= 3 || word == 0) return;
  SightBudgets& window = sightScratch();
  marchInto(w, fogSight(), nullptr, window, e.X, e.Y, word);
  const std::int32_t half = e.TokenSize / 2;
  for (std::int32_t dy = -kSightHalf; dy <= kSightHalf; ++dy) {
    for (std::int32_t dx = -kSightHalf; dx <= kSightHalf; ++dx) {
      if (window[sightIndex(dx, dy)] <= 0) continue;
      const std::int32_t x = e.X + half + dx;
      const std::int32_t y = e.Y + half + dy;
      for (auto [ox, oy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
        if (onMap(w, x + ox, y + oy)) plane[cellOf(w, x + ox, y + oy)] = 1;
      }
    }
  }
}

SightPlane Sight(const World& w, std::uint32_t player) {
  SightPlane plane(w.grid.size(), 0);
  for (const Entity& e : w.entities) fogStamp(w, plane, player, e);
  return plane;
}

SightPlane SightOf(const World& w, std::uint32_t player, std::span<const std::uint32_t> ids) {
  SightPlane plane(w.grid.size(), 0);
  for (const Entity& e : w.entities) {
    if (std::find(ids.begin(), ids.end(), e.ID) != ids.end()) fogStamp(w, plane, player, e);
  }
  return plane;
}

}  // namespace vellmark::sim
