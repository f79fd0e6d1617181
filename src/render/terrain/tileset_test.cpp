#include "render/terrain/tileset.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "testkit/bmp_builder.h"
#include "testkit/mem_source.h"

namespace vellmark::terrain {
namespace {

// An 8-bit strip picture whose rows hold their row number as the index.
std::vector<std::uint8_t> stripBmp(int width, int height) {
  testkit::BmpSpec spec;
  spec.bits = 8;
  spec.width = width;
  spec.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) spec.pixels.push_back(static_cast<std::uint8_t>(y % 251));
  for (int i = 0; i < 256; ++i) {
    spec.palette.push_back({static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(255 - i)});
  }
  return testkit::bmpFile(spec);
}

TEST(Tileset, StripsAreSlicedAndChecked) {
  const auto fourteen = ReadStrip(stripBmp(32, 448));
  ASSERT_TRUE(fourteen.has_value()) << fourteen.error().message();
  ASSERT_EQ(fourteen->SubCells.size(), 14u);
  // Sub-cell 2 row 3 is source row 67.
  EXPECT_EQ(fourteen->SubCells[2].index(5, 3), 67);
  EXPECT_EQ(fourteen->SubCells[2].palette[7], (image::RGBA8{7, 0, 248, 255}));
  struct Case {
    int w, h;
    const char* want;
  };
  const Case cases[] = {
      {32, 480, "terrain: strip holds 15 frames, at most 14"},
      {33, 64, "terrain: strip is 33 px wide, want 32"},
      {32, 40, "terrain: strip is 40 px tall, want a positive multiple of 32"},
  };
  for (const Case& c : cases) {
    const auto s = ReadStrip(stripBmp(c.w, c.h));
    ASSERT_FALSE(s.has_value());
    EXPECT_EQ(s.error().message(), c.want);
  }
  const image::Paletted empty = image::Paletted::make(32, 0);
  EXPECT_EQ(SliceStrip(&empty).error().message(),
            "terrain: strip is 0 px tall, want a positive multiple of 32");
  EXPECT_EQ(SliceStrip(nullptr).error().message(), "terrain: nil strip image");
  EXPECT_FALSE(ReadStrip(std::vector<std::uint8_t>{1, 2, 3}).has_value());
}

TEST(Tileset, LoadsWhatIsThereAndNamesTheRest) {
  testkit::MemSource src;
  src.files["graphics/terrain/tile1-00.bmp"] = stripBmp(32, 64);
  src.files["graphics/terrain/tile8-15.bmp"] = stripBmp(32, 480);  // too many frames
  const Tileset t = LoadTileset(&src);
  EXPECT_EQ(t.Loaded, 1);
  ASSERT_NE(Slot(&t, 0), nullptr);
  EXPECT_EQ(Slot(&t, 0)->SubCells.size(), 2u);
  EXPECT_EQ(Slot(&t, 127), nullptr);
  ASSERT_EQ(t.Missing.size(), 128u);
  EXPECT_EQ(t.Missing[0], "graphics/terrain/tile1-01.bmp");
  EXPECT_EQ(t.Missing[126], "graphics/terrain/tile8-15.bmp");
  EXPECT_EQ(t.Missing[127], "graphics/terrain/dirt.bmp");
  EXPECT_EQ(t.Dirt, nullptr);
  const Tileset none = LoadTileset(nullptr);
  EXPECT_EQ(none.Missing, std::vector<std::string>{"<no entry source>"});
  EXPECT_EQ(none.Loaded, 0);
}

TEST(Tileset, AdmitKeepsTheMaskedGroups) {
  Tileset t;
  auto strip = std::make_shared<const Strip>();
  for (auto& s : t.Slots) s = strip;
  t.Loaded = 128;
  t.Missing = {"x"};
  const Tileset one = *Admit(&t, 1);
  EXPECT_EQ(one.Loaded, 4);
  EXPECT_NE(one.Slots[3], nullptr);
  EXPECT_EQ(one.Slots[4], nullptr);
  EXPECT_EQ(one.Missing, t.Missing);
  const Tileset last = *Admit(&t, 0x80000000u);
  EXPECT_EQ(last.Loaded, 4);
  EXPECT_NE(last.Slots[124], nullptr);
  EXPECT_EQ(last.Slots[123], nullptr);
  EXPECT_FALSE(Admit(nullptr, 1));
  EXPECT_EQ(SubCell(nullptr, 0), nullptr);
  EXPECT_EQ(Slot(&t, -1), nullptr);
}

TEST(Tileset, NamesOfStrips) {
  EXPECT_EQ(TilePath(1, 0), "graphics/terrain/tile1-00.bmp");
  EXPECT_EQ(SlotIndex(8, 15), 127);
  EXPECT_EQ(GroupStripPath(13, 0), "graphics/terrain/tile4-04.bmp");
  EXPECT_EQ(ModGroupStrip("graphics/terrain/tile4-04.bmp"), (GroupStrip{13, 0, true}));
  EXPECT_EQ(ModGroupStrip("graphics/terrain/tile8-15.bmp"), (GroupStrip{31, 3, true}));
  EXPECT_EQ(ModGroupStrip("graphics/terrain/tile1-00.bmp"), GroupStrip{});
  EXPECT_EQ(ModGroupStrip("graphics/terrain/TILE4-04.bmp"), GroupStrip{});
}

TEST(Tileset, TileWords) {
  struct Case {
    std::uint16_t word;
    TileRef want;
    bool impassable;
  };
  const Case cases[] = {
      {0x0245, {32, 5, true}, false},    // group 9, strip 0: water reads group 8
      {0x2071, {7, 1, false}, true},     // group 1, strip 3, impassable
      {0x0A30, {163, 0, false}, false},  // group 40, strip 3: beyond the slots
      {0xC000, {0, 0, false}, false},    // animation bits are not read
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Resolve(c.word), c.want) << c.word;
    EXPECT_EQ(IsImpassable(c.word), c.impassable) << c.word;
  }
  Tileset t;
  EXPECT_EQ(Slot(&t, Resolve(0x0A30).Slot), nullptr);
  const std::vector<std::uint16_t> words{0x2071, 0xE001};
  EXPECT_EQ(RenderTileWords(words), (std::vector<std::uint16_t>{0x0071, 0xC001}));
  EXPECT_TRUE(RenderTileWords({}).empty());
  EXPECT_EQ(DirtSubCell(2, 1), 3);
  EXPECT_EQ(DirtSubCell(0, 4), 0);
}

StaticFrame frame(int w, int h) {
  StaticFrame f;
  f.Width = w;
  f.Height = h;
  for (int i = 0; i < w * h; ++i) f.Pixels.push_back({static_cast<std::uint8_t>(i), true});
  for (int i = 0; i < 256; ++i) f.Palette[i] = {static_cast<std::uint8_t>(i * 10 % 256), 20, 30, 9};
  return f;
}

TEST(Sprites, BlitsClipAndLight) {
  StaticFrame f = frame(4, 4);
  f.Pixels[15].Opaque = false;
  image::RGBA dst = image::RGBA::make(8, 8);
  BlitStatic(&dst, &f, -2, -2);
  image::RGBA want = image::RGBA::make(8, 8);
  // Frame pixels 10, 11, 14 land at (0,0), (1,0), (0,1); pixel 15 is transparent.
  want.set(0, 0, {100, 20, 30, 255});
  want.set(1, 0, {110, 20, 30, 255});
  want.set(0, 1, {140, 20, 30, 255});
  EXPECT_EQ(dst, want);

  // Lit at level 0 with a tint: (channel + tint) * 32 / 16, capped.
  image::RGBA lit = RGBALit(&f, {5, 0, 0}, 0);
  EXPECT_EQ(lit.at(1, 0), (image::RGBA8{30, 40, 60, 255}));
  // A grayscale frame is drawn grey even unlit.
  StaticFrame grey = frame(1, 1);
  grey.Grayscale = true;
  grey.Palette[0] = {90, 60, 30, 255};
  image::RGBA g = image::RGBA::make(1, 1);
  BlitStatic(&g, &grey, 0, 0);
  EXPECT_EQ(g.at(0, 0), (image::RGBA8{60, 60, 60, 255}));
  // A frame with fewer pixels than its size draws nothing.
  StaticFrame shortFrame = frame(3, 2);
  shortFrame.Pixels.pop_back();
  EXPECT_EQ(RGBALit(&shortFrame, {}, 8), image::RGBA::make(3, 2));
  EXPECT_EQ(shortFrame.RGBA(), image::RGBA::make(3, 2));
  EXPECT_EQ(grey.RGBA(), g);
  EXPECT_TRUE(StaticFrame{}.RGBA().empty());
  EXPECT_TRUE(RGBALit(nullptr, {}, 8).empty());
}

TEST(Sprites, PaletteLight) {
  struct Case {
    image::RGBA8 c;
    std::int64_t level;
    bool grey;
    Tint tint;
    image::RGBA8 want;
  };
  const Case cases[] = {
      {{200, 100, 50, 0}, 8, false, {0, 0, 0}, {200, 100, 50, 255}},
      {{200, 100, 50, 0}, 0, false, {0, 0, 0}, {255, 200, 100, 255}},
      {{200, 100, 50, 0}, -3, false, {0, 0, 0}, {255, 200, 100, 255}},
      {{200, 100, 50, 0}, 15, false, {0, 0, 0}, {25, 12, 6, 255}},
      {{90, 90, 90, 0}, 8, true, {50, 50, 50}, {90, 90, 90, 255}},
      {{200, 100, 50, 0}, 12, true, {0, 0, 0}, {58, 58, 58, 255}},  // 350 * 8 / 48
  };
  for (const Case& c : cases) EXPECT_EQ(SpriteRGBA(c.c, c.level, c.grey, c.tint), c.want);
}

}  // namespace
}  // namespace vellmark::terrain
