#include "formats/bmp/bmp.h"

namespace vellmark::bmp {

pal::Color Image::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width || y >= Height) return pal::Color{};
  const std::size_t i =
      static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x);
  return i < Pix.size() ? Pix[i] : pal::Color{};
}

std::optional<image::RGBA> Image::RGBA() const {
  if (Width <= 0 || Height <= 0) return std::nullopt;
  return SubRGBA(image::Rect{0, 0, Width, Height});
}

image::RGBA Image::SubRGBA(image::Rect r) const {
  image::RGBA out = image::RGBA::make(r.dx(), r.dy());
  for (int j = 0; j < out.height; ++j) {
    for (int i = 0; i < out.width; ++i) {
      // At answers black for points outside the image, which is what those pixels show.
      out.set(i, j, At(r.x0 + i, r.y0 + j).Opaque());
    }
  }
  return out;
}

}  // namespace vellmark::bmp
