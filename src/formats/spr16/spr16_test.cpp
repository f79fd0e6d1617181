#include "formats/spr16/spr16.h"

#include <gtest/gtest.h>

#include "testkit/spr_builder.h"

namespace vellmark::spr16 {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testkit::SprFile;
using testkit::SprFrame;

Bytes words(std::initializer_list<std::uint16_t> ws) {
  Bytes out;
  for (std::uint16_t w : ws)
    out.insert(out.end(), {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8)});
  return out;
}

Bytes fileA(std::vector<SprFrame> frames) {
  return testkit::spriteFile(
      {.table = std::vector<testkit::Rgb>{{9, 8, 7}, {1, 2, 3}, {200, 100, 50}},
       .frames = std::move(frames)});
}

Result<FrameA> oneA(std::uint32_t w, std::uint32_t h, Bytes block) {
  auto s = DecodeA(fileA({{w, h, std::move(block)}}), true);
  if (!s) return std::unexpected(s.error());
  return s->Frames.at(0);
}

Result<FrameG> oneG(std::uint32_t w, std::uint32_t h, Bytes block) {
  auto s = DecodeG(testkit::spriteFile({.frames = {{w, h, std::move(block)}}}));
  if (!s) return std::unexpected(s.error());
  return s->at(0);
}

std::string err(const auto& r) {
  return r ? "decoded" : r.error().message();
}

TEST(Spr16A, DecodesWordsIntoIndexAndLevel) {
  // skip 1, then a literal of two words: index 1 at level 15, index 2 at level 0.
  auto f = oneA(2, 2, words({0x8001, 0x0002, 0x1E02, 0x0004}));
  ASSERT_TRUE(f) << f.error().message();
  ASSERT_EQ(f->Pixels.size(), 4u);
  EXPECT_FALSE(f->Pixels[0].Painted);
  EXPECT_TRUE(f->Pixels[1].Painted);
  EXPECT_EQ(f->Pixels[1].Index, 1);
  EXPECT_EQ(f->Pixels[1].Level, 15);
  EXPECT_EQ(f->Pixels[2].Index, 2);
  EXPECT_EQ(f->Pixels[2].Level, 0);
  EXPECT_FALSE(f->Pixels[3].Painted);
  // Bit 0 and bits 13-15 of a pixel word are not read.
  auto g = oneA(1, 1, words({0x0001, 0xE003}));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->Pixels[0].Index, 1);
  EXPECT_EQ(g->Pixels[0].Level, 0);
}

TEST(Spr16A, ReadsTheTableAndEveryFrame) {
  auto s = DecodeA(fileA({{1, 1, words({0x0001, 0x0002})}, {2, 1, {}}}), true);
  ASSERT_TRUE(s) << s.error().message();
  ASSERT_EQ(s->Palette.size(), 256u);
  EXPECT_EQ(s->Palette[2], (pal::Color{200, 100, 50}));
  ASSERT_EQ(s->Frames.size(), 2u);
  EXPECT_EQ(s->Frames[0].Pixels[0].Index, 1);
  EXPECT_EQ(s->Frames[1].Width, 2);
  EXPECT_FALSE(s->Frames[1].Pixels[1].Painted);  // a block need not cover its grid

  const Bytes bare = testkit::spriteFile({.frames = {{1, 1, words({0x0001, 0x0004})}}});
  auto t = DecodeA(bare, false);
  ASSERT_TRUE(t) << t.error().message();
  EXPECT_TRUE(t->Palette.empty());
  EXPECT_EQ(t->Frames[0].Pixels[0].Index, 2);
}

TEST(Spr16A, BothRowCodesSkipWholeRows) {
  for (std::uint16_t code : {0x4001, 0xC001}) {
    auto f = oneA(2, 2, words({code, 0x0001, 0x0006}));
    ASSERT_TRUE(f) << f.error().message();
    EXPECT_FALSE(f->Pixels[1].Painted);
    EXPECT_TRUE(f->Pixels[2].Painted);
    EXPECT_EQ(f->Pixels[2].Index, 3);
  }
}

TEST(Spr16G, LiteralBytesPaintTwoValuesExceptAZeroLastHighNibble) {
  auto f = oneG(3, 1, {0x02, 0x21, 0x03});
  ASSERT_TRUE(f) << f.error().message();
  EXPECT_EQ(f->Pixels[0].Value, 1);
  EXPECT_EQ(f->Pixels[1].Value, 2);
  EXPECT_EQ(f->Pixels[2].Value, 3);
  EXPECT_TRUE(f->Pixels[2].Painted);
  // A zero high nibble inside the run still paints.
  auto g = oneG(4, 1, {0x02, 0x05, 0x03});
  ASSERT_TRUE(g);
  EXPECT_EQ(g->Pixels[1].Value, 0);
  EXPECT_TRUE(g->Pixels[1].Painted);
  EXPECT_FALSE(g->Pixels[3].Painted);
  EXPECT_EQ(err(oneG(3, 1, {0x02, 0x21, 0x13})), "spr16: literal paints past the 3x1 grid");
}

TEST(Spr16G, RowAndPixelSkips) {
  auto row = oneG(2, 2, {0x41, 0x01, 0x07});
  ASSERT_TRUE(row);
  EXPECT_FALSE(row->Pixels[1].Painted);
  EXPECT_EQ(row->Pixels[2].Value, 7);
  for (std::uint8_t code : {0x81, 0xC1}) {
    auto f = oneG(2, 1, {code, 0x01, 0x07});
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->Pixels[0].Painted);
    EXPECT_EQ(f->Pixels[1].Value, 7);
  }
}

TEST(Spr16, BlockFailures) {
  struct Case {
    const char* what;
    std::string got;
    std::string want;
  };
  const Case cases[] = {
      {"A full then op", err(oneA(1, 1, words({0x0001, 0x0002, 0x8001}))),
       "spr16: op with count 1 after the 1x1 grid completed"},
      {"A full then zero ops", err(oneA(1, 1, words({0x0001, 0x0002, 0x8000, 0x0000}))), "decoded"},
      {"A skip", err(oneA(2, 2, words({0x8005}))), "spr16: skip of 5 moves past the 2x2 grid"},
      {"A rows", err(oneA(2, 2, words({0x4003}))),
       "spr16: blank-row op of 3 rows moves past the 2x2 grid"},
      {"A literal", err(oneA(1, 2, words({0x0003, 1, 2, 3}))),
       "spr16: literal paints past the 1x2 grid"},
      {"A truncated", err(oneA(2, 2, {0x01, 0x80, 0x01})),
       "spr16: control word truncated at byte 2 of a 3-byte block"},
      {"A overrun", err(oneA(2, 2, words({0x0002, 0x0002}))),
       "spr16: literal run of 2 words overruns its 4-byte block"},
      {"G full then op", err(oneG(2, 1, {0x01, 0x21, 0x41})),
       "spr16: op with count 1 after the 2x1 grid completed"},
      {"G full then zero ops", err(oneG(2, 1, {0x01, 0x21, 0x00, 0x80})), "decoded"},
      {"G skip", err(oneG(2, 1, {0x83})), "spr16: skip of 3 moves past the 2x1 grid"},
      {"G overrun", err(oneG(4, 1, {0x03, 0x11})),
       "spr16: literal run of 3 bytes overruns its 2-byte block"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(Spr16, FrameWalkFailures) {
  const Bytes empty4 = {0, 0, 0, 0};
  EXPECT_EQ(err(DecodeG(empty4)), "decoded");
  EXPECT_TRUE(DecodeG(empty4)->empty());
  EXPECT_EQ(err(DecodeA(empty4, true)), "spr16: stream too small: 4 bytes");
  EXPECT_EQ(err(DecodeG(Bytes{0, 0, 0})), "spr16: stream too small: 3 bytes");

  // Bit 31 of the trailer: refused by G, ignored by A.
  const Bytes negative = testkit::spriteFile({.frames = {{1, 1, {}}}, .trailer = 0x80000001});
  EXPECT_EQ(err(DecodeG(negative)), "spr16: unsupported negative .16 trailer 0x80000001");
  auto a = DecodeA(negative, false);
  ASSERT_TRUE(a) << a.error().message();
  EXPECT_EQ(a->Frames.size(), 1u);

  struct Case {
    const char* what;
    SprFile file;
    std::string want;
  };
  const Case cases[] = {
      {"count", {.trailer = 4097}, "spr16: frame count 4097 exceeds the 4096 cap"},
      {"header",
       {.filler = Bytes(11, 0), .trailer = 1},
       "spr16: frame 0 header does not fit before the trailer"},
      {"width",
       {.frames = {{1, 1, {}}, {2049, 1, {}}}},
       "spr16: frame 1 is 2049x1, over the 2048 dimension cap"},
      {"height",
       {.frames = {{1, 2049, {}}}},
       "spr16: frame 0 is 1x2049, over the 2048 dimension cap"},
      {"block cap",
       {.frames = {{1, 1, {}, 16777217}}},
       "spr16: frame 0 block of 16777217 bytes exceeds the 16777216-byte cap"},
      {"block fit",
       {.frames = {{1, 1, {0x00}, 2}}},
       "spr16: frame 0 block (2 bytes) does not fit before the trailer"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(err(DecodeG(testkit::spriteFile(c.file))), c.want) << c.what;
    EXPECT_EQ(err(DecodeA(testkit::spriteFile(c.file), false)), c.want) << c.what;
  }

  Bytes huge(kMaxStream + 1, 0);
  EXPECT_EQ(err(DecodeG(huge)), "spr16: 67108865-byte stream exceeds the 67108864-byte cap");
}

TEST(Spr16, PixelBudgetRefusesBeforeAllocating) {
  // Seventeen empty full-size frames: valid blocks, but 68 million pixels from 208 bytes.
  SprFile file;
  for (int i = 0; i < 17; ++i) file.frames.push_back({2048, 2048, {}});
  const Bytes bytes = testkit::spriteFile(file);
  EXPECT_EQ(err(DecodeG(bytes)),
            "spr16: frame 16 brings the sprite to 71303168 pixels, over the 67108864-pixel budget");
  EXPECT_EQ(err(DecodeA(bytes, false)),
            "spr16: frame 16 brings the sprite to 71303168 pixels, over the 67108864-pixel budget");
  // Within the budget the same frames decode.
  file.frames.resize(2);
  auto two = DecodeG(testkit::spriteFile(file));
  ASSERT_TRUE(two) << two.error().message();
  EXPECT_EQ(two->at(1).Pixels.size(), 2048u * 2048u);
}

TEST(Spr16, EncodedGridsDecodeBack) {
  const std::uint32_t w = 13, h = 7;
  std::vector<std::optional<testkit::Pixel16a>> a(w * h);
  std::vector<std::optional<std::uint8_t>> g(w * h);
  for (std::uint32_t i = 0; i < w * h; ++i) {
    if (i % 5 != 0 && i % 7 != 3) {
      a[i] = testkit::Pixel16a{static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(i % 16)};
      g[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 0 : i % 16);
    }
  }
  auto fa = oneA(w, h, testkit::rle16a(w, a));
  auto fg = oneG(w, h, testkit::rle16g(w, g));
  ASSERT_TRUE(fa) << fa.error().message();
  ASSERT_TRUE(fg) << fg.error().message();
  for (std::uint32_t i = 0; i < w * h; ++i) {
    EXPECT_EQ(fa->Pixels[i].Painted, a[i].has_value()) << i;
    EXPECT_EQ(fg->Pixels[i].Painted, g[i].has_value()) << i;
    if (a[i]) {
      EXPECT_EQ(fa->Pixels[i].Index, a[i]->index) << i;
      EXPECT_EQ(fa->Pixels[i].Level, a[i]->level) << i;
      EXPECT_EQ(fg->Pixels[i].Value, *g[i]) << i;
    }
  }
}

TEST(Spr16A, ColoursArePremultipliedByLevel) {
  FrameA f{5, 1, {{0, 15, true}, {0, 0, true}, {1, 7, true}, {9, 15, true}, {0, 15, false}}};
  const std::vector<pal::Color> palette = {{200, 100, 51}, {255, 255, 255}};
  const std::vector<image::RGBA8> want = {
      {200, 100, 51, 255},
      {11, 5, 3, 15},  // level 0: alpha 15; 200 * 15 / 255 = 11.76 rounds down
      {127, 127, 127, 127},
      {0, 0, 0, 255},  // index past the palette: black
      {0, 0, 0, 0},
  };
  EXPECT_EQ(f.Colors(palette), want);
  const image::RGBA img = f.RGBA(palette);
  EXPECT_EQ(img.bounds(), (image::Rect{0, 0, 5, 1}));
  EXPECT_EQ(img.at(2, 0), want[2]);

  std::vector<int> alphas;
  for (std::uint8_t level = 0; level < 16; ++level) {
    alphas.push_back(FrameA{1, 1, {{0, level, true}}}.Colors(palette)[0].a);
  }
  EXPECT_EQ(alphas, (std::vector<int>{15, 31, 47, 63, 79, 95, 111, 127, 143, 159, 175, 191, 207,
                                      223, 239, 255}));
}

TEST(Spr16, Advances) {
  auto a = Advances(Bytes{5, 0, 0, 0, 0, 8, 0, 0});
  ASSERT_TRUE(a);
  EXPECT_EQ(*a, (std::vector<int>{5, 2048}));
  EXPECT_TRUE(Advances(Bytes(16384, 0)));
  EXPECT_EQ(err(Advances(Bytes(16388, 0))),
            "spr16: advance table of 4097 entries exceeds the 4096 cap");
  EXPECT_EQ(err(Advances(Bytes(6, 0))),
            "spr16: advance table of 6 bytes is not a whole number of 4-byte entries");
  EXPECT_EQ(err(Advances(Bytes{0, 0, 0, 0, 1, 8, 0, 0})),
            "spr16: advance 2049 of entry 1 exceeds the 2048 cap");
}

}  // namespace
}  // namespace vellmark::spr16

namespace vellmark::spr16 {
namespace {

TEST(Spr16, HugeFrameInATinyFileIsRefusedBeforeAllocating) {
  SprFile file;
  file.frames.push_back({65536, 65536, {}});
  const Bytes bytes = testkit::spriteFile(file);
  ASSERT_LE(bytes.size(), 100u);
  const std::string want = "spr16: frame 0 is 65536x65536, over the 2048 dimension cap";
  EXPECT_EQ(err(DecodeG(bytes)), want);
  EXPECT_EQ(err(DecodeA(bytes, false)), want);
}

}  // namespace
}  // namespace vellmark::spr16
