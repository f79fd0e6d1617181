// The opaque colour shared by the image formats, the game's palette files (.pal, one
// 256-colour table) and owner tables (sixteen tables, one per owner colour), and reduction of
// any picture to at most 256 colours by median cut.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "errs/errs.h"
#include "image/image.h"

namespace vellmark::pal {

// The colour of the game's pictures and palettes: always opaque.
struct Color {
  std::uint8_t R = 0, G = 0, B = 0;

  image::RGBA8 Opaque() const { return image::RGBA8{R, G, B, 255}; }
  friend bool operator==(const Color&, const Color&) = default;
};

using Palette = std::array<Color, 256>;
using OwnerTables = std::array<Palette, 16>;

// A palette file: a BMP-framed file whose 256 entries (blue, green, red, unused) start at 54.
Result<Palette> Decode(std::span<const std::uint8_t> data);
// The owner-table file: exactly sixteen tables of 256 four-byte entries.
Result<OwnerTables> DecodeOwnerTables(std::span<const std::uint8_t> data);

// A width x height picture filled row by row from `colours` (copied as given); pixels past
// the end of the list stay transparent, colours past the picture are ignored.
image::RGBA Picture(int width, int height, std::span<const image::RGBA8> colours);

// Median-cut reduction to at most n colours (1 to 256). The result is fully determined by the
// pixels and n; alpha is ignored after conversion to straight colour.
Result<image::Paletted> Reduce(const image::RGBA& img, int n);
Result<image::Paletted> Reduce(const image::NRGBA& img, int n);
Result<image::Paletted> Reduce(const image::Paletted& img, int n);

}  // namespace vellmark::pal
