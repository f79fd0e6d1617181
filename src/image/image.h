// Pictures in memory: 8-bit RGBA pictures and paletted pictures, the one set of picture types
// of the whole program. Pixels are stored row by row, top row first, with no padding; a
// picture's origin is always (0, 0).
//
// RGBA holds premultiplied colour (as pictures are composed and drawn); NRGBA holds straight
// colour (as files and icons store it). For the game's art, which is opaque or fully
// transparent pixel by pixel, the two hold the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellmark::image {

struct RGBA8 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const RGBA8&, const RGBA8&) = default;
};

// The straight form of a premultiplied colour (a fully transparent one is transparent black),
// and the premultiplied form of a straight one.
RGBA8 straight(RGBA8 premultiplied);
RGBA8 premultiplied(RGBA8 straight);
// The straight form worked out at 16 bits a channel and rounded down, as the file writers and
// colour reduction store it: for a partly transparent colour it may lie one below `straight`.
// Channels above alpha (not a valid premultiplied colour) give 255.
RGBA8 straightFloor(RGBA8 premultiplied);

// A rectangle [x0, x1) x [y0, y1).
struct Rect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int dx() const { return x1 - x0; }
  int dy() const { return y1 - y0; }
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

enum class Alpha { Premultiplied, Straight };

template <Alpha kind>
struct BasicRGBA {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pix;  // 4 bytes a pixel: r, g, b, a

  // A transparent picture; sizes below zero count as zero.
  static BasicRGBA make(int width, int height);

  bool empty() const { return width <= 0 || height <= 0; }
  Rect bounds() const { return {0, 0, width, height}; }
  std::size_t offset(int x, int y) const {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(x)) *
           4;
  }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  // The pixel at (x, y); transparent black outside the picture.
  RGBA8 at(int x, int y) const;
  // Sets the pixel at (x, y); nothing outside the picture.
  void set(int x, int y, RGBA8 c);
  // A copy of the part of the picture inside r (clipped to the picture), with origin (0, 0).
  BasicRGBA sub(Rect r) const;

  friend bool operator==(const BasicRGBA&, const BasicRGBA&) = default;
};

using RGBA = BasicRGBA<Alpha::Premultiplied>;
using NRGBA = BasicRGBA<Alpha::Straight>;

struct Paletted {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pix;  // one palette index a pixel
  std::vector<RGBA8> palette;     // premultiplied colours

  static Paletted make(int width, int height);

  bool empty() const { return width <= 0 || height <= 0; }
  Rect bounds() const { return {0, 0, width, height}; }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  // The index at (x, y); 0 outside the picture.
  std::uint8_t index(int x, int y) const {
    return inside(x, y) ? pix[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                              static_cast<std::size_t>(x)]
                        : 0;
  }
  void setIndex(int x, int y, std::uint8_t i) {
    if (inside(x, y))
      pix[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
          static_cast<std::size_t>(x)] = i;
  }
  // The colour of the pixel at (x, y); transparent black outside the picture or the palette.
  RGBA8 at(int x, int y) const;
  // The picture with every index replaced by its palette colour.
  RGBA toRGBA() const;

  friend bool operator==(const Paletted&, const Paletted&) = default;
};

// The other alpha form of a whole picture.
RGBA toPremultiplied(const NRGBA& p);
NRGBA toStraight(const RGBA& p);

}  // namespace vellmark::image
