#include "render/camera/camera.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "exact/exact.h"

namespace vellmark::camera {

namespace {

constexpr double kTolerance = 1e-9;
constexpr double kInvCell = 0.03125;

// A floor or ceiling saturated to the 32-bit range; not-a-number gives 0.
std::int64_t saturate32(double v) {
  if (std::isnan(v)) return 0;
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  return exact::truncateOr<std::int64_t>(v, 0);
}

std::int64_t floorCell(double world) {
  return saturate32(std::floor(world * kInvCell));
}

std::int64_t ceilDiv(double v) {
  if (std::isnan(v)) return 0;
  return saturate32(std::ceil(v * kInvCell));
}

std::int64_t clampInt(std::int64_t v, std::int64_t hi) {
  return std::clamp<std::int64_t>(v, 0, std::max<std::int64_t>(hi, 0));
}

double clampAxisBounds(double v, double lo, double hi, double span) {
  if (std::isnan(v)) v = lo;
  if (span >= hi - lo) return (lo + hi - span) / 2;
  return std::min(std::max(v, lo), hi - span);
}

bool finite4(double a, double b, double c, double d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

}  // namespace

Camera New(std::int64_t cols, std::int64_t rows, std::int64_t viewW, std::int64_t viewH) {
  Camera c;
  c.Cols = cols;
  c.Rows = rows;
  c.ViewW = viewW;
  c.ViewH = viewH;
  c.worldH_ = static_cast<double>(rows) * CellSize;
  c.Clamp();
  return c;
}

double Camera::WorldW() const {
  return static_cast<double>(Cols) * CellSize;
}

void Camera::SetWorldHeight(double h) {
  worldH_ = std::isfinite(h) && h >= 0 ? h : 0;
  Clamp();
}

double Camera::zoomFloor() const {
  return minimumZoom_ > 0 ? minimumZoom_ : ZoomFloor;
}

double Camera::zoom() const {
  const double z = Zoom > 0 ? Zoom : 1;
  return std::min(std::max(z, zoomFloor()), ZoomCeiling);
}

std::int64_t Camera::ZoomPercent() const {
  return exact::truncateOr<std::int64_t>(std::round(zoom() * 100), 0);
}

void Camera::SetMinimumZoom(double z) {
  minimumZoom_ = std::isfinite(z) && z > 0 && z <= ZoomCeiling ? z : 0;
  Clamp();
}

void Camera::SetZoom(double z) {
  Zoom = std::min(std::max(z, zoomFloor()), ZoomCeiling);
  Clamp();
}

void Camera::zoomAbout(double sx, double sy, double target) {
  const double z0 = zoom();
  Zoom = std::min(std::max(target, zoomFloor()), ZoomCeiling);
  const double z1 = zoom();
  X = sx / z0 + X - sx / z1;
  Y = sy / z0 + Y - sy / z1;
  Clamp();
}

void Camera::ZoomAbout(double sx, double sy, double factor) {
  if (!(factor > 0)) return;
  zoomAbout(sx, sy, factor * zoom());
}

void Camera::ZoomStepAbout(double sx, double sy, double fine, double coarse, double threshold,
                           int direction) {
  if (!(fine > 0) || !(coarse > 0) || direction == 0) return;
  const double p = zoom() * 100;
  const bool use_fine =
      p < threshold - kTolerance || (direction < 0 && p <= threshold + kTolerance);
  const double step = use_fine ? fine : coarse;
  const double n =
      direction > 0 ? std::floor(p / step + kTolerance) + 1 : std::ceil(p / step - kTolerance) - 1;
  const double target = std::min(std::max(step * n / 100, zoomFloor()), ZoomCeiling);
  if (target != zoom()) zoomAbout(sx, sy, target);
}

void Camera::SetClampBounds(double minX, double minY, double maxX, double maxY) {
  cellClamp_ = false;
  verticalClamp_ = nullptr;
  if (!finite4(minX, minY, maxX, maxY) || minX > maxX || minY > maxY) {
    clampSet_ = false;
  } else {
    clampRect_ = {minX, minY, maxX, maxY};
    clampSet_ = true;
  }
  Clamp();
}

void Camera::SetCellClampBounds(double minX, double minY, double maxX, double maxY) {
  const double x = X, y = Y;
  SetClampBounds(minX, minY, maxX, maxY);
  if (!clampSet_) return;
  // Only the cell clamp acts on the position the caller had.
  cellClamp_ = true;
  X = x;
  Y = y;
  Clamp();
}

void Camera::SetAdaptiveClampBounds(double minX, double minY, double maxX, double maxY,
                                    VerticalClamp vertical) {
  if (!vertical || minX > maxX || minY > maxY) {
    SetClampBounds(minX, minY, maxX, maxY);
    return;
  }
  cellClamp_ = false;
  if (!finite4(minX, minY, maxX, maxY)) {
    clampSet_ = false;
    verticalClamp_ = nullptr;
  } else {
    clampRect_ = {minX, minY, maxX, maxY};
    clampSet_ = true;
    verticalClamp_ = std::move(vertical);
  }
  Clamp();
}

void Camera::ClearClampBounds() {
  clampSet_ = false;
  cellClamp_ = false;
  verticalClamp_ = nullptr;
  Clamp();
}

void Camera::Clamp() {
  Zoom = zoom();
  double minX = 0, minY = 0, maxX = WorldW(), maxY = worldH_;
  if (clampSet_) {
    minX = clampRect_[0];
    minY = clampRect_[1];
    maxX = clampRect_[2];
    maxY = clampRect_[3];
  }
  const double vw = static_cast<double>(ViewW) / Zoom;
  double vh = static_cast<double>(ViewH) / Zoom;
  X = clampAxisBounds(X, minX, maxX, vw);
  if (cellClamp_) {
    if (maxY - minY >= vh) vh = std::floor(vh / CellSize) * CellSize;
  } else if (verticalClamp_) {
    const auto [y0, y1] = verticalClamp_(X, X + vw);
    if (std::isfinite(y0) && std::isfinite(y1) && y0 <= y1) {
      minY = y0;
      maxY = y1;
    }
  }
  Y = clampAxisBounds(Y, minY, maxY, vh);
}

void Camera::Pan(double dx, double dy) {
  X += std::isnan(dx) ? 0 : dx;
  Y += std::isnan(dy) ? 0 : dy;
  Clamp();
}

void Camera::CenterOn(double wx, double wy) {
  const double z = zoom();
  X = wx - static_cast<double>(ViewW) / z / 2;
  Y = wy - static_cast<double>(ViewH) / z / 2;
  Clamp();
}

Point Camera::ScreenToWorld(double sx, double sy) const {
  const double z = zoom();
  return {sx / z + X, sy / z + Y};
}

Point Camera::WorldToScreen(double wx, double wy) const {
  const double z = zoom();
  return {(wx - X) * z, (wy - Y) * z};
}

std::pair<Cell, bool> Camera::ScreenToCell(double sx, double sy) const {
  const Point w = ScreenToWorld(sx, sy);
  if (std::isnan(w.X) || std::isnan(w.Y)) return {Cell{}, false};
  const Cell c{floorCell(w.X), floorCell(w.Y)};
  if (c.Col < 0 || c.Row < 0 || c.Col >= Cols || c.Row >= Rows) return {Cell{}, false};
  return {c, true};
}

std::pair<TileRange, bool> Camera::ScreenToCellRange(double sx0, double sy0, double sx1,
                                                     double sy1) const {
  const Point a = ScreenToWorld(sx0, sy0);
  const Point b = ScreenToWorld(sx1, sy1);
  const double fa = std::floor(a.X * kInvCell), fb = std::floor(b.X * kInvCell);
  const double ga = std::floor(a.Y * kInvCell), gb = std::floor(b.Y * kInvCell);
  if (std::isnan(fa) || std::isnan(fb) || std::isnan(ga) || std::isnan(gb)) {
    return {TileRange{}, false};
  }
  const std::int64_t c0 = saturate32(fa), c1 = saturate32(fb);
  const std::int64_t r0 = saturate32(ga), r1 = saturate32(gb);
  TileRange t{clampInt(std::min(c0, c1), Cols), clampInt(std::min(r0, r1), Rows),
              clampInt(std::max(c0, c1) + 1, Cols), clampInt(std::max(r0, r1) + 1, Rows)};
  return {t, !t.Empty()};
}

TileRange Camera::VisibleTiles() const {
  const double z = zoom();
  const double vw = static_cast<double>(ViewW) / z;
  const double vh = static_cast<double>(ViewH) / z;
  return TileRange{clampInt(floorCell(X), Cols), clampInt(floorCell(Y), Rows),
                   clampInt(ceilDiv(X + vw), Cols), clampInt(ceilDiv(Y + vh), Rows)};
}

std::pair<std::int64_t, std::int64_t> Camera::TileSpan() const {
  const double z = zoom();
  return {std::max<std::int64_t>(ceilDiv(static_cast<double>(ViewW) / z), 0),
          std::max<std::int64_t>(ceilDiv(static_cast<double>(ViewH) / z), 0)};
}

}  // namespace vellmark::camera
