#include "render/text/font.h"

#include <algorithm>
#include <limits>

#include "locale/locale.h"
#include "render/text/capture.h"

namespace vellmark::text {

namespace {

std::uint8_t clampLevel(std::uint8_t level) {
  return level > 15 ? 15 : level;
}

}  // namespace

bool Glyph::inked() const {
  return std::any_of(Pixels.begin(), Pixels.end(), [](const Pixel& p) { return p.Painted; });
}

int Glyph::inkRight() const {
  int right = 0;
  for (int r = 0; r < Height; ++r) {
    for (int c = Width - 1; c >= 0; --c) {
      const std::int64_t i = static_cast<std::int64_t>(r) * Width + c;
      if (i < static_cast<std::int64_t>(Pixels.size()) &&
          Pixels[static_cast<std::size_t>(i)].Painted) {
        right = std::max(right, c + 1);
        break;
      }
    }
  }
  return right;
}

std::uint8_t Convert(std::uint8_t code, std::int64_t selector) {
  if (selector < std::numeric_limits<int>::min() || selector > std::numeric_limits<int>::max() ||
      !locale::FontRemaps(static_cast<int>(selector))) {
    return code;
  }
  if (code >= 0x80 && code <= 0xAF) return static_cast<std::uint8_t>(code + 0x30);
  if (code >= 0xE0 && code <= 0xEF) return static_cast<std::uint8_t>(code + 0x10);
  return code;
}

Color Shade(Color c, std::uint8_t level) {
  const unsigned s = clampLevel(level);
  return Color{static_cast<std::uint8_t>(c.r * s / 15), static_cast<std::uint8_t>(c.g * s / 15),
               static_cast<std::uint8_t>(c.b * s / 15), c.a};
}

Color Mix(Color under, Color c, std::uint8_t level) {
  const unsigned l = clampLevel(level);
  auto blend = [l](std::uint8_t u, std::uint8_t v) {
    return static_cast<std::uint8_t>((u * (15 - l) + v * l + 7) / 15);
  };
  return Color{blend(under.r, c.r), blend(under.g, c.g), blend(under.b, c.b), c.a};
}

int Font::Height() const {
  int h = 0;
  for (const Glyph& g : Glyphs) h = std::max(h, g.Height);
  return h;
}

int Font::index(std::uint8_t code) const {
  if (Glyphs.empty()) return -1;
  const int b = Convert(code, Selector);
  if (b >= 32 && static_cast<std::size_t>(b - 32) < Glyphs.size()) return b - 32;
  return 0;
}

const Glyph* Font::GlyphFor(std::uint8_t code) const {
  const int i = index(code);
  return i < 0 ? nullptr : &Glyphs[static_cast<std::size_t>(i)];
}

std::int64_t Font::walk(std::string_view text, const Visitor& visit) const {
  std::int64_t pen = 0;
  for (const char ch : text) {
    const int i = index(static_cast<std::uint8_t>(ch));
    if (i < 0) continue;
    const Glyph& g = Glyphs[static_cast<std::size_t>(i)];
    if (visit && visit(g, pen)) return pen;
    // Advances are capped by the atlas reader and spacing is the caller's small constant; the
    // sum is taken in 64 bits so no pair of them can overflow.
    std::int64_t step = static_cast<std::int64_t>(g.Advance) + Spacing;
    if (i == 0) step += g.Height / 2;
    if (step > 0) pen += step;
  }
  return pen;
}

std::int64_t Font::Advance(std::string_view text) const {
  return walk(text, nullptr);
}

std::pair<std::int64_t, int> Font::Measure(std::string_view text) const {
  if (text.empty()) return {0, 0};
  std::int64_t ink = 0;
  const std::int64_t pen = walk(text, [&ink](const Glyph& g, std::int64_t at) {
    ink = std::max(ink, at + g.inkRight());
    return false;
  });
  return {std::max(pen, ink), Height()};
}

void Font::paint(image::RGBA& dst, std::string_view text, std::int64_t x, std::int64_t y,
                 DrawMode mode, Color c) const {
  if (dst.empty()) return;
  const bool recording = Capturing();
  walk(text, [&](const Glyph& g, std::int64_t pen) {
    const std::int64_t gx = x + pen;
    // Recorded before any pixel is written, so the under-colours are those beneath the glyph.
    if (recording) detail::recordGlyph(dst, g, gx, y, c, mode);
    detail::auditGlyph(g, recording);
    const std::size_t n = g.Pixels.size();
    for (int r = 0; r < g.Height; ++r) {
      for (int col = 0; col < g.Width; ++col) {
        const std::size_t i = static_cast<std::size_t>(r) * static_cast<std::size_t>(g.Width) +
                              static_cast<std::size_t>(col);
        if (i >= n) return false;
        const Pixel& p = g.Pixels[i];
        if (!p.Painted) continue;
        const std::int64_t px = gx + col;
        const std::int64_t py = y + r;
        if (px < 0 || py < 0 || px >= dst.width || py >= dst.height) continue;
        const int ix = static_cast<int>(px);
        const int iy = static_cast<int>(py);
        switch (mode) {
          case DrawMode::Flat:
            dst.set(ix, iy, c);
            break;
          case DrawMode::Over:
            if (g.CoverageLevels) {
              dst.set(ix, iy, Mix(dst.at(ix, iy), c, p.Level));
              break;
            }
            [[fallthrough]];
          case DrawMode::Shaded:
            dst.set(ix, iy, Shade(c, p.Level));
            break;
        }
      }
    }
    return false;
  });
}

void Font::Draw(image::RGBA& dst, std::string_view text, std::int64_t x, std::int64_t y,
                Color c) const {
  paint(dst, text, x, y, DrawMode::Shaded, c);
}

void Font::DrawFlat(image::RGBA& dst, std::string_view text, std::int64_t x, std::int64_t y,
                    Color c) const {
  paint(dst, text, x, y, DrawMode::Flat, c);
}

void Font::DrawOver(image::RGBA& dst, std::string_view text, std::int64_t x, std::int64_t y,
                    Color c) const {
  paint(dst, text, x, y, DrawMode::Over, c);
}

bool Font::PaintedAt(std::string_view text, std::int64_t x, std::int64_t y, std::int64_t px,
                     std::int64_t py) const {
  bool hit = false;
  walk(text, [&](const Glyph& g, std::int64_t pen) {
    const std::int64_t row = py - y;
    const std::int64_t col = px - (x + pen);
    if (row < 0 || row >= g.Height || col < 0 || col >= g.Width) return false;
    const std::int64_t i = row * g.Width + col;
    if (i < static_cast<std::int64_t>(g.Pixels.size()) &&
        g.Pixels[static_cast<std::size_t>(i)].Painted) {
      hit = true;
    }
    return hit;
  });
  return hit;
}

int Height(const Font* f) {
  return f == nullptr ? 0 : f->Height();
}

std::int64_t Advance(const Font* f, std::string_view text) {
  return f == nullptr ? 0 : f->Advance(text);
}

std::pair<std::int64_t, int> Measure(const Font* f, std::string_view text) {
  return f == nullptr ? std::pair<std::int64_t, int>{0, 0} : f->Measure(text);
}

void Draw(const Font* f, image::RGBA* dst, std::string_view text, std::int64_t x, std::int64_t y,
          Color c) {
  if (f != nullptr && dst != nullptr) f->Draw(*dst, text, x, y, c);
}

}  // namespace vellmark::text
