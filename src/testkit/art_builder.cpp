#include "testkit/art_builder.h"

#include "bytesio/bytesio.h"
#include "testkit/bmp_builder.h"

namespace vellmark::testkit {

std::vector<std::uint8_t> sheet256(const std::vector<SheetFrame>& frames,
                                   const std::optional<std::vector<Rgb>>& palette) {
  SprFile file;
  file.table = palette;
  file.has_table_bit = palette.has_value();
  for (const SheetFrame& f : frames) {
    file.frames.push_back({f.width, f.height, rle256(f.width, f.height, f.pixels), std::nullopt});
  }
  return spriteFile(file);
}

SheetFrame solidFrame(std::uint32_t width, std::uint32_t height, int index) {
  return SheetFrame{width, height, std::vector<int>(std::size_t{width} * height, index)};
}

std::vector<std::uint8_t> sprite16a(const std::vector<Rgb>& palette,
                                    const std::vector<Frame16a>& frames) {
  SprFile file;
  file.table = palette;
  for (const Frame16a& f : frames) {
    file.frames.push_back({f.width, f.height, rle16a(f.width, f.pixels), std::nullopt});
  }
  return spriteFile(file);
}

std::vector<std::uint8_t> sprite16(const std::vector<Frame16>& frames) {
  SprFile file;
  for (const Frame16& f : frames) {
    file.frames.push_back({f.width, f.height, rle16g(f.width, f.pixels), std::nullopt});
  }
  return spriteFile(file);
}

std::vector<std::uint8_t> advanceTable(const std::vector<std::uint32_t>& advances) {
  bytesio::Writer w;
  for (const std::uint32_t a : advances) w.u32(a);
  return w.take();
}

std::vector<std::uint8_t> bmp24(std::int32_t width, std::int32_t height, Rgb fill,
                                std::optional<Rgb> corner) {
  BmpSpec spec{.bits = 24, .width = width, .height = height};
  for (std::int32_t i = 0; i < width * height; ++i) {
    const Rgb c = i == 0 && corner ? *corner : fill;
    spec.pixels.insert(spec.pixels.end(), {c.r, c.g, c.b});
  }
  return bmpFile(spec);
}

InstallBuilder& withArchive(InstallBuilder& install, const std::string& name,
                            const std::vector<ResFile>& files) {
  return install.without(name).file(name, resArchive(files));
}

}  // namespace vellmark::testkit
