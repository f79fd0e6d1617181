#include "image/image.h"

#include <algorithm>

namespace vellmark::image {

RGBA8 straight(RGBA8 c) {
  if (c.a == 0) return {};
  if (c.a == 255) return c;
  auto un = [&](std::uint8_t v) {
    return static_cast<std::uint8_t>(
        std::min(255u, (static_cast<unsigned>(v) * 255u + c.a / 2u) / c.a));
  };
  return {un(c.r), un(c.g), un(c.b), c.a};
}

RGBA8 straightFloor(RGBA8 c) {
  if (c.a == 255) return c;
  if (c.a == 0) return {};
  // Widen to 16 bits a channel, undo the premultiplication and narrow again.
  const std::uint32_t a = c.a * 0x101u;
  auto un = [a](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::min(0xFFFFu, v * 0x101u * 0xFFFFu / a) >> 8);
  };
  return {un(c.r), un(c.g), un(c.b), c.a};
}

RGBA8 premultiplied(RGBA8 c) {
  if (c.a == 255) return c;
  auto mul = [&](std::uint8_t v) {
    return static_cast<std::uint8_t>((static_cast<unsigned>(v) * c.a + 127u) / 255u);
  };
  return {mul(c.r), mul(c.g), mul(c.b), c.a};
}

template <Alpha kind>
BasicRGBA<kind> BasicRGBA<kind>::make(int width, int height) {
  BasicRGBA p;
  p.width = width > 0 ? width : 0;
  p.height = height > 0 ? height : 0;
  p.pix.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4, 0);
  return p;
}

template <Alpha kind>
RGBA8 BasicRGBA<kind>::at(int x, int y) const {
  if (!inside(x, y)) return {};
  const std::uint8_t* p = pix.data() + offset(x, y);
  return {p[0], p[1], p[2], p[3]};
}

template <Alpha kind>
void BasicRGBA<kind>::set(int x, int y, RGBA8 c) {
  if (!inside(x, y)) return;
  std::uint8_t* p = pix.data() + offset(x, y);
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

template <Alpha kind>
BasicRGBA<kind> BasicRGBA<kind>::sub(Rect r) const {
  int x0 = std::max(r.x0, 0), y0 = std::max(r.y0, 0);
  int x1 = std::min(r.x1, width), y1 = std::min(r.y1, height);
  BasicRGBA out = make(x1 - x0, y1 - y0);
  for (int y = 0; y < out.height; ++y) {
    const std::uint8_t* from = pix.data() + offset(x0, y0 + y);
    std::copy(from, from + static_cast<std::size_t>(out.width) * 4,
              out.pix.data() + out.offset(0, y));
  }
  return out;
}

template struct BasicRGBA<Alpha::Premultiplied>;
template struct BasicRGBA<Alpha::Straight>;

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

RGBA toPremultiplied(const NRGBA& p) {
  RGBA out = RGBA::make(p.width, p.height);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) out.set(x, y, premultiplied(p.at(x, y)));
  }
  return out;
}

NRGBA toStraight(const RGBA& p) {
  NRGBA out = NRGBA::make(p.width, p.height);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) out.set(x, y, straight(p.at(x, y)));
  }
  return out;
}

}  // namespace vellmark::image
