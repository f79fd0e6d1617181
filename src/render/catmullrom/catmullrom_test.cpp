#include "render/catmullrom/catmullrom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vellmark::catmullrom {
namespace {

TEST(Kernel, WeightsAtZeroAndTheirSum) {
  const auto cr = CatmullRom.Weights(0);
  EXPECT_EQ(cr, (std::array<double, 4>{0, 1, 0, 0}));
  const auto mn = MitchellNetravali.Weights(0);
  EXPECT_NEAR(mn[0], 1.0 / 18, 1e-15);
  EXPECT_NEAR(mn[1], 16.0 / 18, 1e-15);
  EXPECT_NEAR(mn[2], 1.0 / 18, 1e-15);
  EXPECT_NEAR(mn[3], 0, 1e-15);
  // The closed form of the Catmull-Rom weights agrees with the kernel's own values, and both
  // kernels' weights sum to one at every fraction.
  for (double t = 0; t < 1; t += 0.125) {
    const auto w = CatmullRom.Weights(t);
    const Kernel general{0, 0.5000000001};
    const auto g = general.Weights(t);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(w[i], g[i], 1e-9) << t;
    EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1, 1e-15);
    const auto m = MitchellNetravali.Weights(t);
    EXPECT_NEAR(m[0] + m[1] + m[2] + m[3], 1, 1e-15);
  }
  // Catmull-Rom at t = 1/2: (-1/16, 9/16, 9/16, -1/16).
  EXPECT_EQ(CatmullRom.Weights(0.5), (std::array<double, 4>{-0.0625, 0.5625, 0.5625, -0.0625}));
}

TEST(Kernel, TapsClampAtTheEdges) {
  const Taps t = CatmullRom.Taps(4, 0.25);  // centre -0.25: samples -2..1
  EXPECT_EQ(t.Index, (std::array<std::int64_t, 4>{0, 0, 0, 1}));
  EXPECT_EQ(CatmullRom.Taps(4, 3.9).Index, (std::array<std::int64_t, 4>{2, 3, 3, 3}));
  EXPECT_EQ(CatmullRom.Taps(1, 1e300).Index, (std::array<std::int64_t, 4>{0, 0, 0, 0}));
}

TEST(Covered, Spans) {
  EXPECT_EQ(Covered(640, 2.25, 240), (std::pair<std::int64_t, std::int64_t>{240, 1680}));
  EXPECT_EQ(Covered(10, 1, 0), (std::pair<std::int64_t, std::int64_t>{0, 10}));
  EXPECT_EQ(Covered(10, 1.5, 0.7), (std::pair<std::int64_t, std::int64_t>{1, 16}));
}

// A premultiplied picture of varied colours: channels never exceed alpha.
image::RGBA varied(int w, int h, std::uint32_t seed) {
  image::RGBA p = image::RGBA::make(w, h);
  std::uint32_t s = seed;
  auto next = [&s] {
    s = s * 1664525u + 1013904223u;
    return s >> 24;
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const auto a = static_cast<std::uint8_t>((x / 7 + y / 5) % 3 == 0 ? 255 : next());
      p.set(
          x, y,
          {static_cast<std::uint8_t>(next() * a / 255), static_cast<std::uint8_t>(next() * a / 255),
           static_cast<std::uint8_t>(next() * a / 255), a});
    }
  }
  return p;
}

TEST(Resample, ScaleOneCopiesExactly) {
  const image::RGBA src = varied(13, 9, 7);
  image::RGBA dst = image::RGBA::make(13, 9);
  CatmullRom.Resample(dst, src, 1, 0, 0);
  EXPECT_EQ(dst, src);
}

TEST(Resample, PartialDestinationAndNothingToDraw) {
  const image::RGBA src = varied(8, 8, 3);
  image::RGBA small = image::RGBA::make(5, 5);
  CatmullRom.Resample(small, src, 2, 2, 2);
  // Only the overlap is written: row and column 0 and 1 lie before the picture's origin.
  EXPECT_EQ(small.at(1, 1), (image::RGBA8{}));
  EXPECT_NE(small.at(4, 4), (image::RGBA8{}));
  const image::RGBA before = small;
  CatmullRom.Resample(small, src, 0, 0, 0);
  CatmullRom.Resample(small, image::RGBA{}, 2, 0, 0);
  EXPECT_EQ(small, before);
}

// The slow way: every destination pixel from the kernel's piecewise form, source pixels read
// with clamped indices, no shared work between pixels.
image::RGBA slowCatmullRom(const image::RGBA& src, int dw, int dh, double s, double ox, double oy) {
  auto weights = [](double t) {
    // Catmull-Rom as four separate cubics in t (B = 0, C = 1/2).
    return std::array<double, 4>{(2 * t * t - t * t * t - t) / 2,
                                 (3 * t * t * t - 5 * t * t + 2) / 2,
                                 (t + 4 * t * t - 3 * t * t * t) / 2, (t * t * t - t * t) / 2};
  };
  image::RGBA out = image::RGBA::make(dw, dh);
  for (int y = 0; y < dh; ++y) {
    const double cy = (y + 0.5 - oy) / s - 0.5;
    if (y + 0.5 < oy || y + 0.5 >= src.height * s + oy) continue;
    const double fy = std::floor(cy);
    const auto wy = weights(cy - fy);
    for (int x = 0; x < dw; ++x) {
      if (x + 0.5 < ox || x + 0.5 >= src.width * s + ox) continue;
      const double cx = (x + 0.5 - ox) / s - 0.5;
      const double fx = std::floor(cx);
      const auto wx = weights(cx - fx);
      double sum[4] = {0, 0, 0, 0};
      for (int j = 0; j < 4; ++j) {
        const int sy = std::clamp(static_cast<int>(fy) + j - 1, 0, src.height - 1);
        double row[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) {
          const int sx = std::clamp(static_cast<int>(fx) + i - 1, 0, src.width - 1);
          const image::RGBA8 c = src.at(sx, sy);
          row[0] += wx[i] * c.r / 255.0;
          row[1] += wx[i] * c.g / 255.0;
          row[2] += wx[i] * c.b / 255.0;
          row[3] += wx[i] * c.a / 255.0;
        }
        for (int ch = 0; ch < 4; ++ch) sum[ch] += wy[j] * row[ch];
      }
      const double a = std::clamp(sum[3], 0.0, 1.0);
      auto byte = [](double v) { return static_cast<std::uint8_t>(std::round(v * 255)); };
      out.set(x, y,
              {byte(std::min(std::clamp(sum[0], 0.0, 1.0), a)),
               byte(std::min(std::clamp(sum[1], 0.0, 1.0), a)),
               byte(std::min(std::clamp(sum[2], 0.0, 1.0), a)), byte(a)});
    }
  }
  return out;
}

TEST(Resample, FinalScaleMatchesTheSlowWay) {
  // 640 x 480 fitted into 1920 x 1080: scale 2.25, origin (240, 0).
  const image::RGBA src = varied(640, 480, 11);
  image::RGBA dst = image::RGBA::make(1920, 1080);
  CatmullRom.Resample(dst, src, 2.25, 240, 0);
  const image::RGBA want = slowCatmullRom(src, 1920, 1080, 2.25, 240, 0);
  ASSERT_EQ(dst.width, want.width);
  long differing = 0;
  for (int y = 0; y < 1080; ++y)
    for (int x = 0; x < 1920; ++x) differing += dst.at(x, y) != want.at(x, y);
  EXPECT_EQ(differing, 0);
  // The strips beside the picture stay untouched.
  EXPECT_EQ(dst.at(239, 500), (image::RGBA8{}));
  EXPECT_EQ(dst.at(1680, 500), (image::RGBA8{}));
  EXPECT_NE(dst.at(240, 500).a, 0);
}

}  // namespace
}  // namespace vellmark::catmullrom
