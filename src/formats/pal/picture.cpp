#include <algorithm>
#include <cstddef>
#include <utility>

#include "formats/pal/pal.h"

namespace vellmark::pal {

namespace {

std::size_t pixelCount(const Rect& r) {
  if (r.Empty()) return 0;
  return static_cast<std::size_t>(r.Dx()) * static_cast<std::size_t>(r.Dy());
}

std::size_t offsetOf(const Rect& r, int x, int y) {
  return static_cast<std::size_t>(y - r.Y0) * static_cast<std::size_t>(r.Dx()) +
         static_cast<std::size_t>(x - r.X0);
}

RGBA load(const std::vector<std::uint8_t>& pix, std::size_t i) {
  return RGBA{pix[4 * i], pix[4 * i + 1], pix[4 * i + 2], pix[4 * i + 3]};
}

void store(std::vector<std::uint8_t>& pix, std::size_t i, RGBA c) {
  pix[4 * i] = c.R;
  pix[4 * i + 1] = c.G;
  pix[4 * i + 2] = c.B;
  pix[4 * i + 3] = c.A;
}

}  // namespace

RGBA straight(RGBA c) {
  if (c.A == 255) return c;
  if (c.A == 0) return RGBA{};
  // Widen to 16 bits a channel, undo the premultiplication and narrow again.
  const std::uint32_t a = c.A * 0x101u;
  auto un = [a](std::uint8_t v) {
    return static_cast<std::uint8_t>(((v * 0x101u) * 0xFFFFu / a) >> 8);
  };
  return RGBA{un(c.R), un(c.G), un(c.B), c.A};
}

RGBAImage::RGBAImage(Rect bounds) : Bounds(bounds), Pix(4 * pixelCount(bounds), 0) {}

RGBA RGBAImage::At(int x, int y) const {
  if (!Bounds.Contains(x, y)) return RGBA{};
  return load(Pix, offsetOf(Bounds, x, y));
}

void RGBAImage::Set(int x, int y, RGBA c) {
  if (Bounds.Contains(x, y)) store(Pix, offsetOf(Bounds, x, y), c);
}

NRGBAImage::NRGBAImage(Rect bounds) : Bounds(bounds), Pix(4 * pixelCount(bounds), 0) {}

RGBA NRGBAImage::At(int x, int y) const {
  if (!Bounds.Contains(x, y)) return RGBA{};
  return load(Pix, offsetOf(Bounds, x, y));
}

void NRGBAImage::Set(int x, int y, RGBA c) {
  if (Bounds.Contains(x, y)) store(Pix, offsetOf(Bounds, x, y), c);
}

PalettedImage::PalettedImage(Rect bounds, std::vector<RGBA> palette)
    : Bounds(bounds), Pix(pixelCount(bounds), 0), Palette(std::move(palette)) {}

std::uint8_t PalettedImage::IndexAt(int x, int y) const {
  if (!Bounds.Contains(x, y)) return 0;
  return Pix[offsetOf(Bounds, x, y)];
}

void PalettedImage::SetIndex(int x, int y, std::uint8_t index) {
  if (Bounds.Contains(x, y)) Pix[offsetOf(Bounds, x, y)] = index;
}

RGBA PalettedImage::At(int x, int y) const {
  if (!Bounds.Contains(x, y)) return RGBA{};
  const std::uint8_t i = Pix[offsetOf(Bounds, x, y)];
  return i < Palette.size() ? Palette[i] : RGBA{};
}

RGBAImage Picture(int width, int height, std::span<const RGBA> colours) {
  RGBAImage img(Rect{0, 0, width < 0 ? 0 : width, height < 0 ? 0 : height});
  const std::size_t n = std::min(pixelCount(img.Bounds), colours.size());
  for (std::size_t i = 0; i < n; ++i) store(img.Pix, i, colours[i]);
  return img;
}

}  // namespace vellmark::pal
