#include "render/textsmooth/smooth.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "exact/exact.h"

namespace vellmark::textsmooth {

namespace {

// A glyph's window rectangle larger than this is not redrawn: no real scale comes near it, and
// the plan's planes are allocated at that size.
constexpr std::int64_t kMaxTargetArea = std::int64_t{1} << 22;

std::int64_t roundToInt(double v) {
  constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int64_t>::max();
  if (std::isnan(v)) return 0;
  return exact::truncateOr<std::int64_t>(std::round(v), v < 0 ? lo : hi);
}

using Planes = std::array<std::vector<double>, 3>;

std::vector<double> coverage(const text::Glyph& g, bool flat) {
  std::vector<double> out(static_cast<std::size_t>(g.Width) * static_cast<std::size_t>(g.Height));
  const std::size_t n = std::min(out.size(), g.Pixels.size());
  for (std::size_t i = 0; i < n; ++i) {
    const text::Pixel& p = g.Pixels[i];
    if (!p.Painted) continue;
    out[i] = g.CoverageLevels && !flat ? (std::min<int>(p.Level, 15) + 1) / 16.0 : 1.0;
  }
  return out;
}

Planes shadeFields(const text::Glyph& g, text::Color c, bool flat, text::Color tint) {
  const std::size_t size = static_cast<std::size_t>(g.Width) * static_cast<std::size_t>(g.Height);
  Planes planes{std::vector<double>(size), std::vector<double>(size), std::vector<double>(size)};
  text::DrawCall shade;
  shade.Color = c;
  shade.Flat = flat;
  shade.Tint = tint;
  const text::Color tinted = text::Tinted(tint, c);
  const std::size_t n = std::min(size, g.Pixels.size());
  for (std::size_t i = 0; i < n; ++i) {
    const text::Pixel& p = g.Pixels[i];
    if (!p.Painted) continue;
    if (g.CoverageLevels && !flat) {
      const double k = (std::min<int>(p.Level, 15) + 1) / 16.0;
      planes[0][i] = tinted.r * k;
      planes[1][i] = tinted.g * k;
      planes[2][i] = tinted.b * k;
    } else {
      const text::Color s = shade.ShownColor(p.Level);
      planes[0][i] = s.r * 1.0;
      planes[1][i] = s.g * 1.0;
      planes[2][i] = s.b * 1.0;
    }
  }
  return planes;
}

std::optional<Plan> resampleFields(const text::Glyph& g, text::Color c, std::int64_t w,
                                   std::int64_t h, const std::vector<double>& cov,
                                   const Planes& planes) {
  std::array<std::vector<double>, 3> sized;
  for (std::size_t k = 0; k < 3; ++k) {
    auto r = Resize(planes[k], g.Width, g.Height, w, h);
    if (!r) return std::nullopt;
    sized[k] = std::move(*r);
  }
  Plan plan;
  const double k = c.a / 255.0;
  if (k <= 0) return plan;
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * w + x);
      const double cv = cov[i];
      const double a = Remap(cv);
      if (a <= 0 || cv <= 0) continue;
      auto channel = [&](std::size_t ch) {
        const double v = std::clamp(sized[ch][i] / cv, 0.0, 255.0);
        return static_cast<std::uint8_t>(roundToInt(v));
      };
      plan.push_back(PlanDot{static_cast<int>(x), static_cast<int>(y),
                             text::Color{channel(0), channel(1), channel(2), c.a}, a * k});
    }
  }
  return plan;
}

text::Rect64 intersect(const text::Rect64& a, const text::Rect64& b) {
  return text::Rect64{{std::max(a.Min.X, b.Min.X), std::max(a.Min.Y, b.Min.Y)},
                      {std::min(a.Max.X, b.Max.X), std::min(a.Max.Y, b.Max.Y)}};
}

}  // namespace

std::size_t PlanKeyHash::operator()(const PlanKey& k) const {
  auto colour = [](text::Color c) {
    return static_cast<std::uint64_t>(c.r) | (static_cast<std::uint64_t>(c.g) << 8) |
           (static_cast<std::uint64_t>(c.b) << 16) | (static_cast<std::uint64_t>(c.a) << 24);
  };
  std::uint64_t h = std::hash<const void*>{}(k.g);
  for (const std::uint64_t v :
       {colour(k.c) | (colour(k.tint) << 32), static_cast<std::uint64_t>(k.flat),
        static_cast<std::uint64_t>(k.w), static_cast<std::uint64_t>(k.h)}) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  }
  return static_cast<std::size_t>(h);
}

namespace detail {

double kernel(double x) {
  const double a = std::fabs(x);
  if (a < 1) return (7 * a * a * a - 12 * a * a + 16.0 / 3) / 6;
  if (a < 2) return (-(7.0 / 3) * a * a * a + 12 * a * a - 20 * a + 32.0 / 3) / 6;
  return 0;
}

std::vector<Tap> taps(std::int64_t n, std::int64_t m) {
  std::vector<Tap> out(static_cast<std::size_t>(std::max<std::int64_t>(m, 0)));
  if (n <= 0) return out;
  const double ratio = static_cast<double>(n) / static_cast<double>(m);
  for (std::int64_t i = 0; i < m; ++i) {
    Tap& t = out[static_cast<std::size_t>(i)];
    const double centre = (static_cast<double>(i) + 0.5) * ratio - 0.5;
    const double f = std::floor(centre);
    const std::int64_t fi = roundToInt(f);
    double sum = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const std::int64_t src = fi + static_cast<std::int64_t>(j) - 1;
      t.w[j] = kernel(centre - static_cast<double>(src));
      t.idx[j] = std::clamp<std::int64_t>(src, 0, n - 1);
      sum += t.w[j];
    }
    if (sum != 0) {
      for (double& w : t.w) w /= sum;
    }
  }
  return out;
}

std::optional<Plan> resamplePlan(const text::Glyph& g, text::Color c, bool flat, std::int64_t w,
                                 std::int64_t h, text::Color tint) {
  auto cov = Resize(coverage(g, flat), g.Width, g.Height, w, h);
  if (!cov) return std::nullopt;
  return resampleFields(g, c, w, h, *cov, shadeFields(g, c, flat, tint));
}

std::optional<Plan> rasterPlan(std::int64_t w, std::int64_t h, const text::DrawCall& call) {
  const text::Glyph& g = *call.Glyph;
  Planes planes = shadeFields(g, call.Color, true, call.Tint);
  const std::size_t size = planes[0].size();
  const std::size_t n = std::min({size, g.Pixels.size(), call.RasterColors.size()});
  for (std::size_t i = 0; i < n; ++i) {
    const text::Pixel& p = g.Pixels[i];
    if (!p.Painted) continue;
    const text::Color nc = call.NativeColor(p.Level, static_cast<std::int64_t>(i));
    planes[0][i] = nc.r;
    planes[1][i] = nc.g;
    planes[2][i] = nc.b;
  }
  auto cov = Resize(coverage(g, true), g.Width, g.Height, w, h);
  if (!cov) return std::nullopt;
  return resampleFields(g, text::Color{0, 0, 0, 255}, w, h, *cov, planes);
}

void blendPixel(image::RGBA& dst, std::int64_t x, std::int64_t y, text::Color c, double alpha) {
  if (x < 0 || y < 0 || x >= dst.width || y >= dst.height) return;
  const int ix = static_cast<int>(x);
  const int iy = static_cast<int>(y);
  if (alpha >= 1) {
    dst.set(ix, iy, text::Color{c.r, c.g, c.b, 255});
    return;
  }
  const text::Color old = dst.at(ix, iy);
  auto mix = [alpha](std::uint8_t o, std::uint8_t n) {
    return static_cast<std::uint8_t>(exact::truncateOr<int>(o * (1 - alpha) + n * alpha, 0));
  };
  dst.set(ix, iy, text::Color{mix(old.r, c.r), mix(old.g, c.g), mix(old.b, c.b), mix(old.a, 255)});
}

}  // namespace detail

double Remap(double coverage) {
  return std::clamp(coverage, 0.0, 1.0);
}

std::optional<std::vector<double>> Resize(const std::vector<double>& values, std::int64_t sw,
                                          std::int64_t sh, std::int64_t tw, std::int64_t th) {
  if (sw < 1 || sh < 1 || tw < 1 || th < 1) return std::nullopt;
  if (sw > kMaxTargetArea || sh > kMaxTargetArea || tw > kMaxTargetArea || th > kMaxTargetArea ||
      sw * sh > kMaxTargetArea || tw * th > kMaxTargetArea || sh * tw > kMaxTargetArea) {
    return std::nullopt;
  }
  if (static_cast<std::int64_t>(values.size()) < sw * sh) return std::nullopt;
  const std::vector<Tap> tx = detail::taps(sw, tw);
  const std::vector<Tap> ty = detail::taps(sh, th);
  std::vector<double> temp(static_cast<std::size_t>(sh * tw));
  for (std::int64_t r = 0; r < sh; ++r) {
    for (std::int64_t x = 0; x < tw; ++x) {
      const Tap& t = tx[static_cast<std::size_t>(x)];
      double sum = 0;
      for (std::size_t j = 0; j < 4; ++j)
        sum += t.w[j] * values[static_cast<std::size_t>(r * sw + t.idx[j])];
      temp[static_cast<std::size_t>(r * tw + x)] = sum;
    }
  }
  std::vector<double> out(static_cast<std::size_t>(tw * th));
  for (std::int64_t x = 0; x < tw; ++x) {
    for (std::int64_t y = 0; y < th; ++y) {
      const Tap& t = ty[static_cast<std::size_t>(y)];
      double sum = 0;
      for (std::size_t j = 0; j < 4; ++j)
        sum += t.w[j] * temp[static_cast<std::size_t>(t.idx[j] * tw + x)];
      out[static_cast<std::size_t>(y * tw + x)] = sum;
    }
  }
  return out;
}

text::Rect64 TargetRect(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
                        double scale, double offsetX, double offsetY) {
  const std::int64_t ax = roundToInt(static_cast<double>(x) * scale + offsetX);
  const std::int64_t ay = roundToInt(static_cast<double>(y) * scale + offsetY);
  const std::int64_t bx = roundToInt(static_cast<double>(x + w) * scale + offsetX);
  const std::int64_t by = roundToInt(static_cast<double>(y + h) * scale + offsetY);
  return text::Rect64{{std::min(ax, bx), std::min(ay, by)}, {std::max(ax, bx), std::max(ay, by)}};
}

image::Rect Cache::Composite(image::RGBA* dst, const std::vector<text::DrawCall>& calls,
                             double scale, double offsetX, double offsetY) {
  if (!plans || plans->size() > MaxPlans) plans.emplace();
  image::Rect touched;
  if (dst == nullptr) return touched;
  const text::Rect64 bounds{{0, 0}, {dst->width, dst->height}};
  for (const text::DrawCall& call : calls) {
    const text::Glyph* g = call.Glyph;
    if (g == nullptr || g->Width <= 0 || g->Height <= 0) continue;
    const std::int64_t t = call.Times();
    const text::Rect64 target =
        TargetRect(call.X, call.Y, g->Width * t, g->Height * t, scale, offsetX, offsetY);
    const std::int64_t w = target.Max.X - target.Min.X;
    const std::int64_t h = target.Max.Y - target.Min.Y;
    if (w <= 0 || h <= 0 || w > kMaxTargetArea || h > kMaxTargetArea || w * h > kMaxTargetArea) {
      continue;
    }
    text::Rect64 limit = target;
    if (!call.Clip.Empty()) {
      const text::Rect64 clip =
          TargetRect(call.Clip.Min.X, call.Clip.Min.Y, call.Clip.Max.X - call.Clip.Min.X,
                     call.Clip.Max.Y - call.Clip.Min.Y, scale, offsetX, offsetY);
      limit = intersect(clip, target);
    }
    const Plan* plan = nullptr;
    std::optional<Plan> fresh;
    if (!call.RasterColors.empty()) {
      fresh = detail::rasterPlan(w, h, call);
      if (!fresh) continue;
      plan = &*fresh;
    } else {
      const PlanKey key{g, call.Color, call.Flat, call.Tint, w, h};
      auto it = plans->find(key);
      if (it == plans->end()) {
        auto made = detail::resamplePlan(*g, call.Color, call.Flat, w, h, call.Tint);
        if (!made) continue;
        it = plans->emplace(key, std::move(*made)).first;
      }
      plan = &it->second;
    }
    // A mask shorter than the glyph box cannot say which cells it meant: it counts as none.
    const std::size_t cells =
        static_cast<std::size_t>(g->Width) * static_cast<std::size_t>(g->Height);
    const bool masked = !call.Mask.empty() && call.Mask.size() >= cells;
    for (const PlanDot& d : *plan) {
      const std::int64_t px = target.Min.X + d.col;
      const std::int64_t py = target.Min.Y + d.row;
      if (!limit.Contains(px, py)) continue;
      if (masked) {
        const std::int64_t col = std::min<std::int64_t>(
            roundToInt(std::floor(g->Width * (d.col + 0.5) / static_cast<double>(w))),
            g->Width - 1);
        const std::int64_t row = std::min<std::int64_t>(
            roundToInt(std::floor(g->Height * (d.row + 0.5) / static_cast<double>(h))),
            g->Height - 1);
        if (!call.Mask[static_cast<std::size_t>(row * g->Width + col)]) continue;
      }
      detail::blendPixel(*dst, px, py, d.c, d.alpha);
    }
    if (!plan->empty()) {
      const text::Rect64 area = intersect(limit, bounds);
      if (!area.Empty()) {
        const image::Rect r{static_cast<int>(area.Min.X), static_cast<int>(area.Min.Y),
                            static_cast<int>(area.Max.X), static_cast<int>(area.Max.Y)};
        if (touched.empty()) {
          touched = r;
        } else {
          touched = {std::min(touched.x0, r.x0), std::min(touched.y0, r.y0),
                     std::max(touched.x1, r.x1), std::max(touched.y1, r.y1)};
        }
      }
    }
  }
  return touched;
}

}  // namespace vellmark::textsmooth
