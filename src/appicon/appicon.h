// The program's window icons: one embedded 256 x 256 PNG per program, turned once into every
// icon size the window system asks for.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "errs/errs.h"
#include "image/image.h"

namespace vellmark::appicon {

// The program whose icon is wanted: "vellmark" (the game), "mapedit" (the editor), "starter".
using Name = std::string_view;

// The icon sizes, in the order Images lists them.
inline constexpr std::array<int, 7> Sizes = {16, 24, 32, 48, 64, 128, 256};

using ImageList = std::vector<image::NRGBA>;

// The icons of a program, one per size in Sizes order (non-premultiplied RGBA); an empty list
// for a name without an embedded icon. The list is decoded once per name and kept for the
// life of the process, shared by every caller. Safe to call from any thread.
const ImageList& Images(Name name);

// Decodes a PNG into non-premultiplied RGBA.
errs::Result<image::NRGBA> decodePNG(std::span<const std::uint8_t> data);

// The whole picture scaled to width x height with the cubic convolution kernel of Keys
// (a = -0.5, support 2), widened when shrinking so that every source pixel counts. Colours
// are filtered weighted by their alpha, so transparent pixels lend no colour to their
// neighbours.
image::NRGBA scaleCubic(const image::NRGBA& src, int width, int height);

}  // namespace vellmark::appicon
