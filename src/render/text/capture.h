// Captured draw calls: while capture is on, every glyph painted is recorded with its colours and
// the colours beneath it, so that the text can be lifted off the native picture and redrawn at
// window scale. The store is process-wide and used only on the game loop's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "image/image.h"
#include "render/text/font.h"

namespace vellmark::text {

struct Point {
  std::int64_t X = 0;
  std::int64_t Y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// A rectangle [Min, Max); empty when either extent is not positive.
struct Rect64 {
  Point Min;
  Point Max;
  bool Empty() const { return Min.X >= Max.X || Min.Y >= Max.Y; }
  bool Contains(std::int64_t x, std::int64_t y) const {
    return x >= Min.X && x < Max.X && y >= Min.Y && y < Max.Y;
  }
  Rect64 Intersect(const Rect64& o) const;
  friend bool operator==(const Rect64&, const Rect64&) = default;
};

// One recorded glyph.
struct DrawCall {
  // Exact native colour of each glyph pixel when a caller remapped the text; overrides the rules.
  std::vector<text::Color> RasterColors;
  // Shared with its font; never changed through a call.
  const text::Glyph* Glyph = nullptr;
  std::int64_t X = 0;
  std::int64_t Y = 0;
  text::Color Color;
  // The destination's colour beneath each glyph pixel before the glyph was drawn.
  std::vector<text::Color> Under;
  bool Flat = false;
  Rect64 Clip;  // empty: no clip
  // Which glyph cells the smooth redraw may paint; empty: all.
  std::vector<bool> Mask;
  text::Color Tint;  // all zero: none
  bool Erased = false;
  bool SourceOver = false;
  std::int64_t Scale = 0;  // 0 and 1 both mean 1

  std::int64_t Times() const { return Scale >= 2 ? Scale : 1; }
  // Where glyph pixel i lands; it covers Times() x Times() capture pixels from there.
  Point Cell(std::int64_t i) const;
  Point Size() const;
  text::Color CellColor(std::uint8_t level) const;
  text::Color ShownColor(std::uint8_t level) const;
  // The colour glyph pixel i has on the native picture.
  text::Color NativeColor(std::uint8_t level, std::int64_t i) const;

  friend bool operator==(const DrawCall&, const DrawCall&) = default;
};

// `top` composed over `base`, premultiplied source-over at 16-bit precision.
Color Tinted(Color top, Color base);

void ResetCapture();
void SetCapture();
void StopCapture();
bool Capturing();
std::int64_t CapturedLen();
// The calls recorded so far, in drawing order.
std::vector<DrawCall>& Captured();
// Runs draw with a fresh list and capture on, restores the store as it was, and answers the calls
// recorded inside.
std::vector<DrawCall> Record(const std::function<void()>& draw);
void Append(const std::vector<DrawCall>& calls);
void MarkErased(std::vector<DrawCall>& calls);

// Draws one glyph composed over the picture, recording it (flat, source-over) when capture is on.
void DrawGlyphOver(image::RGBA* dst, const Glyph* g, std::int64_t x, std::int64_t y, Color c);

// Edits of the calls from start to the end of the store.
void TintSince(std::int64_t start, Point min, Point max, Color tint);
void Underlay(std::int64_t start, const image::RGBA* dst);
void ShiftCaptured(std::int64_t start, std::int64_t dx, std::int64_t dy);
void ScaleCaptured(std::int64_t start, std::int64_t ox, std::int64_t oy, std::int64_t k, Point min,
                   Point max);

// A diagnostic count of the glyphs drawn: those recorded into the capture store and those drawn
// while nothing recorded them, the latter by call site. The call site names up to two callers
// outside this package, nearest first, as "function:line" joined by " <- "; without debug
// information the lines are 0, and a site with no named caller is "?:0".
struct GlyphAudit {
  std::int64_t Recorded = 0;
  std::int64_t Unrecorded = 0;
  std::map<std::string, std::int64_t> Sites;
};

// Installs the audit (null removes it). None is installed unless a caller installs one; the
// caller keeps it alive while it is installed.
void SetGlyphAudit(GlyphAudit* audit);
GlyphAudit* CurrentGlyphAudit();

namespace detail {
// Counts one glyph drawn, when an audit is installed and the glyph has ink.
void auditGlyph(const Glyph& g, bool recorded);
// The call site of the current draw, as the audit names it.
std::string auditCallSite();
// The recording step of the painter.
void recordGlyph(const image::RGBA& dst, const Glyph& g, std::int64_t x, std::int64_t y, Color c,
                 DrawMode mode);
// The colours beneath the glyph's painted pixels inside the picture; zero elsewhere.
std::vector<Color> recordUnder(const image::RGBA& dst, const Glyph& g, std::int64_t x,
                               std::int64_t y);
}  // namespace detail

}  // namespace vellmark::text
