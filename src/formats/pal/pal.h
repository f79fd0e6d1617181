// Colours and pictures shared by the image formats, the game's palette files (.pal, one
// 256-colour table) and owner tables (sixteen tables, one per owner colour), and reduction of
// any picture to at most 256 colours by median cut.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "errs/errs.h"

namespace vellmark::pal {

// An 8-bit colour with alpha. In RGBAImage and in palettes the channels are premultiplied.
struct RGBA {
  std::uint8_t R = 0, G = 0, B = 0, A = 0;
  friend bool operator==(const RGBA&, const RGBA&) = default;
};

// The colour of the game's pictures and palettes: always opaque.
struct Color {
  std::uint8_t R = 0, G = 0, B = 0;
  RGBA Opaque() const { return RGBA{R, G, B, 255}; }
  friend bool operator==(const Color&, const Color&) = default;
};

// The non-premultiplied form of a premultiplied colour (a fully transparent one is black).
RGBA straight(RGBA premultiplied);

// A rectangle of pixels [X0, X1) x [Y0, Y1).
struct Rect {
  int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  int Dx() const { return X1 - X0; }
  int Dy() const { return Y1 - Y0; }
  bool Empty() const { return X0 >= X1 || Y0 >= Y1; }
  bool Contains(int x, int y) const { return x >= X0 && x < X1 && y >= Y0 && y < Y1; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// An RGBA picture, premultiplied, four bytes a pixel, rows top to bottom.
struct RGBAImage {
  Rect Bounds;
  std::vector<std::uint8_t> Pix;

  RGBAImage() = default;
  explicit RGBAImage(Rect bounds);
  // The pixel at (x, y), or transparent outside the bounds.
  RGBA At(int x, int y) const;
  void Set(int x, int y, RGBA c);
};

// The same with straight (non-premultiplied) alpha.
struct NRGBAImage {
  Rect Bounds;
  std::vector<std::uint8_t> Pix;

  NRGBAImage() = default;
  explicit NRGBAImage(Rect bounds);
  RGBA At(int x, int y) const;
  void Set(int x, int y, RGBA c);
};

// A paletted picture: one palette index a pixel; colours premultiplied.
struct PalettedImage {
  Rect Bounds;
  std::vector<std::uint8_t> Pix;
  std::vector<RGBA> Palette;

  PalettedImage() = default;
  PalettedImage(Rect bounds, std::vector<RGBA> palette);
  std::uint8_t IndexAt(int x, int y) const;  // 0 outside the bounds
  void SetIndex(int x, int y, std::uint8_t index);
  // The palette colour of a pixel; transparent outside the bounds or the palette.
  RGBA At(int x, int y) const;
};

using Palette = std::array<Color, 256>;
using OwnerTables = std::array<Palette, 16>;

// A palette file: a BMP-framed file whose 256 entries (blue, green, red, unused) start at 54.
Result<Palette> Decode(std::span<const std::uint8_t> data);
// The owner-table file: exactly sixteen tables of 256 four-byte entries.
Result<OwnerTables> DecodeOwnerTables(std::span<const std::uint8_t> data);

// A width x height picture filled row by row from `colours` (copied as given); pixels past
// the end of the list stay transparent, colours past the picture are ignored.
RGBAImage Picture(int width, int height, std::span<const RGBA> colours);

// Median-cut reduction to at most n colours (1 to 256). The result is fully determined by the
// pixels and n; alpha is ignored after conversion to straight colour.
Result<PalettedImage> Reduce(const RGBAImage& img, int n);
Result<PalettedImage> Reduce(const NRGBAImage& img, int n);
Result<PalettedImage> Reduce(const PalettedImage& img, int n);

}  // namespace vellmark::pal
