#include "testkit/spr_builder.h"

#include <algorithm>
#include <stdexcept>

#include "bytesio/bytesio.h"

namespace vellmark::testkit {

std::vector<std::uint8_t> spriteFile(const SprFile& file) {
  bytesio::Writer w;
  if (file.table) w.bytes(colourTable(*file.table));
  for (const SprFrame& f : file.frames) {
    w.u32(f.width);
    w.u32(f.height);
    w.u32(f.block_size.value_or(static_cast<std::uint32_t>(f.block.size())));
    w.bytes(f.block);
  }
  w.bytes(file.filler);
  const auto count = static_cast<std::uint32_t>(file.frames.size());
  w.u32(file.trailer.value_or(count | (file.has_table_bit ? 0x80000000u : 0)));
  return w.take();
}

std::vector<std::uint8_t> rle256(std::uint32_t w, std::uint32_t h, const std::vector<int>& pixels) {
  if (pixels.size() != std::size_t{w} * h) throw std::invalid_argument("testkit: rle256 grid size");
  std::vector<std::uint8_t> out;
  std::uint32_t blank = 0;
  auto flushBlank = [&] {
    for (; blank > 0;) {
      const std::uint32_t n = std::min<std::uint32_t>(blank, 63);
      out.push_back(static_cast<std::uint8_t>(0x40 | n));
      blank -= n;
    }
  };
  for (std::uint32_t y = 0; y < h; ++y) {
    const int* row = pixels.data() + std::size_t{y} * w;
    if (std::all_of(row, row + w, [](int p) { return p < 0; })) {
      ++blank;
      continue;
    }
    flushBlank();
    for (std::uint32_t x = 0; x < w;) {
      const bool opaque = row[x] >= 0;
      std::uint32_t n = 0;
      while (x + n < w && n < 63 && (row[x + n] >= 0) == opaque) ++n;
      if (opaque) {
        out.push_back(static_cast<std::uint8_t>(n));
        for (std::uint32_t k = 0; k < n; ++k) out.push_back(static_cast<std::uint8_t>(row[x + k]));
      } else {
        out.push_back(static_cast<std::uint8_t>(0x80 | n));
      }
      x += n;
    }
  }
  flushBlank();
  return out;
}

std::vector<std::uint8_t> rle16a(std::uint32_t w,
                                 const std::vector<std::optional<Pixel16a>>& pixels) {
  (void)w;  // the coding runs across rows; whole-row skips are left to hand-made blocks
  bytesio::Writer out;
  for (std::size_t i = 0; i < pixels.size();) {
    const bool painted = pixels[i].has_value();
    std::size_t n = 0;
    while (i + n < pixels.size() && n < 0x3FFF && pixels[i + n].has_value() == painted) ++n;
    if (painted) {
      out.u16(static_cast<std::uint16_t>(n));
      for (std::size_t k = 0; k < n; ++k) {
        const Pixel16a p = *pixels[i + k];
        out.u16(static_cast<std::uint16_t>(p.index << 1 | (p.level & 0x0F) << 9));
      }
    } else {
      out.u16(static_cast<std::uint16_t>(0x8000 | n));
    }
    i += n;
  }
  return out.take();
}

std::vector<std::uint8_t> rle16g(std::uint32_t w,
                                 const std::vector<std::optional<std::uint8_t>>& pixels) {
  (void)w;
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < pixels.size();) {
    if (!pixels[i]) {
      std::size_t n = 0;
      while (i + n < pixels.size() && n < 63 && !pixels[i + n]) ++n;
      out.push_back(static_cast<std::uint8_t>(0x80 | n));
      i += n;
      continue;
    }
    std::size_t n = 0;  // painted pixels in this run
    while (i + n < pixels.size() && n < 126 && pixels[i + n]) ++n;
    // A run that ends on a pair whose second value is 0 would lose it: end one pixel early.
    if (n % 2 == 0 && (*pixels[i + n - 1] & 0x0F) == 0) --n;
    if (n == 0) n = 1;
    const std::size_t bytes = (n + 1) / 2;
    out.push_back(static_cast<std::uint8_t>(bytes));
    for (std::size_t k = 0; k < bytes; ++k) {
      const std::uint8_t lo = *pixels[i + 2 * k] & 0x0F;
      const std::uint8_t hi = 2 * k + 1 < n ? (*pixels[i + 2 * k + 1] & 0x0F) : 0;
      out.push_back(static_cast<std::uint8_t>(lo | hi << 4));
    }
    i += n;
  }
  return out;
}

}  // namespace vellmark::testkit
