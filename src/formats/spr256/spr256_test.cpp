#include "formats/spr256/spr256.h"

#include <gtest/gtest.h>

#include "testkit/spr_builder.h"

namespace vellmark::spr256 {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testkit::SprFile;
using testkit::SprFrame;

std::string err(const Result<Sprite>& r) {
  return r ? "decoded" : r.error().message();
}

Result<Sprite> one(std::uint32_t w, std::uint32_t h, Bytes block) {
  return Decode(testkit::spriteFile({.frames = {{w, h, std::move(block)}}}));
}

TEST(Spr256, DecodesLiteralsAndBlankRows) {
  auto s = one(2, 2, {0x02, 5, 6, 0x41});
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_FALSE(s->HasPalette);
  EXPECT_TRUE(s->Palette.empty());
  ASSERT_EQ(s->Frames.size(), 1u);
  const Frame& f = s->Frames[0];
  EXPECT_EQ(f.Width, 2);
  EXPECT_EQ(f.Height, 2);
  ASSERT_EQ(f.Pixels.size(), 4u);
  EXPECT_TRUE(f.Pixels[0].Opaque);
  EXPECT_EQ(f.Pixels[0].Index, 5);
  EXPECT_EQ(f.Pixels[1].Index, 6);
  EXPECT_FALSE(f.Pixels[2].Opaque);
  EXPECT_FALSE(f.Pixels[3].Opaque);
}

TEST(Spr256, ReadsItsOwnTable) {
  Bytes four_zero = {0, 0, 0, 0};
  auto none = Decode(four_zero);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->Frames.empty());
  EXPECT_FALSE(none->Table());

  const Bytes with_table =
      testkit::spriteFile({.table = std::vector<testkit::Rgb>{{10, 20, 30}, {40, 50, 60}},
                           .frames = {{2, 1, {0x01, 1, 0x81}}},
                           .has_table_bit = true});
  auto s = Decode(with_table);
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_TRUE(s->HasPalette);
  EXPECT_EQ(s->Palette[1], (pal::Color{40, 50, 60}));
  auto table = s->Table();
  ASSERT_TRUE(table);
  EXPECT_EQ((*table)[0], (image::RGBA8{10, 20, 30, 255}));
  EXPECT_EQ((*table)[255], (image::RGBA8{0, 0, 0, 255}));
  const image::RGBA img = s->Frames[0].RGBA(*table);
  EXPECT_EQ(img.bounds(), (image::Rect{0, 0, 2, 1}));
  EXPECT_EQ(img.at(0, 0), (image::RGBA8{40, 50, 60, 255}));
  EXPECT_EQ(img.at(1, 0), (image::RGBA8{0, 0, 0, 0}));

  Sprite damaged = *s;
  damaged.Palette.pop_back();
  EXPECT_FALSE(damaged.Table());
}

TEST(Spr256, TableBitNeedsTheTable) {
  Bytes bytes(1027, 0);
  bytes[1026] = 0x80;  // trailer 0x80000000 over bytes 1023..1026
  EXPECT_EQ(err(Decode(bytes)), "spr256: has-palette stream too small: 1027 bytes");
  bytes.assign(1028, 0);
  bytes[1027] = 0x80;
  auto s = Decode(bytes);
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_TRUE(s->HasPalette);
  EXPECT_EQ(s->Palette.size(), 256u);
  EXPECT_TRUE(s->Frames.empty());
}

TEST(Spr256, ContainerFailures) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::string want;
  };
  const Case cases[] = {
      {"short", {0, 0, 0}, "spr256: stream too small: 3 bytes"},
      {"count", testkit::spriteFile({.filler = Bytes(20, 0), .trailer = 2}),
       "spr256: 2 frames do not fit the 20-byte frame region"},
      {"header",
       testkit::spriteFile({.frames = {{0, 0, {0x00}}}, .filler = Bytes(11, 0), .trailer = 2}),
       "spr256: frame 1 header does not fit before the trailer"},
      {"block", testkit::spriteFile({.frames = {{1, 1, {0x01, 7}, 3}}}),
       "spr256: frame 0 block (3 bytes) does not fit before the trailer"},
      {"wrapped", testkit::spriteFile({.frames = {{1, 1, {0x01, 7}}, {2, 2, {0x81, 0x41}}}}),
       "spr256: frame 1: blank-row op not at a row boundary (column 1)"},
  };
  for (const Case& c : cases) EXPECT_EQ(err(Decode(c.bytes)), c.want) << c.what;
}

TEST(Spr256, BlocksMustTileTheirGrid) {
  struct Case {
    std::uint32_t w, h;
    Bytes block;
    std::string want;
  };
  const Case cases[] = {
      {2, 2, {0x81, 0x41}, "spr256: frame 0: blank-row op not at a row boundary (column 1)"},
      {2, 2, {0x41}, "spr256: frame 0: RLE block does not tile the 2x2 grid (1 rows, column 0)"},
      {2, 2, {0x84}, "decoded"},
      {2, 2, {0xC4}, "decoded"},
      {2, 2, {0x85}, "spr256: frame 0: transparent skip advances the cursor past the 2x2 grid"},
      {2, 2, {0x83}, "spr256: frame 0: RLE block does not tile the 2x2 grid (1 rows, column 1)"},
      {2, 2, {0x43}, "spr256: frame 0: blank-row op overruns the 2-row grid"},
      {2,
       2,
       {0x05, 1, 2, 3, 4, 5},
       "spr256: frame 0: literal pixel advances the cursor past the 2x2 grid"},
      {2, 2, {0x03, 1, 2}, "spr256: frame 0: literal run of 3 overruns its 3-byte block"},
      {2, 2, {0x00, 0x40, 0x42, 0x00}, "decoded"},  // count 0 does nothing, anywhere
      {0, 3, {0x43}, "decoded"},
      {0,
       3,
       {0x43, 0x81},
       "spr256: frame 0: transparent skip advances the cursor past the 0x3 grid"},
      {0,
       3,
       {0x01, 9, 0x43},
       "spr256: frame 0: literal pixel advances the cursor past the 0x3 grid"},
      {0, 0, {}, "decoded"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(err(one(c.w, c.h, c.block)), c.want)
        << c.w << "x" << c.h << " block of " << c.block.size();
  }
}

TEST(Spr256, RefusesFramesBeforeAllocatingThem) {
  // A grid of 2^32 - 1 by 2^32 - 1 overflows a signed 64-bit pixel count.
  EXPECT_EQ(err(one(0xFFFFFFFF, 0xFFFFFFFF, {0x7F})),
            "spr256: frame 0: frame 4294967295x4294967295 exceeds the addressable pixel limit");
  // Each block byte completes at most 63 rows: 64 rows cannot come from one byte.
  EXPECT_EQ(err(one(100000, 64, {0x7F})),
            "spr256: frame 0: frame 100000x64 has more rows than a 1-byte block can cover");
  EXPECT_EQ(err(one(4, 127, {0x7F, 0x7F})),
            "spr256: frame 0: frame 4x127 has more rows than a 2-byte block can cover");
  // A valid blank frame of 63 wide rows fits one byte, but the sprite's pixels are budgeted.
  auto wide = one(1000, 63, {0x7F});
  ASSERT_TRUE(wide) << wide.error().message();
  EXPECT_EQ(wide->Frames[0].Pixels.size(), 63000u);
  SprFile many;
  for (int i = 0; i < 17; ++i) many.frames.push_back({65536, 63, {0x7F}});
  EXPECT_EQ(err(Decode(testkit::spriteFile(many))),
            "spr256: frame 16: frame 65536x63 brings the sprite to 70189056 pixels, over the "
            "67108864-pixel budget");
  // A width past the range of int is refused even without pixels.
  EXPECT_EQ(err(one(0x80000000, 0, {})),
            "spr256: frame 0: frame 2147483648x0 exceeds the addressable pixel limit");
}

TEST(Spr256, EncodedGridsDecodeBack) {
  const std::uint32_t w = 150, h = 70;  // runs longer than 63, blank stretches over 63 rows
  std::vector<int> px(w * h, -1);
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      if ((x / 70 + y) % 2 == 0) px[y * w + x] = static_cast<int>((x * 7 + y) % 256);
    }
  }
  px[(h - 1) * w + 5] = 200;
  const Bytes block = testkit::rle256(w, h, px);
  auto s = one(w, h, block);
  ASSERT_TRUE(s) << s.error().message();
  const Frame& f = s->Frames[0];
  for (std::uint32_t i = 0; i < w * h; ++i) {
    ASSERT_EQ(f.Pixels[i].Opaque, px[i] >= 0) << i;
    if (px[i] >= 0) {
      ASSERT_EQ(f.Pixels[i].Index, px[i]) << i;
    }
  }
}

}  // namespace
}  // namespace vellmark::spr256

namespace vellmark::spr256 {
namespace {

TEST(Spr256, HugeFrameInATinyFileIsRefusedBeforeAllocating) {
  SprFile file;
  file.frames.push_back({65536, 65536, {0x7F, 0x7F}});
  const Bytes bytes = testkit::spriteFile(file);
  ASSERT_LE(bytes.size(), 100u);
  EXPECT_EQ(err(Decode(bytes)),
            "spr256: frame 0: frame 65536x65536 has more rows than a 2-byte block can cover");
}

}  // namespace
}  // namespace vellmark::spr256
