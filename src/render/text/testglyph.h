// For tests: glyphs written as rows of characters, '.' an unpainted pixel and a hex digit a
// painted pixel of that level.
#pragma once

#include <climits>
#include <string>
#include <vector>

#include "render/text/font.h"

namespace vellmark::text::testing {

// The advance of a glyph as wide as its box.
inline constexpr int BoxAdvance = INT_MIN;

inline Glyph GlyphRows(const std::vector<std::string>& rows, int advance = BoxAdvance,
                       bool coverage = false) {
  Glyph g;
  g.Height = static_cast<int>(rows.size());
  g.Width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  for (const std::string& row : rows) {
    for (const char ch : row) {
      if (ch == '.') {
        g.Pixels.push_back(Pixel{});
      } else {
        const int v = ch <= '9' ? ch - '0' : ch - 'a' + 10;
        g.Pixels.push_back(Pixel{static_cast<std::uint8_t>(v), true});
      }
    }
  }
  g.Advance = advance == BoxAdvance ? g.Width : advance;
  g.CoverageLevels = coverage;
  return g;
}

}  // namespace vellmark::text::testing
