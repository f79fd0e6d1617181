// A small fixed font for diagnostic labels: white characters with a half-transparent black
// shadow, 6 pixels a character and 16 a line, for codes 0 to 255. The glyphs come from a bitmap
// font face rasterised once into an atlas and cut into glyph masks, so the text is drawn and
// captured like any other.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "errs/errs.h"
#include "image/image.h"
#include "render/text/font.h"

namespace vellmark::debugtext {

// A bitmap font face with its drawer.
class Face {
 public:
  virtual ~Face() = default;
  // From the baseline up to the top of the tallest glyph, in 1/64 pixel.
  virtual std::int64_t Ascent() const = 0;
  // Draws the characters with the baseline origin at (dotX, dotY), in 1/64 pixel, composing a
  // uniform colour through the glyphs' coverage.
  virtual void DrawString(image::RGBA& dst, std::u32string_view text, std::int64_t dotX,
                          std::int64_t dotY, image::RGBA8 colour) const = 0;
};

// The platform's face: the program's own bitmap face (printable ASCII).
Result<std::shared_ptr<const Face>> PlatformFace();

inline constexpr int CellWidth = 6;
inline constexpr int LineHeight = 16;
inline constexpr image::RGBA8 FaceInk{255, 255, 255, 255};
inline constexpr image::RGBA8 ShadowInk{0, 0, 0, 128};

struct Source {
  image::RGBA Atlas;  // 192 x 128: 8 rows of 32 cells
  std::array<text::Glyph, 256> FaceMasks;
  std::array<text::Glyph, 256> ShadowMasks;
};

// Rasterises the face into the atlas and cuts the masks; a face whose pixels are neither ink
// nor clear is refused with "debug face contains unsupported ink".
Result<Source> buildSource(const Face& face);

using Visit = std::function<void(const text::Glyph& face, const text::Glyph& shadow, std::int64_t x,
                                 std::int64_t y)>;
// Visits every drawable character of the text from (x + 1, y), without drawing.
void Walk(std::string_view text, std::int64_t x, std::int64_t y, const Visit& visit);
// Draws the text: each character's shadow, then its face, composed over the picture.
void Draw(image::RGBA* dst, std::string_view text, std::int64_t x, std::int64_t y);

// The same over a given source, for callers and tests that hold their own.
void WalkWith(const Source& src, std::string_view text, std::int64_t x, std::int64_t y,
              const Visit& visit);
void DrawWith(const Source& src, image::RGBA* dst, std::string_view text, std::int64_t x,
              std::int64_t y);

}  // namespace vellmark::debugtext
