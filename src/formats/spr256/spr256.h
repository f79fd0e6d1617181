// .256 sprite files: the pictures of units, buildings, objects, effects and much screen art.
// Frames of 8-bit palette indices, each a run-length coded grid with transparent runs that
// must cover the grid exactly, closed by a trailer that counts the frames and says whether
// the file carries its own 256-colour table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "errs/errs.h"
#include "formats/pal/pal.h"
#include "image/image.h"

namespace vellmark::spr256 {

// Grids are allocated before their blocks are read, and blank-row operations let a one-byte
// block cover 63 rows of any width, so a short file could declare enormous frames. A frame
// may have no more rows than its block can cover, and a sprite no more pixels than this.
inline constexpr std::uint64_t kPixelBudget = 64ull << 20;

struct Pixel {
  std::uint8_t Index = 0;
  bool Opaque = false;
};

struct Frame {
  int Width = 0;
  int Height = 0;
  std::vector<Pixel> Pixels;  // Width * Height, rows top to bottom

  // The frame drawn with a colour table: the entry of each opaque pixel, transparent elsewhere.
  image::RGBA RGBA(const std::array<image::RGBA8, 256>& table) const;
};

struct Sprite {
  bool HasPalette = false;
  std::vector<pal::Color> Palette;  // the file's 256 colours, or empty
  std::vector<Frame> Frames;

  // The sprite's own table, opaque; nothing when it has none.
  std::optional<std::array<image::RGBA8, 256>> Table() const;
};

Result<Sprite> Decode(std::span<const std::uint8_t> data);

}  // namespace vellmark::spr256
