// Palette and owner-table decoding, and median-cut reduction of pictures made from the input.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/pal/pal.h"
#include "image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  (void)vellmark::pal::Decode(in);
  (void)vellmark::pal::DecodeOwnerTables(in);
  if (size < 2) return 0;
  // Byte 0 picks the colour count, byte 1 the width; the rest are RGBA pixels.
  const int n = data[0] + 1;
  const int width = data[1] % 32 + 1;
  const std::size_t pixels = (size - 2) / 4;
  const int height = static_cast<int>(pixels / static_cast<std::size_t>(width));
  auto img = vellmark::image::NRGBA::make(width, height);
  for (int i = 0; i < width * height; ++i) {
    const std::uint8_t* p = data + 2 + 4 * i;
    img.set(i % width, i / width, {p[0], p[1], p[2], p[3]});
  }
  auto out = vellmark::pal::Reduce(img, n);
  if (out && out->palette.size() > static_cast<std::size_t>(n)) __builtin_trap();
  if (out) (void)vellmark::pal::Reduce(*out, n);
  auto pre = vellmark::image::RGBA::make(width, height);
  pre.pix = img.pix;
  (void)vellmark::pal::Reduce(pre, n);
  return 0;
}
