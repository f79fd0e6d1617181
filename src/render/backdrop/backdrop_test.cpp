#include "render/backdrop/backdrop.h"

#include <gtest/gtest.h>

#include <vector>

namespace vellmark::backdrop {
namespace {

TEST(Backdrop, TableWords) {
  const Lookup l = *NewLevel(0, 0, 3);
  // White: red 31 * 13 >> 4 = 25, green 63 * 13 >> 4 = 51, blue 25.
  EXPECT_EQ(l.Word(0xFFFF), (25 << 11) | (51 << 5) | 25);
  EXPECT_EQ(l.Word(0), 0);
  // Level 16 blacks out, level 0 keeps.
  EXPECT_EQ(NewLevel(0, 0, 16)->Word(0xFFFF), 0);
  EXPECT_EQ(NewLevel(0, 0, 0)->Word(0x1234), 0x1234);
  // Mode 1 at level 0: each word is its group's middle colour; bit 15 is ignored in layout 1.
  const Lookup grouped = *NewLevel(1, 1, 0);
  ASSERT_EQ(grouped.words.size(), 8192u);
  for (std::uint32_t i = 0; i < 4096; i += 37) EXPECT_EQ(grouped.words[i], i * 8 + 4);
  EXPECT_EQ(grouped.Word(0x8000 | 0x0123), grouped.Word(0x0123));
  EXPECT_EQ(grouped.Word(0x0120), 0x0124);
  // Level 6 in 5-5-5 keeps ten sixteenths: 31 * 10 >> 4 = 19.
  EXPECT_EQ(NewLevel(1, 0, 6)->Word(0xFFFF), (19 << 10) | (19 << 5) | 19);
}

TEST(Backdrop, RefusesUnsupportedTables) {
  struct Case {
    Layout layout;
    Mode mode;
    std::uint8_t level;
    const char* want;
  };
  const Case cases[] = {
      {2, 0, 3, "unsupported backdrop layout/mode 2/0"},
      {0, 2, 3, "unsupported backdrop layout/mode 0/2"},
      {0, 0, 17, "unsupported backdrop layout/mode 0/0"},
  };
  for (const Case& c : cases) {
    const auto l = NewLevel(c.layout, c.mode, c.level);
    ASSERT_FALSE(l.has_value());
    EXPECT_EQ(l.error().message(), c.want);
  }
  EXPECT_EQ(New(0, 0)->Level, 3);
}

TEST(Backdrop, DimsColoursAndPictures) {
  const Lookup l = *New(0, 0);
  EXPECT_EQ(l.Color({255, 255, 255, 128}), (image::RGBA8{205, 206, 205, 128}));
  // 5-5-5: green 255 / 8 = 31 -> 25 -> 25 * 255 / 31 = 205.
  EXPECT_EQ(New(1, 0)->Color({255, 255, 255, 7}), (image::RGBA8{205, 205, 205, 7}));

  image::RGBA pic = image::RGBA::make(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) pic.set(x, y, {255, 255, 255, 255});
  pic.set(1, 0, {0, 0, 0, 255});
  l.Apply(&pic, {0, 0, 2, 2}, {-5, 0, 9, 1}, 2);
  // Twice: 205 -> pack 25 -> 20 -> 20 * 255 / 31 = 164; green 206 / 4 = 51 -> 41 -> 165.
  EXPECT_EQ(pic.at(0, 0), (image::RGBA8{164, 165, 164, 255}));
  EXPECT_EQ(pic.at(1, 0), (image::RGBA8{0, 0, 0, 255}));
  EXPECT_EQ(pic.at(2, 0), (image::RGBA8{255, 255, 255, 255}));  // outside a
  EXPECT_EQ(pic.at(0, 1), (image::RGBA8{255, 255, 255, 255}));  // outside b
  l.Apply(&pic, pic.bounds(), pic.bounds(), 0);
  EXPECT_EQ(pic.at(2, 1), (image::RGBA8{255, 255, 255, 255}));
  l.Apply(nullptr, pic.bounds(), pic.bounds(), 1);
}

TEST(Backdrop, RemapsRawSurfaces) {
  const Lookup l = *New(0, 0);
  // 3 x 2 pixels, stride 8 (one pad pixel a row).
  std::vector<std::uint8_t> bytes(16, 0xFF);
  ASSERT_TRUE(l.Remap(bytes, 3, 2, 8, {1, 0, 3, 2}, {0, 1, 3, 2}).has_value());
  const std::uint16_t dim = l.Word(0xFFFF);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      const std::uint16_t v = bytes[y * 8 + x * 2] | (bytes[y * 8 + x * 2 + 1] << 8);
      EXPECT_EQ(v, (y == 1 && x >= 1 && x < 3) ? dim : 0xFFFF) << x << "," << y;
    }
  }
  std::vector<std::uint8_t> raw(199, 0xFF);
  const std::vector<std::uint8_t> before = raw;
  struct Case {
    std::int64_t w, h, stride;
  };
  for (const Case c :
       {Case{10, 10, 19}, Case{10, 10, 20}, Case{-1, 1, 4}, Case{1, -1, 4}, Case{1, 1, -2}}) {
    const auto st = l.Remap(raw, c.w, c.h, c.stride, {0, 0, 99, 99}, {0, 0, 99, 99});
    ASSERT_FALSE(st.has_value());
    EXPECT_EQ(st.error().message(), "invalid packed backdrop surface");
  }
  EXPECT_EQ(raw, before);
}

TEST(Backdrop, TextureHoldsTheTable) {
  const Lookup l = *NewLevel(1, 0, 3);
  const image::RGBA t = l.Texture();
  ASSERT_EQ(t.width, 256);
  ASSERT_EQ(t.height, 256);
  // 0x7FFF and 0xFFFF agree; white 5-5-5 becomes 25 a channel, 25 * 255 / 31 = 205.
  EXPECT_EQ(t.at(255, 127), (image::RGBA8{205, 205, 205, 255}));
  EXPECT_EQ(t.at(255, 255), t.at(255, 127));
  EXPECT_EQ(t.at(0, 0), (image::RGBA8{0, 0, 0, 255}));
}

}  // namespace
}  // namespace vellmark::backdrop
