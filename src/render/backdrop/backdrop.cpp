#include "render/backdrop/backdrop.h"

#include <algorithm>

#include "gofmt/gofmt.h"

namespace vellmark::backdrop {

namespace {

struct Channels {
  unsigned r, g, b;
};

Channels split(std::uint16_t v, Layout layout) {
  if (layout == 0) return {(v >> 11) & 31u, (v >> 5) & 63u, v & 31u};
  return {(v >> 10) & 31u, (v >> 5) & 31u, v & 31u};
}

std::uint16_t pack(Channels c, Layout layout) {
  if (layout == 0) return static_cast<std::uint16_t>((c.r << 11) | (c.g << 5) | c.b);
  return static_cast<std::uint16_t>((c.r << 10) | (c.g << 5) | c.b);
}

image::RGBA8 unpack(std::uint16_t v, Layout layout, std::uint8_t alpha) {
  const Channels c = split(v, layout);
  const unsigned gmax = layout == 0 ? 63 : 31;
  return {static_cast<std::uint8_t>(c.r * 255 / 31), static_cast<std::uint8_t>(c.g * 255 / gmax),
          static_cast<std::uint8_t>(c.b * 255 / 31), alpha};
}

image::Rect intersect(image::Rect a, image::Rect b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

}  // namespace

Result<Lookup> NewLevel(Layout layout, Mode mode, std::uint8_t level) {
  if (layout > 1 || mode > 1 || level > 16) {
    return errs::fail(gofmt::sprintf("unsupported backdrop layout/mode %d/%d", layout, mode));
  }
  Lookup l{layout, mode, level, {}};
  const std::size_t n = mode == 0 ? 65536 : 8192;
  l.words.resize(n);
  const unsigned f = 16u - level;
  for (std::size_t i = 0; i < n; ++i) {
    const auto v = static_cast<std::uint16_t>(mode == 0 ? i : i * 8 + 4);
    const Channels c = split(v, layout);
    l.words[i] = pack({(f * c.r) >> 4, (f * c.g) >> 4, (f * c.b) >> 4}, layout);
  }
  return l;
}

Result<Lookup> New(Layout layout, Mode mode) {
  return NewLevel(layout, mode, 3);
}

std::uint16_t Lookup::Word(std::uint16_t packed) const {
  if (Layout == 1) packed &= 0x7FFF;
  const std::size_t i = Mode == 1 ? packed / 8u : packed;
  return i < words.size() ? words[i] : packed;
}

image::RGBA8 Lookup::Color(image::RGBA8 c) const {
  std::uint16_t v = 0;
  if (Layout == 0) {
    v = static_cast<std::uint16_t>(((c.r / 8u) << 11) | ((c.g / 4u) << 5) | (c.b / 8u));
  } else {
    v = static_cast<std::uint16_t>((((c.r / 8u) << 10) | ((c.g / 8u) << 5) | (c.b / 8u)) & 0x7FFF);
  }
  return unpack(Word(v), Layout, c.a);
}

void Lookup::Apply(image::RGBA* pic, image::Rect a, image::Rect b, int passes) const {
  if (pic == nullptr) return;
  const image::Rect r = intersect(intersect(a, b), pic->bounds());
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) {
      image::RGBA8 c = pic->at(x, y);
      for (int i = 0; i < passes; ++i) {
        const image::RGBA8 d = Color(c);
        if (d == c) break;
        c = d;
      }
      pic->set(x, y, c);
    }
  }
}

Status Lookup::Remap(std::span<std::uint8_t> bytes, std::int64_t width, std::int64_t height,
                     std::int64_t stride, image::Rect a, image::Rect b) const {
  const std::int64_t per_row = stride <= 1 ? 1 : stride;
  if (width < 0 || height < 0 || stride < 0 || stride / 2 < width ||
      static_cast<std::int64_t>(bytes.size()) / per_row < height) {
    return errs::fail("invalid packed backdrop surface");
  }
  const std::int64_t x0 = std::max<std::int64_t>({a.x0, b.x0, 0});
  const std::int64_t y0 = std::max<std::int64_t>({a.y0, b.y0, 0});
  const std::int64_t x1 = std::min<std::int64_t>({a.x1, b.x1, width});
  const std::int64_t y1 = std::min<std::int64_t>({a.y1, b.y1, height});
  for (std::int64_t y = y0; y < y1; ++y) {
    for (std::int64_t x = x0; x < x1; ++x) {
      const auto at = static_cast<std::size_t>(stride * y + 2 * x);
      const auto v = static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
      const std::uint16_t w = Word(v);
      bytes[at] = static_cast<std::uint8_t>(w & 0xFF);
      bytes[at + 1] = static_cast<std::uint8_t>(w >> 8);
    }
  }
  return {};
}

image::RGBA Lookup::Texture() const {
  image::RGBA t = image::RGBA::make(256, 256);
  for (unsigned v = 0; v < 65536; ++v) {
    const auto packed = static_cast<std::uint16_t>(Layout == 1 ? v & 0x7FFF : v);
    t.set(static_cast<int>(v % 256), static_cast<int>(v / 256), unpack(Word(packed), Layout, 255));
  }
  return t;
}

}  // namespace vellmark::backdrop
