// The view onto a map of 32-pixel cells: position, zoom, the world area it may show, and the
// conversions between screen pixels, world pixels and cells. Every change ends with Clamp.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

namespace vellmark::camera {

inline constexpr double CellSize = 32;
inline constexpr double ZoomFloor = 0.125;
inline constexpr double ZoomCeiling = 8;

struct TileRange {
  std::int64_t Col0 = 0, Row0 = 0, Col1 = 0, Row1 = 0;
  bool Empty() const { return Col0 >= Col1 || Row0 >= Row1; }
  friend bool operator==(const TileRange&, const TileRange&) = default;
};

struct Point {
  double X = 0;
  double Y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Cell {
  std::int64_t Col = 0;
  std::int64_t Row = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Adaptive vertical bounds for the visible horizontal range (x0, x1).
using VerticalClamp = std::function<std::pair<double, double>(double x0, double x1)>;

class Camera {
 public:
  std::int64_t Cols = 0;
  std::int64_t Rows = 0;
  std::int64_t ViewW = 0;
  std::int64_t ViewH = 0;
  double X = 0;
  double Y = 0;
  double Zoom = 1;

  double WorldW() const;
  double WorldH() const { return worldH_; }
  void SetWorldHeight(double h);

  double DrawnZoom() const { return zoom(); }
  std::int64_t ZoomPercent() const;
  void SetMinimumZoom(double z);
  void SetZoom(double z);
  void ZoomAbout(double sx, double sy, double factor);
  void ZoomStepAbout(double sx, double sy, double fine, double coarse, double threshold,
                     int direction);

  void SetClampBounds(double minX, double minY, double maxX, double maxY);
  void SetCellClampBounds(double minX, double minY, double maxX, double maxY);
  void SetAdaptiveClampBounds(double minX, double minY, double maxX, double maxY,
                              VerticalClamp vertical);
  void ClearClampBounds();
  void Clamp();

  void Pan(double dx, double dy);
  void CenterOn(double wx, double wy);

  Point ScreenToWorld(double sx, double sy) const;
  Point WorldToScreen(double wx, double wy) const;
  std::pair<Cell, bool> ScreenToCell(double sx, double sy) const;
  std::pair<TileRange, bool> ScreenToCellRange(double sx0, double sy0, double sx1,
                                               double sy1) const;
  TileRange VisibleTiles() const;
  // Columns and rows the view covers.
  std::pair<std::int64_t, std::int64_t> TileSpan() const;

 private:
  friend Camera New(std::int64_t cols, std::int64_t rows, std::int64_t viewW, std::int64_t viewH);
  double zoom() const;
  double zoomFloor() const;
  void zoomAbout(double sx, double sy, double target);

  double minimumZoom_ = 0;
  double worldH_ = 0;
  std::array<double, 4> clampRect_{};
  bool clampSet_ = false;
  bool cellClamp_ = false;
  VerticalClamp verticalClamp_;
};

Camera New(std::int64_t cols, std::int64_t rows, std::int64_t viewW, std::int64_t viewH);

}  // namespace vellmark::camera
