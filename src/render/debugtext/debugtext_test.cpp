#include "render/debugtext/debugtext.h"

#include <gtest/gtest.h>

#include <vector>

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

TEST(DebugText, WithoutAPlatformFaceNothingIsDrawn) {
  const auto face = PlatformFace();
  ASSERT_FALSE(face.has_value());
  EXPECT_EQ(face.error().message(),
            "debugtext: the platform's bitmap font face is not available yet");
  image::RGBA pic = image::RGBA::make(4, 4);
  Draw(&pic, "x", 0, 0);
  EXPECT_EQ(pic, image::RGBA::make(4, 4));
}

}  // namespace
}  // namespace vellmark::debugtext
