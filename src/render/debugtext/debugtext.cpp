#include "render/debugtext/debugtext.h"

#include <mutex>
#include <optional>

#include "platform/bitmapface.h"
#include "render/text/capture.h"
#include "unitext/unitext.h"

namespace vellmark::debugtext {

namespace {

text::Glyph emptyMask() {
  text::Glyph g;
  g.Width = CellWidth;
  g.Height = LineHeight;
  g.Advance = CellWidth;
  g.Pixels.resize(CellWidth * LineHeight);
  return g;
}

// The package's source, built on first use; none when the face could not be had or was refused.
const Source* shared() {
  static std::once_flag once;
  static std::optional<Source> source;
  std::call_once(once, [] {
    auto face = PlatformFace();
    if (!face) return;
    auto built = buildSource(**face);
    if (built) source = std::move(*built);
  });
  return source ? &*source : nullptr;
}

// The platform's bitmap face: each character's ink composed over the picture in the colour,
// the box's top Ascent above the dot's row.
class PlatformBitmapFace : public Face {
 public:
  std::int64_t Ascent() const override { return std::int64_t{64} * platform::BitmapFaceAscent; }
  void DrawString(image::RGBA& dst, std::u32string_view text, std::int64_t dotX, std::int64_t dotY,
                  image::RGBA8 colour) const override {
    const std::int64_t left = floorPixel(dotX);
    const std::int64_t top = floorPixel(dotY) - platform::BitmapFaceAscent;
    for (std::size_t k = 0; k < text.size(); ++k) {
      const platform::BitmapGlyph* g = platform::BitmapFaceGlyph(text[k]);
      if (g == nullptr) continue;
      const std::int64_t x0 = left + platform::BitmapFaceAdvance * static_cast<std::int64_t>(k);
      for (int r = 0; r < platform::BitmapFaceRows; ++r) {
        for (int c = 0; c < platform::BitmapFaceColumns; ++c) {
          if (((*g)[static_cast<std::size_t>(r)] & (0x10 >> c)) == 0) continue;
          const std::int64_t x = x0 + c;
          const std::int64_t y = top + r;
          if (x < 0 || y < 0 || x >= dst.width || y >= dst.height) continue;
          const int ix = static_cast<int>(x);
          const int iy = static_cast<int>(y);
          dst.set(ix, iy, text::Tinted(colour, dst.at(ix, iy)));
        }
      }
    }
  }

 private:
  static std::int64_t floorPixel(std::int64_t dot) {
    return dot >= 0 ? dot / 64 : -((63 - dot) / 64);
  }
};

}  // namespace

Result<std::shared_ptr<const Face>> PlatformFace() {
  return std::make_shared<const PlatformBitmapFace>();
}

Result<Source> buildSource(const Face& face) {
  Source s;
  s.Atlas = image::RGBA::make(32 * CellWidth, 8 * LineHeight);
  struct Pass {
    image::RGBA8 ink;
    int dx, dy;
  };
  for (const Pass pass : {Pass{ShadowInk, 1, 1}, Pass{FaceInk, 0, 0}}) {
    for (int j = 0; j < 8; ++j) {
      std::u32string row;
      for (int c = 0; c < 32; ++c) row.push_back(static_cast<char32_t>(32 * j + c));
      face.DrawString(s.Atlas, row, std::int64_t{64} * pass.dx,
                      std::int64_t{64} * (LineHeight * j + pass.dy) + face.Ascent(), pass.ink);
    }
  }
  for (int c = 0; c < 256; ++c) {
    text::Glyph f = emptyMask();
    text::Glyph sh = emptyMask();
    for (int k = 0; k < CellWidth * LineHeight; ++k) {
      const image::RGBA8 p =
          s.Atlas.at((c % 32) * CellWidth + k % CellWidth, (c / 32) * LineHeight + k / CellWidth);
      if (p == FaceInk) {
        f.Pixels[static_cast<std::size_t>(k)] = text::Pixel{15, true};
      } else if (p == ShadowInk) {
        sh.Pixels[static_cast<std::size_t>(k)] = text::Pixel{15, true};
      } else if (p != image::RGBA8{}) {
        return errs::fail("debug face contains unsupported ink");
      }
    }
    s.FaceMasks[static_cast<std::size_t>(c)] = std::move(f);
    s.ShadowMasks[static_cast<std::size_t>(c)] = std::move(sh);
  }
  return s;
}

void WalkWith(const Source& src, std::string_view text, std::int64_t x, std::int64_t y,
              const Visit& visit) {
  if (!visit) return;
  std::int64_t cx = x + 1;
  std::int64_t cy = y;
  while (!text.empty()) {
    const unitext::Decoded d = unitext::decodeRune(text);
    text.remove_prefix(static_cast<std::size_t>(d.width));
    if (d.rune == U'\n') {
      cx = x + 1;
      cy += LineHeight;
      continue;
    }
    if (d.rune < 256) {
      visit(src.FaceMasks[d.rune], src.ShadowMasks[d.rune], cx, cy);
    }
    cx += CellWidth;
  }
}

void DrawWith(const Source& src, image::RGBA* dst, std::string_view text, std::int64_t x,
              std::int64_t y) {
  if (dst == nullptr) return;
  WalkWith(
      src, text, x, y,
      [dst](const text::Glyph& face, const text::Glyph& shadow, std::int64_t gx, std::int64_t gy) {
        text::DrawGlyphOver(dst, &shadow, gx, gy, ShadowInk);
        text::DrawGlyphOver(dst, &face, gx, gy, FaceInk);
      });
}

void Walk(std::string_view text, std::int64_t x, std::int64_t y, const Visit& visit) {
  if (text.empty() || !visit) return;
  if (const Source* src = shared()) WalkWith(*src, text, x, y, visit);
}

void Draw(image::RGBA* dst, std::string_view text, std::int64_t x, std::int64_t y) {
  if (dst == nullptr || text.empty()) return;
  if (const Source* src = shared()) DrawWith(*src, dst, text, x, y);
}

}  // namespace vellmark::debugtext
