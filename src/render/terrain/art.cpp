#include "render/terrain/art.h"

#include <algorithm>

namespace vellmark::terrain {

image::RGBA StaticFrame::RGBA() const {
  image::RGBA out = image::RGBA::make(Width, Height);
  const std::size_t n = std::min(Pixels.size(), out.pix.size() / 4);
  for (std::size_t i = 0; i < n; ++i) {
    if (!Pixels[i].Opaque) continue;
    const image::RGBA8 c = Palette[Pixels[i].Index];
    out.pix[i * 4] = c.r;
    out.pix[i * 4 + 1] = c.g;
    out.pix[i * 4 + 2] = c.b;
    out.pix[i * 4 + 3] = c.a;
  }
  return out;
}

}  // namespace vellmark::terrain
