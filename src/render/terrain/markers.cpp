#include "render/terrain/markers.h"

#include <algorithm>
#include <array>
#include <optional>

namespace vellmark::terrain {

namespace {

// Map sizes and cell sizes come from outside; products are taken in 128 bits and the map
// rectangle saturates, so no marker arithmetic can wrap.
std::int64_t mul(std::int64_t a, std::int64_t b) {
  const __int128 p = static_cast<__int128>(a) * b;
  if (p > INT64_MAX / 4) return INT64_MAX / 4;
  if (p < INT64_MIN / 4) return INT64_MIN / 4;
  return static_cast<std::int64_t>(p);
}

struct Space {
  std::int64_t w, h, e;
  bool valid(std::int64_t c, std::int64_t r) const {
    return e > 0 && c >= 0 && r >= 0 && c < w && r < h;
  }
  std::optional<WorldRect> clip(WorldRect r) const {
    r.X0 = std::max<std::int64_t>(r.X0, 0);
    r.Y0 = std::max<std::int64_t>(r.Y0, 0);
    r.X1 = std::min(r.X1, mul(w, e));
    r.Y1 = std::min(r.Y1, mul(h, e));
    if (r.Empty()) return std::nullopt;
    return r;
  }
};

std::int64_t scaled(std::int64_t e, std::int64_t v) {
  return std::max<std::int64_t>((mul(e, v) + 16) / 32, 1);
}

std::vector<WorldRect> plus(std::int64_t c, std::int64_t r, std::int64_t w, std::int64_t h,
                            std::int64_t e, std::int64_t arm, std::int64_t thick) {
  const Space s{w, h, e};
  std::vector<WorldRect> out;
  if (!s.valid(c, r)) return out;
  const std::int64_t a = scaled(e, arm), t = scaled(e, thick);
  const std::int64_t cx = c * e + e / 2, cy = r * e + e / 2;
  for (const WorldRect& rect : {WorldRect{cx - a, cy - t / 2, cx + a + 1, cy - t / 2 + t},
                                WorldRect{cx - t / 2, cy - a, cx - t / 2 + t, cy + a + 1}}) {
    if (auto k = s.clip(rect)) out.push_back(*k);
  }
  return out;
}

using Cap = std::optional<image::RGBA8>;
const std::array<std::array<Cap, 4>, 4>& caps() {
  static const std::array<std::array<Cap, 4>, 4> t = {{
      {Cap{}, image::RGBA8{107, 65, 41, 255}, image::RGBA8{74, 44, 24, 255}, Cap{}},
      {image::RGBA8{156, 101, 66, 255}, image::RGBA8{206, 146, 107, 255},
       image::RGBA8{107, 65, 41, 255}, image::RGBA8{66, 40, 16, 255}},
      {image::RGBA8{107, 65, 41, 255}, image::RGBA8{156, 101, 66, 255},
       image::RGBA8{74, 40, 16, 255}, image::RGBA8{57, 36, 16, 255}},
      {image::RGBA8{0, 4, 0, 255}, image::RGBA8{57, 36, 16, 255}, image::RGBA8{33, 20, 8, 255},
       Cap{}},
  }};
  return t;
}

}  // namespace

image::RGBA8 RoundTrip565(image::RGBA8 c) {
  return {static_cast<std::uint8_t>((c.r >> 3) * 255 / 31),
          static_cast<std::uint8_t>((c.g >> 2) * 255 / 63),
          static_cast<std::uint8_t>((c.b >> 3) * 255 / 31), 255};
}

std::vector<WorldRect> ObjectMarkerRects(std::int64_t c, std::int64_t r, std::int64_t w,
                                         std::int64_t h, std::int64_t e) {
  return plus(c, r, w, h, e, 6, 3);
}

std::vector<WorldRect> UnitMarkerRects(std::int64_t c, std::int64_t r, std::int64_t w,
                                       std::int64_t h, std::int64_t e) {
  return plus(c, r, w, h, e, 4, 1);
}

std::vector<WorldRect> StaticMarkerRects(std::int64_t c, std::int64_t r, std::int64_t w,
                                         std::int64_t h, std::int64_t e) {
  return plus(c, r, w, h, e, 3, 1);
}

std::vector<WorldRect> EntityMarkerRects(std::int64_t c, std::int64_t r, std::int64_t w,
                                         std::int64_t h, std::int64_t e) {
  const Space s{w, h, e};
  if (!s.valid(c, r)) return {};
  const std::int64_t side = scaled(e, 10);
  const std::int64_t x = c * e + e / 2 - side / 2, y = r * e + e / 2 - side / 2;
  if (auto k = s.clip(WorldRect{x, y, x + side, y + side})) return {*k};
  return {};
}

std::pair<WorldRect, bool> CellFootprint(std::int64_t c, std::int64_t r, std::int64_t w,
                                         std::int64_t h, std::int64_t e) {
  const Space s{w, h, e};
  if (!s.valid(c, r)) return {WorldRect{}, false};
  const auto k = s.clip(WorldRect{c * e, r * e, c * e + e, r * e + e});
  return k ? std::pair{*k, true} : std::pair{WorldRect{}, false};
}

std::vector<WorldRect> SelectionMarkerRects(std::int64_t c, std::int64_t r, std::int64_t w,
                                            std::int64_t h, std::int64_t e) {
  const auto [sq, found] = CellFootprint(c, r, w, h, e);
  if (!found) return {};
  const Space s{w, h, e};
  const std::int64_t t = scaled(e, 2);
  const std::int64_t m0 = std::min(sq.Y1, sq.Y0 + t);
  const std::int64_t m1 = std::max(sq.Y1 - t, m0);
  std::vector<WorldRect> out;
  for (const WorldRect& k :
       {WorldRect{sq.X0, sq.Y0, sq.X1, m0}, WorldRect{sq.X0, m1, sq.X1, sq.Y1},
        WorldRect{sq.X0, m0, sq.X0 + t, m1}, WorldRect{sq.X1 - t, m0, sq.X1, m1}}) {
    if (k.Empty()) continue;
    if (auto clipped = s.clip(k)) out.push_back(*clipped);
  }
  return out;
}

std::pair<WorldRect, bool> StatusBarRect(std::int64_t kind, std::int64_t c, std::int64_t r,
                                         std::int64_t w, std::int64_t h, const UnitClass* cls) {
  if ((kind != HealthBar && kind != ManaBar) || c < 0 || r < 0 || c >= w || r >= h) {
    return {WorldRect{}, false};
  }
  const std::int64_t o = kind == HealthBar ? 16 : 12;
  if (cls != nullptr && static_cast<std::int64_t>(cls->Selection.X1) - cls->Selection.X0 >= 8) {
    const std::int64_t x0 = cls->Selection.X0 + 32 * c - cls->CenterX + 16;
    const std::int64_t x1 = x0 + (static_cast<std::int64_t>(cls->Selection.X1) - cls->Selection.X0);
    std::int64_t y = cls->Selection.Y0 + 32 * r - cls->CenterY + 16 + 14 - o;
    if (cls->TileSize <= 1) y = std::min(y, 32 * r - o);
    return {WorldRect{x0, y, x1, y + 4}, true};
  }
  return {WorldRect{32 * c, 32 * r - o, 32 * c + 32, 32 * r - o + 4}, true};
}

std::vector<StatusBarRun> AppendStatusBarRuns(std::vector<StatusBarRun> runs, std::int64_t kind,
                                              const WorldRect& bar, std::int64_t value,
                                              std::int64_t maximum, bool faded) {
  const std::int64_t x = bar.X0, X = bar.X1, y = bar.Y0;
  if (X - x < 8 || (kind != HealthBar && kind != ManaBar) || maximum < 1) return runs;
  const std::int64_t n = X - x - 8;
  std::int64_t f = static_cast<std::int64_t>(static_cast<__int128>(n) * value / maximum);
  if (f == 0 && n > 0 && (kind == ManaBar || value != 0)) f = 1;
  constexpr std::int64_t grey[4] = {64, 128, 96, 64};
  constexpr std::int64_t level[4] = {128, 255, 192, 128};
  for (std::int64_t i = 0; i < 4; ++i) {
    for (std::int64_t j = 0; j < 4; ++j) {
      const Cap& cap = caps()[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      if (!cap) continue;
      runs.push_back({WorldRect{x + j, y + i, x + j + 1, y + i + 1}, *cap, false});
      runs.push_back({WorldRect{X - 4 + j, y + i, X - 4 + j + 1, y + i + 1}, *cap, false});
    }
    if (!faded && f < n) {
      const auto g = static_cast<std::uint8_t>(grey[i]);
      runs.push_back({WorldRect{x + std::max<std::int64_t>(f, 0) + 4, y + i, X - 4, y + i + 1},
                      RoundTrip565({g, g, g, 255}), false});
    }
    if (f > 0) {
      const auto v = static_cast<std::uint8_t>(level[i]);
      image::RGBA8 c{0, v, 0, 255};
      if (kind == ManaBar) {
        c = {0, 0, v, 255};
      } else if (value < (maximum >> 2)) {
        c = {v, 0, 0, 255};
      } else if (value < (maximum >> 1)) {
        c = {v, v, 0, 255};
      }
      runs.push_back({WorldRect{x + 4, y + i, x + 4 + f, y + i + 1}, RoundTrip565(c), faded});
    }
  }
  return runs;
}

image::RGBA8 StatusBarBlend(image::RGBA8 bar, image::RGBA8 pic) {
  return {static_cast<std::uint8_t>(((bar.r >> 4) + (pic.r >> 4)) * 255 / 31),
          static_cast<std::uint8_t>(((bar.g >> 3) + (pic.g >> 3)) * 255 / 63),
          static_cast<std::uint8_t>(((bar.b >> 4) + (pic.b >> 4)) * 255 / 31), 255};
}

}  // namespace vellmark::terrain
