// Dimming by sixteenths through a table over packed 16-bit colours: for what lies behind a
// dialogue, disabled controls and shadows, on RGBA pictures and raw 16-bit surfaces alike.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "errs/errs.h"
#include "image/image.h"

namespace vellmark::backdrop {

// 0: 5-6-5; 1: 5-5-5 (bit 15 ignored on input, 0 on output).
using Layout = std::uint8_t;
// 0: one word per packed value; 1: one word per group of 8 values (low 3 bits of blue shared).
using Mode = std::uint8_t;

struct Lookup {
  backdrop::Layout Layout = 0;
  backdrop::Mode Mode = 0;
  std::uint8_t Level = 0;  // sixteenths of each channel removed, 0..16
  std::vector<std::uint16_t> words;

  std::uint16_t Word(std::uint16_t packed) const;
  // The dimmed colour, alpha unchanged.
  image::RGBA8 Color(image::RGBA8 c) const;
  // Dims the pixels inside both rectangles and the picture, up to `passes` times each.
  void Apply(image::RGBA* pic, image::Rect a, image::Rect b, int passes) const;
  // Dims a raw surface of little-endian packed pixels in place.
  Status Remap(std::span<std::uint8_t> bytes, std::int64_t width, std::int64_t height,
               std::int64_t stride, image::Rect a, image::Rect b) const;
  // The table as a 256 x 256 picture: packed value v at (v mod 256, v / 256).
  image::RGBA Texture() const;
};

Result<Lookup> NewLevel(Layout layout, Mode mode, std::uint8_t level);
// The dialogue backdrop's level 3.
Result<Lookup> New(Layout layout, Mode mode);

}  // namespace vellmark::backdrop
