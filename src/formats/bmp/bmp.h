// Uncompressed Windows BMP files of the two kinds the game ships: 24-bit true colour and
// 8-bit with a colour table. Every other variant is refused. 8-bit files can be written.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "errs/errs.h"
#include "formats/pal/pal.h"
#include "image/image.h"

namespace vellmark::bmp {

struct Image {
  int Width = 0;
  int Height = 0;
  std::vector<pal::Color> Pix;  // Width * Height, rows top to bottom

  // The pixel at (x, y), black outside the image.
  pal::Color At(int x, int y) const;
  // The whole image as an opaque RGBA picture; nothing when it has no pixels.
  std::optional<image::RGBA> RGBA() const;
  // A new picture of the rectangle's size with its origin at (0, 0); pixels the image lacks
  // are opaque black.
  image::RGBA SubRGBA(image::Rect r) const;
};

// A 24-bit file.
Result<Image> Decode(std::span<const std::uint8_t> data);
// A 24-bit file as an opaque RGBA picture.
Result<image::RGBA> DecodeRGBA(std::span<const std::uint8_t> data);
// An 8-bit file: its indices, and its colour table (opaque) as the palette.
Result<image::Paletted> DecodePaletted(std::span<const std::uint8_t> data);
// An 8-bit file of a paletted picture (1 to 256 palette colours), rows stored bottom-up.
Result<std::vector<std::uint8_t>> EncodePaletted(const image::Paletted& img);

}  // namespace vellmark::bmp
