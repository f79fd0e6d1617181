#include <png.h>

#include <cstring>

#include "appicon/appicon.h"

namespace vellmark::appicon {

namespace {

// Icons are small; anything larger is a broken or hostile file.
constexpr std::uint64_t kMaxSide = 4096;

}  // namespace

errs::Result<image::NRGBA> decodePNG(std::span<const std::uint8_t> data) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&img, data.data(), data.size()) == 0) {
    std::string msg = img.message;
    png_image_free(&img);
    return errs::fail(std::move(msg));
  }
  if (img.width == 0 || img.height == 0 || img.width > kMaxSide || img.height > kMaxSide) {
    png_image_free(&img);
    return errs::fail("png: picture of " + std::to_string(img.width) + " x " +
                      std::to_string(img.height) + " pixels is out of range");
  }
  img.format = PNG_FORMAT_RGBA;
  image::NRGBA out = image::NRGBA::make(static_cast<int>(img.width), static_cast<int>(img.height));
  if (png_image_finish_read(&img, nullptr, out.pix.data(), 0, nullptr) == 0) {
    std::string msg = img.message;
    png_image_free(&img);
    return errs::fail(std::move(msg));
  }
  return out;
}

}  // namespace vellmark::appicon
