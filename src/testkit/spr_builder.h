// Builds .16 and .256 sprite files byte for byte for tests.
//
// Both formats: an optional 1024-byte colour table (256 entries of blue, green, red, unused),
// then the frames back to back, each a 12-byte header (width, height, block size, all 32-bit
// little-endian) followed by its run-length block, then any filler, then a 4-byte trailer
// whose low 31 bits count the frames. In .256 files trailer bit 31 says the table is there.
//
// Block codings:
//   .256  control byte b, count n = b & 0x3F; b >> 6: 0 literal (n index bytes follow),
//         1 n blank rows, 2 and 3 skip n transparent pixels.
//   .16a  16-bit control word w, n = w & 0x3FFF; w >> 14: 0 literal (n pixel words follow,
//         index in bits 1-8, level in bits 9-12), 2 skip n pixels, 1 and 3 skip n rows.
//   .16   control byte b, n = b & 0x3F; b >> 6: 0 literal (n bytes of two 4-bit values, low
//         nibble first; a run's last byte paints its high nibble only when it is not 0),
//         1 skip n rows, 2 and 3 skip n pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "testkit/pal_builder.h"

namespace vellmark::testkit {

struct SprFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> block;
  std::optional<std::uint32_t> block_size;  // the stored size; block.size() when unset
};

struct SprFile {
  std::optional<std::vector<Rgb>> table;  // written first when set (padded to 256 colours)
  std::vector<SprFrame> frames;
  std::vector<std::uint8_t> filler;      // between the last frame and the trailer
  std::optional<std::uint32_t> trailer;  // frames.size() (| bit 31 when has_table_bit) if unset
  bool has_table_bit = false;            // .256: set bit 31 of the default trailer
};

std::vector<std::uint8_t> spriteFile(const SprFile& file);

// A .256 block for a w x h grid of pixels, top row first, each an index or -1 (transparent):
// wholly transparent rows become blank-row operations, other runs literals and skips.
std::vector<std::uint8_t> rle256(std::uint32_t w, std::uint32_t h, const std::vector<int>& pixels);

// A .16a pixel (index and level) and a block of them; std::nullopt pixels stay unpainted.
struct Pixel16a {
  std::uint8_t index = 0;
  std::uint8_t level = 0;
};
std::vector<std::uint8_t> rle16a(std::uint32_t w,
                                 const std::vector<std::optional<Pixel16a>>& pixels);

// A .16 (font) block of 4-bit values; std::nullopt pixels stay unpainted.
std::vector<std::uint8_t> rle16g(std::uint32_t w,
                                 const std::vector<std::optional<std::uint8_t>>& pixels);

}  // namespace vellmark::testkit
