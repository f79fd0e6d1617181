// Builds palette files and colour tables byte for byte for tests.
//
// A colour table is 4 bytes an entry: blue, green, red, then one byte the game does not read.
// A palette file (.pal) is framed like a BMP: "BM", 52 more header bytes the reader skips, and
// a 256-entry colour table from offset 54 (1078 bytes in all). The owner-table file is sixteen
// 256-entry colour tables back to back (16384 bytes), table t at 1024 * t.
#pragma once

#include <cstdint>
#include <vector>

namespace vellmark::testkit {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

// The colour table of `colours`, padded with black to `entries` entries; `unused` fills the
// fourth byte of each entry.
std::vector<std::uint8_t> colourTable(const std::vector<Rgb>& colours, std::size_t entries = 256,
                                      std::uint8_t unused = 0);

// A palette file holding `colours` (padded with black to 256).
std::vector<std::uint8_t> palFile(const std::vector<Rgb>& colours);

// An owner-table file from up to sixteen tables (missing ones are black).
std::vector<std::uint8_t> ownerTablesFile(const std::vector<std::vector<Rgb>>& tables);

}  // namespace vellmark::testkit
