#include "render/catmullrom/catmullrom.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "exact/exact.h"

namespace vellmark::catmullrom {

namespace {

std::int64_t toInt(double v) {
  constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int64_t>::max();
  if (std::isnan(v)) return 0;
  return exact::truncateOr<std::int64_t>(v, v < 0 ? lo : hi);
}

std::uint8_t toByte(double v) {
  return static_cast<std::uint8_t>(toInt(std::round(v * 255)));
}

}  // namespace

double Kernel::At(double x) const {
  if (x < 1) {
    return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
  }
  return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x +
          (8 * B + 24 * C)) /
         6;
}

std::array<double, 4> Kernel::Weights(double t) const {
  if (*this == CatmullRom) {
    const double t2 = t * t;
    const double t3 = t2 * t;
    return {(2 * t2 - t3 - t) / 2, (3 * t3 - 5 * t2 + 2) / 2, (t + 4 * t2 - 3 * t3) / 2,
            (t3 - t2) / 2};
  }
  return {At(t + 1), At(t), At(1 - t), At(2 - t)};
}

Taps Kernel::Taps(std::int64_t n, double position) const {
  const double centre = position - 0.5;
  const double f = std::floor(centre);
  catmullrom::Taps taps;
  taps.Weight = Weights(centre - f);
  const std::int64_t fi = toInt(f);
  const __int128 last = std::max<std::int64_t>(n - 1, 0);
  for (std::int64_t j = 0; j < 4; ++j) {
    const __int128 i = static_cast<__int128>(fi) + j - 1;
    taps.Index[static_cast<std::size_t>(j)] =
        static_cast<std::int64_t>(std::clamp<__int128>(i, 0, last));
  }
  return taps;
}

std::pair<std::int64_t, std::int64_t> Covered(std::int64_t n, double scale, double offset) {
  return {toInt(std::ceil(offset - 0.5)),
          toInt(std::ceil(static_cast<double>(n) * scale + offset - 0.5))};
}

double clamp01(double v) {
  return v < 0 ? 0 : v > 1 ? 1 : v;
}

void Kernel::Resample(image::RGBA& dst, const image::RGBA& src, double s, double ox,
                      double oy) const {
  if (src.width < 1 || src.height < 1 || !(s > 0)) return;
  auto [y0, y1] = Covered(src.height, s, oy);
  auto [x0, x1] = Covered(src.width, s, ox);
  y0 = std::max<std::int64_t>(y0, 0);
  x0 = std::max<std::int64_t>(x0, 0);
  y1 = std::min<std::int64_t>(y1, dst.height);
  x1 = std::min<std::int64_t>(x1, dst.width);
  if (y0 >= y1 || x0 >= x1) return;

  // Column taps are the same on every row, and a source row's horizontal sums the same for
  // every destination row that reads it: both are computed once. The sums are the ones the
  // per-pixel rule takes, in the same order, so the picture is bit for bit the same. The four
  // rows a destination row reads are consecutive, so four slots (by row mod 4) hold them.
  const std::size_t cols = static_cast<std::size_t>(x1 - x0);
  std::vector<catmullrom::Taps> col_taps(cols);
  for (std::size_t k = 0; k < cols; ++k) {
    const double x = static_cast<double>(x0 + static_cast<std::int64_t>(k));
    col_taps[k] = Taps(src.width, (x + 0.5 - ox) / s);
  }
  std::vector<double> slots(4 * cols * 4);
  std::array<std::int64_t, 4> held = {-1, -1, -1, -1};
  auto horizontal = [&](std::int64_t sy) -> const double* {
    const std::size_t slot = static_cast<std::size_t>(sy % 4);
    double* out = slots.data() + slot * cols * 4;
    if (held[slot] == sy) return out;
    held[slot] = sy;
    const std::uint8_t* line = src.pix.data() + src.offset(0, static_cast<int>(sy));
    for (std::size_t k = 0; k < cols; ++k) {
      const catmullrom::Taps& t = col_taps[k];
      for (std::size_t ch = 0; ch < 4; ++ch) {
        double sum = 0;
        for (std::size_t j = 0; j < 4; ++j) {
          sum += t.Weight[j] * line[static_cast<std::size_t>(t.Index[j]) * 4 + ch] / 255.0;
        }
        out[k * 4 + ch] = sum;
      }
    }
    return out;
  };

  for (std::int64_t y = y0; y < y1; ++y) {
    const catmullrom::Taps rt = Taps(src.height, (static_cast<double>(y) + 0.5 - oy) / s);
    std::array<const double*, 4> h_rows;
    for (std::size_t j = 0; j < 4; ++j) h_rows[j] = horizontal(rt.Index[j]);
    std::uint8_t* out = dst.pix.data() + dst.offset(static_cast<int>(x0), static_cast<int>(y));
    for (std::size_t k = 0; k < cols; ++k) {
      double sum[4] = {0, 0, 0, 0};
      for (std::size_t j = 0; j < 4; ++j) {
        const double* h = h_rows[j] + k * 4;
        for (std::size_t ch = 0; ch < 4; ++ch) sum[ch] += rt.Weight[j] * h[ch];
      }
      const double a = clamp01(sum[3]);
      out[k * 4 + 0] = toByte(std::min(clamp01(sum[0]), a));
      out[k * 4 + 1] = toByte(std::min(clamp01(sum[1]), a));
      out[k * 4 + 2] = toByte(std::min(clamp01(sum[2]), a));
      out[k * 4 + 3] = toByte(a);
    }
  }
}

}  // namespace vellmark::catmullrom
