// Redrawing captured text at window resolution: each glyph is resampled from its native pixels
// to its window rectangle with a Mitchell-Netravali cubic, coverage and premultiplied colour
// separately, so bitmap text stays smooth at any scale.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "image/image.h"
#include "render/text/capture.h"

namespace vellmark::textsmooth {

// One target sample of a one-dimensional resampling.
struct Tap {
  std::array<std::int64_t, 4> idx{};
  std::array<double, 4> w{};
};

// One window pixel of a glyph's redraw, relative to the glyph's target rectangle.
struct PlanDot {
  int col = 0;
  int row = 0;
  text::Color c;
  double alpha = 0;  // blend weight in (0, 1]
  friend bool operator==(const PlanDot&, const PlanDot&) = default;
};
using Plan = std::vector<PlanDot>;

struct PlanKey {
  const text::Glyph* g = nullptr;
  text::Color c;
  bool flat = false;
  text::Color tint;
  std::int64_t w = 0;
  std::int64_t h = 0;
  friend bool operator==(const PlanKey&, const PlanKey&) = default;
};

struct PlanKeyHash {
  std::size_t operator()(const PlanKey& k) const;
};

// Plans reused across frames; dropped whole when it grows past MaxPlans.
struct Cache {
  static constexpr std::size_t MaxPlans = 2048;
  std::optional<std::unordered_map<PlanKey, Plan, PlanKeyHash>> plans;

  // Draws the calls into dst in order and answers the union of the areas touched.
  image::Rect Composite(image::RGBA* dst, const std::vector<text::DrawCall>& calls, double scale,
                        double offsetX, double offsetY);
};

// Where a native rectangle lands in the window.
text::Rect64 TargetRect(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
                        double scale, double offsetX, double offsetY);
// Separable cubic resampling of a plane; none for sizes below 1 or too few values.
std::optional<std::vector<double>> Resize(const std::vector<double>& values, std::int64_t sw,
                                          std::int64_t sh, std::int64_t tw, std::int64_t th);
double Remap(double coverage);

namespace detail {
double kernel(double x);
std::vector<Tap> taps(std::int64_t n, std::int64_t m);
std::optional<Plan> resamplePlan(const text::Glyph& g, text::Color c, bool flat, std::int64_t w,
                                 std::int64_t h, text::Color tint);
std::optional<Plan> rasterPlan(std::int64_t w, std::int64_t h, const text::DrawCall& call);
void blendPixel(image::RGBA& dst, std::int64_t x, std::int64_t y, text::Color c, double alpha);
}  // namespace detail

}  // namespace vellmark::textsmooth
