#include "render/text/font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/text/testglyph.h"

namespace vellmark::text {
namespace {

using testing::GlyphRows;

// A font whose glyph i (byte 32 + i) is a 1x1 dot; n glyphs in all.
Font dots(int n, std::int64_t selector) {
  Font f;
  f.Spacing = 0;
  f.Selector = selector;
  for (int i = 0; i < n; ++i) f.Glyphs.push_back(GlyphRows({"f"}, 1));
  return f;
}

TEST(Font, AbsentFontDrawsAndMeasuresNothing) {
  EXPECT_EQ(Height(nullptr), 0);
  EXPECT_EQ(Advance(nullptr, "abc"), 0);
  EXPECT_EQ(Measure(nullptr, "abc"), (std::pair<std::int64_t, int>{0, 0}));
  image::RGBA dst = image::RGBA::make(4, 4);
  const image::RGBA before = dst;
  Draw(nullptr, &dst, "abc", 0, 0, Color{255, 255, 255, 255});
  EXPECT_EQ(dst, before);
  const Font empty;
  EXPECT_EQ(empty.GlyphFor('a'), nullptr);
  EXPECT_EQ(empty.index('a'), -1);
}

TEST(Font, GlyphIndexWithAndWithoutTheRemap) {
  const Font remapped = dots(224, 1);
  const Font plain = dots(224, 0);
  const Font short_font = dots(40, 0);
  struct Case {
    const Font* font;
    std::uint8_t code;
    int want;
  };
  const Case cases[] = {
      {&plain, 0x00, 0},
      {&plain, 0x1F, 0},
      {&plain, 0x20, 0},
      {&plain, 'A', 33},
      {&plain, 0x80, 96},
      {&plain, 0xEF, 0xEF - 32},
      {&remapped, 0x80, 144},
      {&remapped, 0xAF, 0xDF - 32},
      {&remapped, 0xB0, 0xB0 - 32},
      {&remapped, 0xE0, 0xF0 - 32},
      {&remapped, 0xEF, 223},
      {&remapped, 0xF0, 0xF0 - 32},
      {&remapped, 0xFF, 0xFF - 32},
      {&short_font, 'G', 39},
      {&short_font, 'H', 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.font->index(c.code), c.want)
        << "selector " << c.font->Selector << " byte " << int(c.code);
  }
}

TEST(Font, PenWalk) {
  Font f;
  f.Spacing = 2;
  f.Glyphs.push_back(GlyphRows(std::vector<std::string>(9, "..."), 3));  // space, 9 rows high
  f.Glyphs.push_back(GlyphRows({"1"}, 4));                               // '!'
  f.Glyphs.push_back(GlyphRows({"1"}, -5));                              // '"' steps back
  EXPECT_EQ(f.Advance(" "), 3 + 2 + 4);
  EXPECT_EQ(f.Advance("\x01"), 9);  // control bytes walk as the space
  EXPECT_EQ(f.Advance("!!"), 12);
  EXPECT_EQ(f.Advance("!\"!"), 12);  // the negative step is not taken
}

TEST(Font, MeasureCountsInkPastTheAdvance) {
  Font f;
  f.Spacing = 0;
  f.Glyphs.push_back(GlyphRows({"..", ".."}, 2));
  f.Glyphs.push_back(GlyphRows({"....1", "....."}, 1));    // '!' inks column 4
  f.Glyphs.push_back(GlyphRows({"1", "1", "1", "1"}, 1));  // '"' is the tallest glyph
  EXPECT_EQ(f.Advance("!"), 1);
  EXPECT_EQ(f.Measure("!"), (std::pair<std::int64_t, int>{5, 4}));
  EXPECT_EQ(f.Measure("!!"), (std::pair<std::int64_t, int>{6, 4}));
  EXPECT_EQ(f.Measure(""), (std::pair<std::int64_t, int>{0, 0}));
}

// "!\"" painted in the shaded mode at (1, 0) on a 6x3 picture: each byte's glyph lands at its
// pen offset, each level shades the colour, unpainted pixels keep the background.
TEST(Font, PaintsAKnownStringToKnownPixels) {
  Font f;
  f.Spacing = 1;
  f.Glyphs.push_back(GlyphRows({"."}, 1));
  f.Glyphs.push_back(GlyphRows({"f.", ".5"}, 2));
  f.Glyphs.push_back(GlyphRows({"0", "f"}, 1));
  image::RGBA dst = image::RGBA::make(6, 3);
  const Color bg{9, 9, 9, 255};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) dst.set(x, y, bg);
  const Color c{150, 60, 30, 255};
  f.Draw(dst, "!\"", 1, 0, c);

  const Color full = c;
  const Color third{50, 20, 10, 255};
  const Color black{0, 0, 0, 255};
  const std::vector<std::vector<Color>> want = {
      {bg, full, bg, bg, black, bg},
      {bg, bg, third, bg, full, bg},
      {bg, bg, bg, bg, bg, bg},
  };
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) {
      const Color got = dst.at(x, y);
      const Color w = want[y][x];
      EXPECT_EQ(got, w) << "at " << x << "," << y << " got " << int(got.r) << " " << int(got.g)
                        << " " << int(got.b) << " " << int(got.a);
    }
  EXPECT_TRUE(f.PaintedAt("!\"", 1, 0, 2, 1));
  EXPECT_FALSE(f.PaintedAt("!\"", 1, 0, 2, 0));
  EXPECT_TRUE(f.PaintedAt("!\"", 1, 0, 4, 0));  // level 0 is still painted
  EXPECT_FALSE(f.PaintedAt("!\"", 1, 0, 5, 0));
}

TEST(Font, DrawModes) {
  const Color under{200, 100, 0, 255};
  const Color c{0, 250, 50, 128};
  struct Case {
    const char* name;
    bool coverage;
    DrawMode mode;
    char level;
    Color want;
  };
  const Case cases[] = {
      {"flat ignores the level", false, DrawMode::Flat, '3', c},
      {"shaded level 0 is black", true, DrawMode::Shaded, '0', Color{0, 0, 0, 128}},
      {"over on a plain glyph shades", false, DrawMode::Over, '5', Color{0, 83, 16, 128}},
      {"over level 15 takes the colour", true, DrawMode::Over, 'f', c},
      {"over level 5 blends", true, DrawMode::Over, '5',
       Color{static_cast<std::uint8_t>((200 * 10 + 7) / 15),
             static_cast<std::uint8_t>((100 * 10 + 250 * 5 + 7) / 15),
             static_cast<std::uint8_t>((50 * 5 + 7) / 15), 128}},
  };
  for (const Case& k : cases) {
    Font f;
    f.Glyphs.push_back(GlyphRows({"."}, 1));
    f.Glyphs.push_back(GlyphRows({std::string(1, k.level)}, 1, k.coverage));
    image::RGBA dst = image::RGBA::make(1, 1);
    dst.set(0, 0, under);
    f.paint(dst, "!", 0, 0, k.mode, c);
    EXPECT_EQ(dst.at(0, 0), k.want) << k.name;
  }
}

TEST(Font, ShortPixelListsAndClipping) {
  Font f;
  f.Glyphs.push_back(GlyphRows({"."}, 1));
  Glyph g = GlyphRows({"ff", "ff", "ff"}, 2);
  g.Pixels.resize(3);  // the first row and one pixel of the second
  f.Glyphs.push_back(g);
  image::RGBA dst = image::RGBA::make(2, 3);
  const Color c{10, 20, 30, 255};
  f.Draw(dst, "!", 0, 0, c);
  EXPECT_EQ(dst.at(0, 0), c);
  EXPECT_EQ(dst.at(1, 0), c);
  EXPECT_EQ(dst.at(0, 1), c);
  EXPECT_EQ(dst.at(1, 1), Color{});
  EXPECT_EQ(dst.at(0, 2), Color{});

  image::RGBA small = image::RGBA::make(1, 1);
  f.Draw(small, "!", -1, -1, c);  // only the glyph's second column of its second row lands
  EXPECT_EQ(small.at(0, 0), Color{});
  f.Draw(small, "!", -1, 0, c);
  EXPECT_EQ(small.at(0, 0), c);
}

}  // namespace
}  // namespace vellmark::text
