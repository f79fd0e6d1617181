#include "render/terrain/composite.h"

#include <gtest/gtest.h>

#include <memory>

namespace vellmark::terrain {
namespace {

// A tile whose pixel (x, y) has index 1 + (x + y) % 3, with palette 1..3 red, green, blue.
image::Paletted compositeTile(std::uint8_t shift) {
  image::Paletted p = image::Paletted::make(32, 32);
  p.palette = {{0, 0, 0, 255}, {200, 0, 0, 255}, {0, 160, 0, 255}, {0, 0, 120, 255}};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      p.setIndex(x, y, static_cast<std::uint8_t>(1 + (x + y + shift) % 3));
  return p;
}

// A dirt sub-cell that paints index 4 (white) on its top row and leaves the rest clear.
image::Paletted dirtCell(std::uint8_t k) {
  image::Paletted p = image::Paletted::make(32, 32);
  p.palette = {{0, 0, 0, 255}, {}, {}, {}, {255, 255, 255, 255}, {k, k, k, 255}};
  for (int x = 0; x < 32; ++x) p.setIndex(x, 0, 4);
  p.setIndex(5, 5, 5);
  return p;
}

Tileset compositeTileset() {
  Tileset t;
  auto land = std::make_shared<Strip>();
  land->SubCells = {compositeTile(0), compositeTile(1)};
  t.Slots[4] = land;  // group 1, strip 0
  auto water = std::make_shared<Strip>();
  water->SubCells = {compositeTile(2)};
  t.Slots[32] = water;  // group 8, strip 0
  auto dirt = std::make_shared<Strip>();
  for (std::uint8_t k = 0; k < 4; ++k) dirt->SubCells.push_back(dirtCell(k));
  t.Dirt = dirt;
  return t;
}

TEST(Composite, SizeChecks) {
  const Tileset t;
  Grid g;
  g.Width = 2;
  g.Height = 2;
  g.Tiles.assign(3, 0);
  const std::vector<std::uint8_t> four(4), five(5);
  EXPECT_EQ(CompositeLit(&t, four, 1, g, {}).error().message(),
            "terrain: grid holds 3 cells, want 4 (W*H)");
  g.Tiles.assign(4, 0);
  EXPECT_EQ(CompositeLit(&t, five, 1, g, {}).error().message(),
            "terrain: height grid holds 5 cells, want 4 (W*H)");
  EXPECT_EQ(CompositeLit(&t, four, 0, g, {}).error().message(),
            "terrain: scale 0, want at least 1");
  Grid none;
  EXPECT_EQ(CompositeLit(nullptr, {}, 1, none, {}).error().message(), "terrain: nil tileset");
  EXPECT_EQ(CompositeLit(&t, {}, 1, none, {}).error().message(),
            "terrain: map is 0x0, want positive dimensions");

  Grid big;
  big.Width = big.Height = 256;
  big.Tiles.assign(256 * 256, 0);
  const std::vector<std::uint8_t> heights(256 * 256);
  auto canvas = [] { return std::int64_t{32 * 256}; };
  const auto refused = detail::validateComposite(&t, heights, true, 4, canvas, big);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(),
            "terrain: composite would be 32768x32768 px, over the 268435456-pixel cap; try a "
            "smaller scale");
  EXPECT_EQ(*detail::validateComposite(&t, heights, true, 2, canvas, big),
            (std::pair<std::int64_t, std::int64_t>{16384, 16384}));
  // A scale whose product would wrap 64 bits is refused, not wrapped.
  EXPECT_FALSE(
      detail::validateComposite(&t, heights, true, std::int64_t{1} << 62, canvas, big).has_value());
}

TEST(Composite, FlatGroundKeepsTileColours) {
  const Tileset t = compositeTileset();
  Grid g;
  g.Width = 3;
  g.Height = 2;
  // (0,0) land; (1,0) water impassable; (2,0) no strip; (0,1) land sub-cell 1;
  // (1,1) sub-cell beyond the strip; (2,1) land impassable.
  g.Tiles = {0x0040, 0x2200, 0x0500, 0x0041, 0x0047, 0x2040};
  const std::vector<std::uint8_t> heights(6, 3);
  const Light night{0.2, 32, 8, {0, 0, 0}, 0, 0};  // flat ground: level 64 everywhere
  const auto r = CompositeLit(&t, heights, 1, g, night);
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_EQ(r->Placeholders, 2);
  EXPECT_EQ(r->OriginY, 0);
  ASSERT_EQ(r->Image.width, 96);
  ASSERT_EQ(r->Image.height, 64);
  const image::RGBA8 colours[] = {{200, 0, 0, 255}, {0, 160, 0, 255}, {0, 0, 120, 255}};
  auto want = [&](int x, int y) -> image::RGBA8 {
    const int c = x / 32, row = y / 32, tx = x % 32, ty = y % 32;
    if ((c == 2 && row == 0) || (c == 1 && row == 1)) return {255, 0, 255, 255};
    if (c == 2 && row == 1) {
      // Dirt sub-cell (2 + 5) & 3 = 3 over the land tile.
      if (ty == 0) return {255, 255, 255, 255};
      if (tx == 5 && ty == 5) return {3, 3, 3, 255};
    }
    const int shift = c == 1 ? 2 : (c == 0 && row == 1) ? 1 : 0;
    return colours[(tx + ty + shift) % 3];
  };
  long wrong = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) wrong += r->Image.at(x, y) != want(x, y);
  EXPECT_EQ(wrong, 0);
}

TEST(Composite, LitAndScaled) {
  const Tileset t = compositeTileset();
  Grid g;
  g.Width = 1;
  g.Height = 1;
  g.Tiles = {0x0040};
  const std::vector<std::uint8_t> heights(1, 0);
  // Day light on flat ground: level 46, so (96 - 46) * (channel + tint) / 32.
  const Light day{0.1, 14, 32, {10, 0, 4}, 0, 0};
  const auto r = CompositeLit(&t, heights, 2, g, day);
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->Image.width, 64);
  // Tile pixel (0, 0) is red (200 + 10) * 50 / 32 = 328 -> 255, green 0, blue 4 * 50 / 32 = 6.
  for (const auto& [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
    EXPECT_EQ(r->Image.at(x, y), (image::RGBA8{255, 0, 6, 255}));
  }
  // Tile pixel (1, 0) is green: (10 * 50 / 32, 160 * 50 / 32, 6) = (15, 250, 6).
  EXPECT_EQ(r->Image.at(2, 0), (image::RGBA8{15, 250, 6, 255}));
  EXPECT_EQ(r->Image.at(3, 1), (image::RGBA8{15, 250, 6, 255}));
}

TEST(Composite, HelpersAndBorderCells) {
  image::Paletted p = image::Paletted::make(2, 1);
  p.palette = {{1, 2, 3, 4}};
  p.setIndex(1, 0, 9);
  EXPECT_EQ(detail::paletteColor(p, 0, 0), (image::RGBA8{1, 2, 3, 4}));
  EXPECT_EQ(detail::paletteColor(p, 1, 0), PlaceholderColor);
  EXPECT_EQ(detail::paletteColor(p, -1, 0), (image::RGBA8{1, 2, 3, 4}));
  EXPECT_EQ(detail::overlayPixel({7, 7, 7, 7}, p, 0, 0), (image::RGBA8{7, 7, 7, 7}));
  EXPECT_EQ(detail::overlayPixel({7, 7, 7, 7}, p, 1, 0), PlaceholderColor);
  Grid g;
  g.Width = 2;
  g.Height = 2;
  g.Block = {2, 1, 3};
  EXPECT_TRUE(g.BorderCell(0, 0));
  EXPECT_FALSE(g.BorderCell(1, 0));
  EXPECT_TRUE(g.BorderCell(0, 1));
  EXPECT_FALSE(g.BorderCell(1, 1));  // beyond the list
  EXPECT_FALSE(g.BorderCell(-1, 0));
  EXPECT_FALSE(g.BorderCell(2, 0));
}

}  // namespace
}  // namespace vellmark::terrain
