#include "render/terrain/art.h"

#include "render/terrain/tileset.h"

namespace vellmark::terrain {

image::RGBA StaticFrame::RGBA() const {
  if (Width <= 0 || Height <= 0) return image::RGBA{};
  image::RGBA out = image::RGBA::make(Width, Height);
  BlitStatic(&out, this, 0, 0);
  return out;
}

}  // namespace vellmark::terrain
