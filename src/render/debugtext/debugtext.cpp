#include "render/debugtext/debugtext.h"

#include <mutex>
#include <optional>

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

}  // namespace

Result<std::shared_ptr<const Face>> PlatformFace() {
  return errs::fail("debugtext: the platform's bitmap font face is not available yet");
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
