#include "bytesio/bytesio.h"
#include "formats/bmp/bmp.h"
#include "gofmt/gofmt.h"

namespace vellmark::bmp {

Result<std::vector<std::uint8_t>> EncodePaletted(const image::Paletted& img) {
  const int w = img.width;
  const int h = img.height;
  if (w < 1 || h < 1) return errs::fail(gofmt::sprintf("bmp: %dx%d picture", w, h));
  const std::size_t n = img.palette.size();
  if (n < 1 || n > 256) {
    return errs::fail(gofmt::sprintf("bmp: %d palette entries, want 1 to %d", n, 256));
  }
  const std::uint64_t stride = (static_cast<std::uint64_t>(w) + 3) & ~std::uint64_t{3};
  const std::uint64_t offset = 54 + 4 * n;
  const std::uint64_t total = offset + stride * static_cast<std::uint64_t>(h);
  if (total > 0xFFFFFFFFu) {
    return errs::fail(gofmt::sprintf("bmp: %dx%d picture does not fit a 32-bit file size", w, h));
  }

  bytesio::Writer out(static_cast<std::size_t>(total));
  out.bytes("BM");
  out.u32(static_cast<std::uint32_t>(total));
  out.u32(0);
  out.u32(static_cast<std::uint32_t>(offset));
  out.u32(40);
  out.i32(w);
  out.i32(h);
  out.u16(1);
  out.u16(8);
  out.u32(0);
  out.u32(static_cast<std::uint32_t>(stride * static_cast<std::uint64_t>(h)));
  out.u32(0);
  out.u32(0);
  out.u32(static_cast<std::uint32_t>(n));
  out.u32(0);
  for (const image::RGBA8& c : img.palette) {
    const image::RGBA8 s = image::straightFloor(c);
    out.u8(s.b);
    out.u8(s.g);
    out.u8(s.r);
    out.u8(0);
  }
  std::vector<std::uint8_t> bytes = out.take();
  bytes.resize(static_cast<std::size_t>(total), 0);
  for (int y = 0; y < h; ++y) {
    const std::uint64_t row = offset + stride * static_cast<std::uint64_t>(h - 1 - y);
    for (int x = 0; x < w; ++x) {
      const std::uint8_t index = img.index(x, y);
      if (index >= n) {
        return errs::fail(gofmt::sprintf("bmp: pixel (%d,%d) index %d outside the %d-entry palette",
                                         x, y, index, n));
      }
      bytes[row + static_cast<std::uint64_t>(x)] = index;
    }
  }
  return bytes;
}

}  // namespace vellmark::bmp
