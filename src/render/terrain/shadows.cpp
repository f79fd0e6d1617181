#include "render/terrain/shadows.h"

#include <cmath>

#include "exact/exact.h"
#include "render/terrain/statics.h"

namespace vellmark::terrain {

double ShadowSlope(double theta) {
  if (std::fabs(theta) < 0.05) theta = theta < 0 ? -0.05 : 0.05;
  return std::tan(2 * theta / 3);
}

std::pair<StructurePlacement, bool> StructureShadowPlace(const StructurePlacement& p,
                                                         double theta) {
  const StructureClass* c = p.Class;
  if (c == nullptr || c->VariableSize || p.Frame == nullptr || c->TileWidth <= 0 ||
      c->ShadowY >= 1000) {
    return {StructurePlacement{}, false};
  }
  const std::int64_t height = (c->FullHeight - p.GridIndex / c->TileWidth) * 32 - c->ShadowY;
  StructurePlacement s = p;
  s.TopLeft.X +=
      exact::truncateOr<std::int64_t>(ShadowSlope(theta) * static_cast<double>(height), 0);
  return {s, true};
}

std::pair<StaticPlacement, bool> ObjectShadowPlace(const StaticPlacement& p, double theta) {
  const StaticClass* c = p.Class;
  if (c == nullptr || p.Frame == nullptr || c->Frames.empty() || c->Frames[0] == nullptr) {
    return {StaticPlacement{}, false};
  }
  const StaticFrame& f0 = *c->Frames[0];
  const Point a = FrameAnchor(c->Width, c->Height, c->CenterX, c->CenterY, f0);
  const double lean = ShadowSlope(theta) * static_cast<double>(2 * (f0.Height / 2) - a.Y);
  StaticPlacement s = p;
  s.TopLeft = {32 * p.Cell.X - a.X - exact::truncateOr<std::int64_t>(lean, 0) + 16,
               p.TopLeft.Y + p.Anchor.Y - a.Y};
  s.Anchor = a;
  return {s, true};
}

image::RGBA ShadowMask(const StaticFrame* f) {
  if (f == nullptr || f->Width <= 0 || f->Height <= 0 ||
      f->Pixels.size() < static_cast<std::size_t>(f->Width) * static_cast<std::size_t>(f->Height)) {
    return image::RGBA{};
  }
  image::RGBA m = image::RGBA::make(f->Width, f->Height);
  const std::size_t n = static_cast<std::size_t>(f->Width) * static_cast<std::size_t>(f->Height);
  for (std::size_t i = 0; i < n; ++i) {
    if (f->Pixels[i].Opaque) m.pix[i * 4 + 3] = 255;
  }
  return m;
}

}  // namespace vellmark::terrain
