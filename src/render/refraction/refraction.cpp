#include "render/refraction/refraction.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "exact/exact.h"

namespace vellmark::refraction {

namespace {

std::int64_t trunc64(double v) {
  return exact::truncateOr<std::int64_t>(v, 0);
}

bool inside(const Point& p, const Point& min, const Point& max) {
  return p.X >= min.X && p.X < max.X && p.Y >= min.Y && p.Y < max.Y;
}

// Row first, then column: the order samples are listed in.
struct RowMajor {
  bool operator()(const Point& a, const Point& b) const {
    return a.Y != b.Y ? a.Y < b.Y : a.X < b.X;
  }
};

}  // namespace

bool Map::Valid() const {
  return Size > 0 && Size <= 256 && static_cast<std::int64_t>(Offsets.size()) == Size * Size;
}

Map Picture7Map() {
  constexpr std::int64_t n = 19;
  double s[n];
  s[0] = 1;
  for (std::int64_t d = 1; d < n; ++d) {
    s[d] = static_cast<double>(d) / (20 * std::sin(std::atan(static_cast<double>(d) * 0.25)));
  }
  Map m;
  m.Size = n;
  m.Offsets.resize(n * n);
  for (std::int64_t x = 0; x < n; ++x) {
    for (std::int64_t y = 0; y < n; ++y) {
      const std::int64_t r = trunc64(std::sqrt(static_cast<double>(x * x + y * y)) + 0.5);
      Point o{x, y};
      if (r < n) {
        o = {trunc64(static_cast<double>(x) * s[r] + 0.5),
             trunc64(static_cast<double>(y) * s[r] + 0.5)};
      }
      m.Offsets[static_cast<std::size_t>(x * n + y)] = o;
    }
  }
  return m;
}

std::vector<Sample> Resolve(const Map* map, Point c, Point clipMin, Point clipMax) {
  if (map == nullptr || !map->Valid() || clipMin.X >= clipMax.X || clipMin.Y >= clipMax.Y) {
    return {};
  }
  const std::int64_t n = map->Size;
  std::map<Point, Point, RowMajor> table;
  constexpr int kSigns[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  for (std::int64_t x = n - 1; x >= 0; --x) {
    for (std::int64_t y = n - 1; y >= 0; --y) {
      const Point o = map->Offsets[static_cast<std::size_t>(x * n + y)];
      for (const auto& sg : kSigns) {
        const Point dst{c.X + sg[0] * x, c.Y + sg[1] * y};
        const Point src{c.X + sg[0] * o.X, c.Y + sg[1] * o.Y};
        if (!inside(dst, clipMin, clipMax) || !inside(src, clipMin, clipMax)) continue;
        // A copy reading a pixel already written reads what was written there.
        const auto it = table.find(src);
        table[dst] = it != table.end() ? it->second : src;
      }
    }
  }
  std::vector<Sample> out;
  out.reserve(table.size());
  for (const auto& [dst, src] : table) out.push_back(Sample{dst, src});
  return out;
}

Rect SourceBounds(const std::vector<Sample>& samples) {
  if (samples.empty()) return Rect{};
  Rect r{samples[0].Source, {samples[0].Source.X + 1, samples[0].Source.Y + 1}};
  for (const Sample& s : samples) {
    r.Min.X = std::min(r.Min.X, s.Source.X);
    r.Min.Y = std::min(r.Min.Y, s.Source.Y);
    r.Max.X = std::max(r.Max.X, s.Source.X + 1);
    r.Max.Y = std::max(r.Max.Y, s.Source.Y + 1);
  }
  return r;
}

}  // namespace vellmark::refraction
