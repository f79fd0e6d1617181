// Builds the install's art files for tests: .256 sheets, .16a and .16 sprites and font advance
// tables from pixel grids, and archives of them put into a synthetic install. Bytes follow the
// formats described in spr_builder.h and pal_builder.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testkit/install_builder.h"
#include "testkit/pal_builder.h"
#include "testkit/res_builder.h"
#include "testkit/spr_builder.h"

namespace vellmark::testkit {

// One .256 frame: palette indices, or -1 for a transparent pixel, row by row.
struct SheetFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<int> pixels;
};
// A .256 sheet; with a palette the file carries its 256-colour table (padded with black).
std::vector<std::uint8_t> sheet256(const std::vector<SheetFrame>& frames,
                                   const std::optional<std::vector<Rgb>>& palette);
// A frame of the given size filled with one index.
SheetFrame solidFrame(std::uint32_t width, std::uint32_t height, int index);

// One .16a frame: unpainted pixels are std::nullopt.
struct Frame16a {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::optional<Pixel16a>> pixels;
};
// A .16a sprite with its leading 256-colour table.
std::vector<std::uint8_t> sprite16a(const std::vector<Rgb>& palette,
                                    const std::vector<Frame16a>& frames);

// One .16 (font) frame of 4-bit values; unpainted pixels are std::nullopt.
struct Frame16 {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::optional<std::uint8_t>> pixels;
};
std::vector<std::uint8_t> sprite16(const std::vector<Frame16>& frames);
// A font's advance table: one little-endian 32-bit advance a glyph.
std::vector<std::uint8_t> advanceTable(const std::vector<std::uint32_t>& advances);

// A 24-bit BMP of one colour; with `corner` its top-left pixel takes that colour instead.
std::vector<std::uint8_t> bmp24(std::int32_t width, std::int32_t height, Rgb fill,
                                std::optional<Rgb> corner = std::nullopt);

// Puts an archive of the files (paths inside the archive) into the install in place of the
// builder's own archive of that name ("graphics.res", "main.res" ...).
InstallBuilder& withArchive(InstallBuilder& install, const std::string& name,
                            const std::vector<ResFile>& files);

}  // namespace vellmark::testkit
