#include "testkit/bmp_builder.h"

#include <cstdlib>
#include <stdexcept>

#include "bytesio/bytesio.h"

namespace vellmark::testkit {

std::vector<std::uint8_t> bmpFile(const BmpSpec& spec) {
  const std::size_t width = static_cast<std::size_t>(spec.width < 0 ? 0 : spec.width);
  const std::size_t rows = static_cast<std::size_t>(std::llabs(spec.height));
  const std::size_t bpp = spec.bits / 8;
  if (spec.pixels.size() != width * rows * bpp) {
    throw std::invalid_argument("testkit: BMP pixels do not match width x height");
  }
  const std::size_t stride = (width * bpp + 3) & ~std::size_t{3};
  const std::vector<std::uint8_t> table = colourTable(spec.palette, spec.palette.size());
  const std::uint32_t offset =
      spec.data_offset.value_or(static_cast<std::uint32_t>(54 + table.size()));
  const std::size_t data_end = 54 + table.size() + stride * rows;

  bytesio::Writer w;
  w.bytes(spec.magic.substr(0, 2));
  w.u32(static_cast<std::uint32_t>(data_end));
  w.u32(0);
  w.u32(offset);
  w.u32(spec.info_size);
  w.i32(spec.width);
  w.i32(spec.height);
  w.u16(spec.planes);
  w.u16(spec.bits);
  w.u32(spec.compression);
  w.u32(static_cast<std::uint32_t>(stride * rows));
  w.u32(2835);
  w.u32(2835);
  w.u32(spec.colours_used.value_or(static_cast<std::uint32_t>(spec.palette.size())));
  w.u32(0);
  w.bytes(table);
  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t y = spec.height > 0 ? rows - 1 - r : r;  // the picture row stored r-th
    const std::uint8_t* src = spec.pixels.data() + y * width * bpp;
    for (std::size_t x = 0; x < width; ++x) {
      if (bpp == 3) {
        w.u8(src[3 * x + 2]);
        w.u8(src[3 * x + 1]);
        w.u8(src[3 * x]);
      } else {
        for (std::size_t k = 0; k < bpp; ++k) w.u8(src[bpp * x + k]);
      }
    }
    for (std::size_t k = width * bpp; k < stride; ++k) w.u8(spec.padding);
  }
  return w.take();
}

}  // namespace vellmark::testkit
