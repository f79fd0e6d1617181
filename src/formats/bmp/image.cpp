#include "formats/bmp/bmp.h"

namespace vellmark::bmp {

pal::Color Image::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width || y >= Height) return pal::Color{};
  const std::size_t i =
      static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x);
  return i < Pix.size() ? Pix[i] : pal::Color{};
}

std::optional<pal::RGBAImage> Image::RGBA() const {
  if (Width <= 0 || Height <= 0) return std::nullopt;
  return SubRGBA(pal::Rect{0, 0, Width, Height});
}

pal::RGBAImage Image::SubRGBA(pal::Rect r) const {
  const int w = r.Dx() > 0 ? r.Dx() : 0;
  const int h = r.Dy() > 0 ? r.Dy() : 0;
  pal::RGBAImage out(pal::Rect{0, 0, w, h});
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      // At answers black for points outside the image, which is what those pixels show.
      out.Set(i, j, At(r.X0 + i, r.Y0 + j).Opaque());
    }
  }
  return out;
}

}  // namespace vellmark::bmp
