// Geometric overlays over the map in world pixels: plus markers, unit squares, selection rims,
// cell squares, and the health and mana bars in the colours of a 5-6-5 display.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "image/image.h"
#include "render/terrain/art.h"

namespace vellmark::terrain {

// Half-open [X0, X1) x [Y0, Y1) in world pixels.
struct WorldRect {
  std::int64_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  bool Empty() const { return X0 >= X1 || Y0 >= Y1; }
  friend bool operator==(const WorldRect&, const WorldRect&) = default;
};

enum StatusBarKind : std::int64_t { HealthBar = 0, ManaBar = 1 };

struct StatusBarRun {
  WorldRect Rect;
  image::RGBA8 Color;
  bool HalfAdd = false;
  friend bool operator==(const StatusBarRun&, const StatusBarRun&) = default;
};

std::vector<WorldRect> ObjectMarkerRects(std::int64_t column, std::int64_t row, std::int64_t width,
                                         std::int64_t height, std::int64_t e);
std::vector<WorldRect> UnitMarkerRects(std::int64_t column, std::int64_t row, std::int64_t width,
                                       std::int64_t height, std::int64_t e);
std::vector<WorldRect> StaticMarkerRects(std::int64_t column, std::int64_t row, std::int64_t width,
                                         std::int64_t height, std::int64_t e);
std::vector<WorldRect> EntityMarkerRects(std::int64_t column, std::int64_t row, std::int64_t width,
                                         std::int64_t height, std::int64_t e);
std::vector<WorldRect> SelectionMarkerRects(std::int64_t column, std::int64_t row,
                                            std::int64_t width, std::int64_t height,
                                            std::int64_t e);
std::pair<WorldRect, bool> CellFootprint(std::int64_t column, std::int64_t row, std::int64_t width,
                                         std::int64_t height, std::int64_t e);
std::pair<WorldRect, bool> StatusBarRect(std::int64_t kind, std::int64_t column, std::int64_t row,
                                         std::int64_t width, std::int64_t height,
                                         const UnitClass* c);
std::vector<StatusBarRun> AppendStatusBarRuns(std::vector<StatusBarRun> runs, std::int64_t kind,
                                              const WorldRect& bar, std::int64_t value,
                                              std::int64_t maximum, bool faded);
image::RGBA8 StatusBarBlend(image::RGBA8 bar, image::RGBA8 picture);
// A colour quantised to 5-6-5 and expanded back, alpha 255.
image::RGBA8 RoundTrip565(image::RGBA8 c);

}  // namespace vellmark::terrain
