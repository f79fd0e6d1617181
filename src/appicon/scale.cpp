#include <algorithm>
#include <cmath>

#include "appicon/appicon.h"
#include "exact/exact.h"

namespace vellmark::appicon {

namespace {

constexpr double kSupport = 2.0;

// Keys' cubic convolution kernel with a = -0.5, at a distance t >= 0.
double keys(double t) {
  constexpr double a = -0.5;
  if (t < 1) return ((a + 2) * t - (a + 3)) * t * t + 1;
  if (t < 2) return ((a * t - 5 * a) * t + 8 * a) * t - 4 * a;
  return 0;
}

struct Tap {
  int index;
  double weight;
};

// For each destination position, the source positions it reads and their weights (summing
// to one). Sample centres sit at half-pixel offsets; taps beyond the edge are dropped and the
// rest renormalised.
std::vector<std::vector<Tap>> taps(int src, int dst) {
  double scale = static_cast<double>(src) / dst;
  double half = kSupport, arg = 1.0;
  if (scale > 1) {
    half *= scale;
    arg = 1 / scale;
  }
  std::vector<std::vector<Tap>> out(static_cast<std::size_t>(dst));
  for (int i = 0; i < dst; ++i) {
    double center = (i + 0.5) * scale - 0.5;
    int lo = std::max(0, exact::truncateOr<int>(std::floor(center - half), 0));
    int hi = std::min(src - 1, exact::truncateOr<int>(std::ceil(center + half), src - 1));
    auto& list = out[static_cast<std::size_t>(i)];
    double total = 0;
    for (int j = lo; j <= hi; ++j) {
      double t = std::abs(center - j) * arg;
      if (t >= kSupport) continue;
      double w = keys(t);
      list.push_back({j, w});
      total += w;
    }
    if (total != 0) {
      for (Tap& tap : list) tap.weight /= total;
    }
  }
  return out;
}

std::uint8_t toByte(double v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 255) return 255;
  return exact::truncateOr<std::uint8_t>(v + 0.5, 255);
}

}  // namespace

image::NRGBA scaleCubic(const image::NRGBA& src, int width, int height) {
  image::NRGBA dst = image::NRGBA::make(width, height);
  if (src.empty() || dst.empty()) return dst;
  const auto sw = static_cast<std::size_t>(src.width);
  const auto dw = static_cast<std::size_t>(width);

  // Premultiplied source, then a horizontal and a vertical pass.
  std::vector<double> pre(sw * static_cast<std::size_t>(src.height) * 4);
  for (std::size_t p = 0; p < pre.size() / 4; ++p) {
    double a = src.pix[p * 4 + 3];
    for (std::size_t c = 0; c < 3; ++c) pre[p * 4 + c] = src.pix[p * 4 + c] * a / 255;
    pre[p * 4 + 3] = a;
  }
  auto across = taps(src.width, width);
  std::vector<double> mid(dw * static_cast<std::size_t>(src.height) * 4, 0.0);
  for (std::size_t y = 0; y < static_cast<std::size_t>(src.height); ++y) {
    for (std::size_t x = 0; x < dw; ++x) {
      double* out = &mid[(y * dw + x) * 4];
      for (const Tap& t : across[x]) {
        const double* in = &pre[(y * sw + static_cast<std::size_t>(t.index)) * 4];
        for (int c = 0; c < 4; ++c) out[c] += in[c] * t.weight;
      }
    }
  }
  auto down = taps(src.height, height);
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    for (std::size_t x = 0; x < dw; ++x) {
      double sum[4] = {0, 0, 0, 0};
      for (const Tap& t : down[y]) {
        const double* in = &mid[(static_cast<std::size_t>(t.index) * dw + x) * 4];
        for (int c = 0; c < 4; ++c) sum[c] += in[c] * t.weight;
      }
      std::uint8_t* px = &dst.pix[(y * dw + x) * 4];
      double a = std::clamp(sum[3], 0.0, 255.0);
      px[3] = toByte(a);
      if (px[3] == 0) continue;  // fully transparent: no colour
      for (int c = 0; c < 3; ++c) px[c] = toByte(std::clamp(sum[c], 0.0, a) * 255 / a);
    }
  }
  return dst;
}

}  // namespace vellmark::appicon
