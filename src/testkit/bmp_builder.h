// Builds uncompressed BMP files byte for byte for tests.
//
// Layout: "BM", file size (4), reserved (4), pixel-data offset (4); a 40-byte info header:
// size 40, width, height (positive: rows stored bottom-up; negative: top-down), planes (2),
// bits per pixel (2), compression (4), image size (4), two resolutions (4 each), colours used
// (4), important colours (4); then, for 8-bit files, the colour table (blue, green, red,
// unused) from offset 54; then the rows, each padded to a multiple of 4 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testkit/pal_builder.h"

namespace vellmark::testkit {

struct BmpSpec {
  std::uint16_t bits = 24;
  std::int32_t width = 0;
  std::int32_t height = 0;  // rows = |height|; positive stores the bottom row first
  // Pixels of the picture, top row first: red, green, blue at 24 bits; one index at 8 bits.
  std::vector<std::uint8_t> pixels;
  std::vector<Rgb> palette;                   // the colour table, written for any depth
  std::optional<std::uint32_t> colours_used;  // palette.size() when unset
  std::optional<std::uint32_t> data_offset;   // right after the table when unset
  std::uint32_t info_size = 40;
  std::uint16_t planes = 1;
  std::uint32_t compression = 0;
  std::uint8_t padding = 0;  // the value of row padding bytes
  std::string magic = "BM";
};

std::vector<std::uint8_t> bmpFile(const BmpSpec& spec);

}  // namespace vellmark::testkit
