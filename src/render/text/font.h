// Byte-coded bitmap fonts: one glyph per byte code from 32 upwards, measured and painted into
// RGBA pictures. Texts are byte strings in the install's 8-bit code page.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "image/image.h"

namespace vellmark::text {

struct Pixel {
  std::uint8_t Level = 0;  // 0..15; larger values act as 15
  bool Painted = false;    // unpainted pixels are never drawn
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

struct Glyph {
  int Width = 0;
  int Height = 0;
  // Row-major; every operation stops at the end of the list when it is shorter than the box.
  std::vector<Pixel> Pixels;
  int Advance = 0;
  // Level is an antialiasing coverage (the install's antialiased atlases) rather than a shade.
  bool CoverageLevels = false;

  bool inked() const;
  // The ink's right edge: the largest painted column + 1 over all rows; 0 without ink.
  int inkRight() const;

  friend bool operator==(const Glyph&, const Glyph&) = default;
};

// Colours are premultiplied, as the pictures hold them.
using Color = image::RGBA8;

// The three ways a glyph meets the picture.
enum class DrawMode : int { Shaded = 0, Flat = 1, Over = 2 };

// Glyph i draws byte 32 + i; glyph 0 is the space. Every method accepts an absent (null) font
// through the free functions below and treats it as a font without glyphs.
struct Font {
  std::vector<Glyph> Glyphs;
  std::int64_t Spacing = 0;   // added to every glyph's advance
  std::int64_t Selector = 0;  // the locale whose byte remap the font applies

  // The tallest glyph.
  int Height() const;
  // The glyph that draws the byte, or null for a font without glyphs.
  const Glyph* GlyphFor(std::uint8_t code) const;
  // The pen position after the whole text.
  std::int64_t Advance(std::string_view text) const;
  // Width and height of the text: the larger of the pen advance and the ink's right edge, and
  // the font's height; (0, 0) for the empty text.
  std::pair<std::int64_t, int> Measure(std::string_view text) const;

  // Paint the text with its first glyph's top-left corner at (x, y).
  void Draw(image::RGBA& dst, std::string_view text, std::int64_t x, std::int64_t y, Color c) const;
  void DrawFlat(image::RGBA& dst, std::string_view text, std::int64_t x, std::int64_t y,
                Color c) const;
  void DrawOver(image::RGBA& dst, std::string_view text, std::int64_t x, std::int64_t y,
                Color c) const;
  // True when the text drawn at (x, y) has a painted pixel at (px, py).
  bool PaintedAt(std::string_view text, std::int64_t x, std::int64_t y, std::int64_t px,
                 std::int64_t py) const;

  // Glyph index of a byte; -1 for a font without glyphs.
  int index(std::uint8_t code) const;
  // The pen walk: visits each glyph with its pen offset and answers the final pen position. A
  // visitor that answers true stops the walk.
  using Visitor = std::function<bool(const Glyph&, std::int64_t pen)>;
  std::int64_t walk(std::string_view text, const Visitor& visit) const;
  void paint(image::RGBA& dst, std::string_view text, std::int64_t x, std::int64_t y, DrawMode mode,
             Color c) const;
};

// Null-tolerant forms for callers that hold an optional font.
int Height(const Font* f);
std::int64_t Advance(const Font* f, std::string_view text);
std::pair<std::int64_t, int> Measure(const Font* f, std::string_view text);
void Draw(const Font* f, image::RGBA* dst, std::string_view text, std::int64_t x, std::int64_t y,
          Color c);

// The locale remap of one byte: for a remapping locale bytes 0x80..0xAF move up by 0x30 and
// 0xE0..0xEF by 0x10 (the font's glyphs are laid out like the DOS Cyrillic page).
std::uint8_t Convert(std::uint8_t code, std::int64_t selector);
// Shaded-mode colour: each colour channel scaled by min(level, 15) / 15, alpha kept.
Color Shade(Color c, std::uint8_t level);
// Coverage blend of the over mode, rounded to the nearest; alpha becomes the colour's.
Color Mix(Color under, Color c, std::uint8_t level);

}  // namespace vellmark::text
