#include "render/frame/frame.h"

#include <algorithm>
#include <limits>

namespace vellmark::frame {

namespace {

using Wide = __int128;

Wide floorDiv(Wide a, Wide b) {
  Wide q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

Wide ceilDiv(Wide a, Wide b) {
  Wide q = a / b;
  if ((a % b != 0) && ((a < 0) == (b < 0))) ++q;
  return q;
}

std::int64_t saturate(Wide v) {
  constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int64_t>::max();
  if (v < lo) return lo;
  if (v > hi) return hi;
  return static_cast<std::int64_t>(v);
}

// Frame coordinate under window coordinate w on one axis, with the centring made exact by
// doubling both sides.
std::int64_t toFrame(std::int64_t w, std::int64_t frame, std::int64_t win, std::int64_t num,
                     std::int64_t den) {
  const Wide n = 2 * Wide{den} * w + Wide{frame} * num - Wide{win} * den;
  return saturate(floorDiv(n, 2 * Wide{num}));
}

// First window coordinate inside frame pixel f on one axis, or false when none starts in it.
std::pair<std::int64_t, bool> toWindow(std::int64_t f, std::int64_t frame, std::int64_t win,
                                       std::int64_t num, std::int64_t den) {
  const Wide d = Wide{win} * den - Wide{frame} * num;
  const Wide w = ceilDiv(d + 2 * Wide{num} * f, 2 * Wide{den});
  if (!(2 * Wide{den} * w < d + 2 * Wide{num} * (Wide{f} + 1))) return {0, false};
  return {saturate(w), true};
}

}  // namespace

bool Placement::Valid() const {
  auto fits = [](std::int64_t v) { return v >= 0 && v <= MaxPlacementSize; };
  return num > 0 && den > 0 && fits(num) && fits(den) && fits(frameW) && fits(frameH) &&
         fits(winW) && fits(winH);
}

Point Placement::FrameSize() const {
  return Valid() ? Point{frameW, frameH} : Point{};
}

Point Placement::WindowSize() const {
  return Valid() ? Point{winW, winH} : Point{};
}

double Placement::Scale() const {
  return Valid() ? static_cast<double>(num) / static_cast<double>(den) : 0;
}

std::pair<double, double> Placement::Origin() const {
  if (!Valid()) return {0, 0};
  const Wide dx = Wide{winW} * den - Wide{frameW} * num;
  const Wide dy = Wide{winH} * den - Wide{frameH} * num;
  const double d2 = 2 * static_cast<double>(den);
  return {static_cast<double>(dx) / d2, static_cast<double>(dy) / d2};
}

std::pair<Point, bool> Placement::WindowToFrameExtended(std::int64_t x, std::int64_t y) const {
  if (!Valid()) return {Point{}, false};
  return {Point{toFrame(x, frameW, winW, num, den), toFrame(y, frameH, winH, num, den)}, true};
}

std::pair<Point, bool> Placement::WindowToFrame(std::int64_t x, std::int64_t y) const {
  const auto [p, ok] = WindowToFrameExtended(x, y);
  if (!ok || p.X < 0 || p.Y < 0 || p.X >= frameW || p.Y >= frameH) return {Point{}, false};
  return {p, true};
}

std::pair<Point, bool> Placement::FrameToWindow(Point p) const {
  if (!Valid() || p.X < 0 || p.Y < 0 || p.X >= frameW || p.Y >= frameH) return {Point{}, false};
  const auto [wx, okx] = toWindow(p.X, frameW, winW, num, den);
  if (!okx) return {Point{}, false};
  const auto [wy, oky] = toWindow(p.Y, frameH, winH, num, den);
  if (!oky) return {Point{}, false};
  return {Point{wx, wy}, true};
}

Placement Fit(std::int64_t frameW, std::int64_t frameH, std::int64_t winW, std::int64_t winH) {
  if (frameW <= 0 || frameH <= 0 || winW <= 0 || winH <= 0) return Placement{};
  if (frameW > MaxPlacementSize || frameH > MaxPlacementSize || winW > MaxPlacementSize ||
      winH > MaxPlacementSize) {
    return Placement{};
  }
  Placement p{frameW, frameH, winW, winH, 0, 0};
  if (Wide{winH} * frameW < Wide{winW} * frameH) {
    p.num = winH;
    p.den = frameH;
  } else {
    p.num = winW;
    p.den = frameW;
  }
  return p;
}

Placement FitDown(std::int64_t frameW, std::int64_t frameH, std::int64_t winW, std::int64_t winH) {
  Placement p = Fit(frameW, frameH, winW, winH);
  if (p.Valid() && p.num > p.den) p.num = p.den;
  return p;
}

std::int64_t ExpandedWidth(std::int64_t m, std::int64_t h, std::int64_t winW, std::int64_t winH) {
  if (m < 1 || h < 1) return 0;
  if (winW <= 0 || winH <= 0) return m;
  const Wide w = ceilDiv(Wide{h} * winW, Wide{winH});
  const std::int64_t capped = static_cast<std::int64_t>(std::min<Wide>(w, MaxExpandedWidth));
  return std::max(capped, m);
}

}  // namespace vellmark::frame
