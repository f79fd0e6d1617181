#include "image/image.h"

namespace vellmark::image {

RGBA RGBA::make(int width, int height) {
  RGBA p;
  p.width = width > 0 ? width : 0;
  p.height = height > 0 ? height : 0;
  p.pix.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4, 0);
  return p;
}

RGBA8 RGBA::at(int x, int y) const {
  if (!inside(x, y)) return {};
  const std::uint8_t* p = pix.data() + offset(x, y);
  return {p[0], p[1], p[2], p[3]};
}

void RGBA::set(int x, int y, RGBA8 c) {
  if (!inside(x, y)) return;
  std::uint8_t* p = pix.data() + offset(x, y);
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

Paletted Paletted::make(int width, int height) {
  Paletted p;
  p.width = width > 0 ? width : 0;
  p.height = height > 0 ? height : 0;
  p.pix.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height), 0);
  return p;
}

RGBA8 Paletted::at(int x, int y) const {
  if (!inside(x, y)) return {};
  std::uint8_t i = index(x, y);
  return i < palette.size() ? palette[i] : RGBA8{};
}

RGBA Paletted::toRGBA() const {
  RGBA out = RGBA::make(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) out.set(x, y, at(x, y));
  }
  return out;
}

}  // namespace vellmark::image
