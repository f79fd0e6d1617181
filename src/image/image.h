// Pictures in memory: 8-bit RGBA (non-premultiplied unless a caller says otherwise) and
// paletted pictures. Pixels are stored row by row, top row first, with no padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellmark::image {

struct RGBA8 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const RGBA8&, const RGBA8&) = default;
};

struct RGBA {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pix;  // 4 bytes a pixel: r, g, b, a

  // A transparent picture; sizes below zero count as zero.
  static RGBA make(int width, int height);

  bool empty() const { return width <= 0 || height <= 0; }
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

  friend bool operator==(const RGBA&, const RGBA&) = default;
};

struct Paletted {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pix;  // one palette index a pixel
  std::vector<RGBA8> palette;

  static Paletted make(int width, int height);

  bool empty() const { return width <= 0 || height <= 0; }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  std::uint8_t index(int x, int y) const {
    return pix[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x)];
  }
  // The colour of the pixel at (x, y); transparent black outside the picture or the palette.
  RGBA8 at(int x, int y) const;
  // The picture with every index replaced by its palette colour.
  RGBA toRGBA() const;

  friend bool operator==(const Paletted&, const Paletted&) = default;
};

}  // namespace vellmark::image
