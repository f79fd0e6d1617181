#include <algorithm>
#include <cstddef>

#include "formats/pal/pal.h"

namespace vellmark::pal {

image::RGBA Picture(int width, int height, std::span<const image::RGBA8> colours) {
  image::RGBA img = image::RGBA::make(width, height);
  const std::size_t n = std::min(img.pix.size() / 4, colours.size());
  for (std::size_t i = 0; i < n; ++i) {
    const image::RGBA8 c = colours[i];
    std::uint8_t* p = img.pix.data() + 4 * i;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
  }
  return img;
}

}  // namespace vellmark::pal
