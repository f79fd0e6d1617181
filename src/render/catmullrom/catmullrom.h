// Cubic convolution of the Mitchell-Netravali family (by default the Catmull-Rom spline) and a
// CPU resampler that enlarges an RGBA picture with it, as the final frame scaling does.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "image/image.h"

namespace vellmark::catmullrom {

struct Taps {
  std::array<std::int64_t, 4> Index{};
  std::array<double, 4> Weight{};
};

struct Kernel {
  double B = 0;
  double C = 0.5;

  // The kernel's value at distance x, 0 <= x <= 2.
  double At(double x) const;
  // Weights of the four samples nearest a point the fraction t past the second one.
  std::array<double, 4> Weights(double t) const;
  // The samples of a source of length n for a position in source pixels.
  catmullrom::Taps Taps(std::int64_t n, double position) const;
  // Draws the source enlarged by scale with its top-left at (offsetX, offsetY).
  void Resample(image::RGBA& dst, const image::RGBA& src, double scale, double offsetX,
                double offsetY) const;

  friend bool operator==(const Kernel&, const Kernel&) = default;
};

inline constexpr Kernel CatmullRom{0, 0.5};
inline constexpr Kernel MitchellNetravali{1.0 / 3.0, 1.0 / 3.0};

// The destination pixels [first, end) whose centres fall on a source span of n pixels.
std::pair<std::int64_t, std::int64_t> Covered(std::int64_t n, double scale, double offset);
double clamp01(double v);

}  // namespace vellmark::catmullrom
