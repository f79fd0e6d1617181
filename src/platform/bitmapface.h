// The program's own small bitmap face, for labels drawn without the install's fonts: printable
// ASCII, every character 6 pixels wide, its ink one bit a pixel in a box of 5 columns and 11
// rows whose baseline lies below row 8. Characters outside printable ASCII have no glyph.
#pragma once

#include <array>
#include <cstdint>

namespace vellmark::platform {

inline constexpr int BitmapFaceAdvance = 6;
inline constexpr int BitmapFaceColumns = 5;
inline constexpr int BitmapFaceRows = 11;
// Rows above the baseline: the top of the box lies this far above it.
inline constexpr int BitmapFaceAscent = 9;

// One row a byte; bit 4 is the leftmost column.
using BitmapGlyph = std::array<std::uint8_t, BitmapFaceRows>;

// The glyph of a character, or null when the face has none.
const BitmapGlyph* BitmapFaceGlyph(char32_t c);

}  // namespace vellmark::platform
