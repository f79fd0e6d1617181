// .16 sprite files: fonts, cursors, item icons and effect sheets. Frames are run-length coded
// grids closed by a trailer that counts them. Variant A (.16a) carries a 256-colour table and
// pixels with a palette index and a 4-bit level; variant G (.16, the fonts) pixels with a 4-bit
// value. Fonts come with a .dat table of glyph advances.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "errs/errs.h"
#include "formats/pal/pal.h"
#include "image/image.h"

namespace vellmark::spr16 {

// Caps of the format.
inline constexpr std::uint64_t kMaxStream = 64ull << 20;
inline constexpr std::uint32_t kMaxFrames = 4096;
inline constexpr std::uint32_t kMaxDimension = 2048;
inline constexpr std::uint32_t kMaxBlock = 16u << 20;
inline constexpr std::uint32_t kMaxAdvances = 4096;
inline constexpr std::uint32_t kMaxAdvance = 2048;
// Grids are allocated before their blocks are read and a block need not fill its grid, so a
// few bytes could declare thousands of full-size frames. No sprite may hold more pixels than
// the largest stream has bytes.
inline constexpr std::uint64_t kPixelBudget = kMaxStream;

struct PixelA {
  std::uint8_t Index = 0;
  std::uint8_t Level = 0;  // 0 to 15: coverage
  bool Painted = false;
};

struct FrameA {
  int Width = 0;
  int Height = 0;
  std::vector<PixelA> Pixels;  // Width * Height, rows top to bottom

  // One premultiplied colour a pixel: transparent where unpainted, else the palette colour
  // (black past its end) at the alpha of the level.
  std::vector<image::RGBA8> Colors(std::span<const pal::Color> palette) const;
  image::RGBA RGBA(std::span<const pal::Color> palette) const;
};

struct SpriteA {
  std::vector<pal::Color> Palette;  // the file's 256 colours, or empty when read without them
  std::vector<FrameA> Frames;
};

struct PixelG {
  std::uint8_t Value = 0;  // 0 to 15
  bool Painted = false;
};

struct FrameG {
  int Width = 0;
  int Height = 0;
  std::vector<PixelG> Pixels;
};

// Variant A; `with_table` when the file begins with its colour table (every game file does).
Result<SpriteA> DecodeA(std::span<const std::uint8_t> data, bool with_table);
// Variant G.
Result<std::vector<FrameG>> DecodeG(std::span<const std::uint8_t> data);
// A font's advance table: one 32-bit advance a glyph.
Result<std::vector<int>> Advances(std::span<const std::uint8_t> data);

}  // namespace vellmark::spr16
