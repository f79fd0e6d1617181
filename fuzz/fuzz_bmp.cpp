// BMP decoding at both depths; a decoded 8-bit picture must survive an encode and decode.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/bmp/bmp.h"
#include "image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  if (auto img = vellmark::bmp::Decode(in)) {
    (void)img->SubRGBA(vellmark::image::Rect{-1, -1, 3, 2});
  }
  (void)vellmark::bmp::DecodeRGBA(in);
  if (auto pic = vellmark::bmp::DecodePaletted(in)) {
    auto bytes = vellmark::bmp::EncodePaletted(*pic);
    if (!bytes) __builtin_trap();
    auto back = vellmark::bmp::DecodePaletted(*bytes);
    if (!back || back->pix != pic->pix || back->palette != pic->palette) __builtin_trap();
  }
  return 0;
}
