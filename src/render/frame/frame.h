// Placing a native frame in a window: an exact rational scale that keeps the aspect, centred,
// with exact integer mapping of pointer positions into the frame and of frame pixels back out.
#pragma once

#include <cstdint>
#include <utility>

namespace vellmark::frame {

struct Point {
  std::int64_t X = 0;
  std::int64_t Y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// The widest native frame ExpandedWidth answers: wider ones would only come from windows of
// absurd aspect, and every later product of the width must stay far inside 64 bits.
inline constexpr std::int64_t MaxExpandedWidth = 16384;

// The largest size a placement works with: every product of the exact mappings then stays far
// inside 128 bits whatever coordinate is asked.
inline constexpr std::int64_t MaxPlacementSize = std::int64_t{1} << 40;

// Scale num / den window pixels per frame pixel; the zero placement is invalid.
struct Placement {
  std::int64_t frameW = 0;
  std::int64_t frameH = 0;
  std::int64_t winW = 0;
  std::int64_t winH = 0;
  std::int64_t num = 0;
  std::int64_t den = 0;

  // Also false for sizes beyond MaxPlacementSize, which Fit never produces.
  bool Valid() const;
  Point FrameSize() const;
  Point WindowSize() const;
  double Scale() const;
  // The window position of the frame's top-left corner.
  std::pair<double, double> Origin() const;
  // The frame pixel under a window pixel, also outside the frame; false only when invalid.
  std::pair<Point, bool> WindowToFrameExtended(std::int64_t x, std::int64_t y) const;
  // As above, but false with (0, 0) outside the frame.
  std::pair<Point, bool> WindowToFrame(std::int64_t x, std::int64_t y) const;
  // The first window pixel inside a frame pixel; false when invalid, outside the frame, or when
  // no window pixel starts inside it (scales below 1).
  std::pair<Point, bool> FrameToWindow(Point p) const;

  friend bool operator==(const Placement&, const Placement&) = default;
};

// The largest scale at which the whole frame fits; the zero placement unless all sizes are > 0
// and at most MaxPlacementSize.
Placement Fit(std::int64_t frameW, std::int64_t frameH, std::int64_t winW, std::int64_t winH);
// Fit, never enlarging.
Placement FitDown(std::int64_t frameW, std::int64_t frameH, std::int64_t winW, std::int64_t winH);
// The width a frame of height h needs to match the window's aspect, at least m (and at most
// MaxExpandedWidth unless m is larger).
std::int64_t ExpandedWidth(std::int64_t m, std::int64_t h, std::int64_t winW, std::int64_t winH);

}  // namespace vellmark::frame
