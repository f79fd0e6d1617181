#include "render/debugtext/debugtext.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/bitmapface.h"
#include "render/text/capture.h"

namespace vellmark::debugtext {
namespace {

// Each character is one ink pixel in its 6-pixel cell: column c % 6, row (3c) % 11 + 1 below
// the cell's top; `partial` paints with half the colour instead.
class DotFace : public Face {
 public:
  bool partial = false;
  std::int64_t Ascent() const override { return 12 * 64; }
  void DrawString(image::RGBA& dst, std::u32string_view text, std::int64_t dotX, std::int64_t dotY,
                  image::RGBA8 colour) const override {
    const std::int64_t top = (dotY - Ascent()) / 64;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::int64_t c = text[i];
      const int x = static_cast<int>(dotX / 64 + 6 * static_cast<std::int64_t>(i) + c % 6);
      const int y = static_cast<int>(top + (3 * c) % 11 + 1);
      image::RGBA8 ink = colour;
      if (partial) ink = {static_cast<std::uint8_t>(colour.r / 2), 0, 0, colour.a};
      dst.set(x, y, text::Tinted(ink, dst.at(x, y)));
    }
  }
};

bool painted(const text::Glyph& g, int col, int row) {
  return g.Pixels[static_cast<std::size_t>(row * CellWidth + col)].Painted;
}

int paintedCount(const text::Glyph& g) {
  int n = 0;
  for (const text::Pixel& p : g.Pixels) n += p.Painted;
  return n;
}

TEST(DebugText, MasksAreCutByCell) {
  const DotFace face;
  const auto src = buildSource(face);
  ASSERT_TRUE(src.has_value()) << src.error().message();
  EXPECT_EQ(src->Atlas.width, 192);
  EXPECT_EQ(src->Atlas.height, 128);
  // Code 5: face at (5, 5); its shadow at (6, 6) spills into code 6's cell as (0, 6).
  EXPECT_TRUE(painted(src->FaceMasks[5], 5, 5));
  EXPECT_EQ(paintedCount(src->ShadowMasks[5]), 0);
  EXPECT_TRUE(painted(src->ShadowMasks[6], 0, 6));
  EXPECT_TRUE(painted(src->ShadowMasks[6], 1, 9));
  EXPECT_TRUE(painted(src->FaceMasks[6], 0, 8));
  EXPECT_EQ(src->FaceMasks[200].Pixels[0].Level, 0);
  EXPECT_EQ(src->FaceMasks[6].Pixels[8 * 6].Level, 15);
  // Code 233 sits in row 7 of the atlas, column 9.
  EXPECT_TRUE(painted(src->FaceMasks[233], 233 % 6, (3 * 233) % 11 + 1));
}

TEST(DebugText, PartialInkIsRefusedAsAnError) {
  DotFace face;
  face.partial = true;
  const auto src = buildSource(face);
  ASSERT_FALSE(src.has_value());
  EXPECT_EQ(src.error().message(), "debug face contains unsupported ink");
}

TEST(DebugText, WalkPlacesCells) {
  const Source src = *buildSource(DotFace{});
  struct Case {
    std::string text;
    std::int64_t x, y;
    std::vector<std::pair<std::int64_t, std::int64_t>> cells;
  };
  const Case cases[] = {
      {"AB", 10, 20, {{11, 20}, {17, 20}}},
      {"A\nB", 0, 0, {{1, 0}, {1, 16}}},
      {"\xC3\xA9x", 0, 0, {{1, 0}, {7, 0}}},  // e-acute is code 233
      {"\xE2\x82\xAC"
       "x",
       0,
       0,
       {{7, 0}}},  // the euro sign draws nothing but advances
      {"", 0, 0, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::int64_t, std::int64_t>> got;
    WalkWith(src, c.text, c.x, c.y,
             [&](const text::Glyph&, const text::Glyph&, std::int64_t x, std::int64_t y) {
               got.emplace_back(x, y);
             });
    EXPECT_EQ(got, c.cells) << c.text;
  }
  const text::Glyph* seen = nullptr;
  WalkWith(
      src, "\xC3\xA9", 0, 0,
      [&](const text::Glyph& f, const text::Glyph&, std::int64_t, std::int64_t) { seen = &f; });
  EXPECT_EQ(seen, &src.FaceMasks[233]);
}

TEST(DebugText, DrawComposesShadowThenFaceAndRecords) {
  const Source src = *buildSource(DotFace{});
  image::RGBA pic = image::RGBA::make(10, 20);
  text::ResetCapture();
  text::SetCapture();
  DrawWith(src, &pic, "\x06", 0, 0);
  image::RGBA want = image::RGBA::make(10, 20);
  want.set(1, 6, ShadowInk);
  want.set(2, 9, ShadowInk);
  want.set(1, 8, FaceInk);
  EXPECT_EQ(pic, want);
  ASSERT_EQ(text::CapturedLen(), 2);
  EXPECT_EQ(text::Captured()[0].Color, ShadowInk);
  EXPECT_EQ(text::Captured()[1].Color, FaceInk);
  EXPECT_TRUE(text::Captured()[1].SourceOver);
  text::ResetCapture();
  DrawWith(src, nullptr, "x", 0, 0);
}

bool glyphInk(char32_t c, int col, int row) {
  const platform::BitmapGlyph* g = platform::BitmapFaceGlyph(c);
  if (g == nullptr || col < 0 || row < 0 || col >= platform::BitmapFaceColumns ||
      row >= platform::BitmapFaceRows) {
    return false;
  }
  return ((*g)[static_cast<std::size_t>(row)] & (0x10 >> col)) != 0;
}

TEST(DebugText, PlatformFaceCutsIntoFaceAndShadowMasksWithoutRefusal) {
  const auto face = PlatformFace();
  ASSERT_TRUE(face.has_value()) << face.error().message();
  const auto src = buildSource(**face);
  ASSERT_TRUE(src.has_value()) << src.error().message();
  for (const char32_t c : {U'A', U'g', U'|', U'~', U'@'}) {
    for (int row = 0; row < LineHeight; ++row) {
      for (int col = 0; col < CellWidth; ++col) {
        const bool ink = glyphInk(c, col, row);
        EXPECT_EQ(painted(src->FaceMasks[c], col, row), ink)
            << static_cast<char>(c) << " " << col << "," << row;
        // The shadow lies one pixel right and down, beneath the face.
        EXPECT_EQ(painted(src->ShadowMasks[c], col, row), !ink && glyphInk(c, col - 1, row - 1))
            << static_cast<char>(c) << " " << col << "," << row;
      }
    }
  }
  // The capitals start two rows below the line's top: the top bar of "T" is row 2, columns 0-4.
  for (int col = 0; col < 5; ++col) EXPECT_TRUE(painted(src->FaceMasks['T'], col, 2));
  EXPECT_EQ(paintedCount(src->FaceMasks['T']), 11);
  // The descender of "g" reaches below the baseline; the space and codes beyond ASCII are empty.
  EXPECT_TRUE(painted(src->FaceMasks['g'], 1, 10));
  for (const int c : {0, 32, 127, 233}) {
    EXPECT_EQ(paintedCount(src->FaceMasks[static_cast<std::size_t>(c)]), 0) << c;
    EXPECT_EQ(paintedCount(src->ShadowMasks[static_cast<std::size_t>(c)]), 0) << c;
  }
}

TEST(DebugText, DrawUsesThePlatformFace) {
  const image::RGBA8 bg{40, 40, 40, 255};
  image::RGBA pic = image::RGBA::make(24, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 24; ++x) pic.set(x, y, bg);
  image::RGBA want = pic;
  Draw(&pic, "", 0, 0);
  Draw(nullptr, "T.", 0, 0);
  EXPECT_EQ(pic, want);
  Draw(&pic, "T.", 3, 1);
  const image::RGBA8 shade = text::Tinted(ShadowInk, bg);
  // "T": bar at row 1 + 2 from x 4 to 8, stem at x 6 down to row 9; its shadow one down, right.
  for (int x = 4; x <= 8; ++x) want.set(x, 3, FaceInk);
  for (int y = 4; y <= 9; ++y) want.set(6, y, FaceInk);
  for (int x = 5; x <= 9; ++x) want.set(x, 4, shade);
  want.set(6, 4, FaceInk);
  for (int y = 5; y <= 10; ++y) want.set(7, y, shade);
  // ".": a 2 x 2 dot in columns 2-3 of the next cell (x 12-13), rows 7-8 of the box.
  for (int y = 8; y <= 9; ++y)
    for (int x = 12; x <= 13; ++x) want.set(x, y, FaceInk);
  for (const auto& [x, y] : {std::pair{14, 9}, {14, 10}, {13, 10}}) want.set(x, y, shade);
  EXPECT_EQ(pic, want);
}

}  // namespace
}  // namespace vellmark::debugtext
