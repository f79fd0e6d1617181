#include "render/terrain/projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace vellmark::terrain {
namespace {

TEST(Projection, ExtentsAndVertices) {
  const std::vector<std::uint8_t> ten{10};
  const Projection p = Project(ten, 1, 1);
  EXPECT_EQ(p.MinV, -10);
  EXPECT_EQ(p.MaxV, 22);
  EXPECT_EQ(p.MinH, 10);
  EXPECT_EQ(p.MaxH, 10);
  EXPECT_EQ(p.CanvasHeight(), 32);
  EXPECT_EQ(p.OutputSize(2), (std::pair<std::int64_t, std::int64_t>{64, 64}));
  const std::vector<std::uint8_t> low{200};
  EXPECT_EQ(Project(low, 1, 1).Vertex(0, 0), 56);
  const Projection flat = Project(std::vector<std::uint8_t>(6), 3, 2);
  EXPECT_EQ(flat.MinV, 0);
  EXPECT_EQ(flat.MaxV, 64);
  EXPECT_EQ(Project({}, 2, 2).Altitude(1, 1), 0);  // no altitudes: all 0
}

TEST(Projection, LiftsOfAnchorsAndPoints) {
  // 2 x 2: altitudes 4, 8 / 12, 17.
  const std::vector<std::uint8_t> alt{4, 8, 12, 17};
  const Projection p = Project(alt, 2, 2);
  EXPECT_EQ(p.AnchorHeight(0, 0), (4 + 8 + 12 + 17) / 4);
  EXPECT_EQ(p.AnchorHeight(-3, 0), 10);
  EXPECT_EQ(p.AnchorHeight(1, 1), 17);  // every neighbour clamps to the last cell
  // (-768, 0): column -3 clamps to 0 on both sides, fx = 0; row 0 with fy 0: altitude 4.
  EXPECT_EQ(p.PointHeight(-768, 0), 4);
  // Half way across cell (0, 0) and a quarter down: top 4 + 4 * 16 / 32 = 6, bottom 12 + 5 *
  // 16 / 32 = 14, result 6 + 8 * 8 / 32 = 8.
  EXPECT_EQ(p.PointHeight(128, 64), 8);
  const auto [top, bottom] = p.CellColumnBounds(0, 0, 16);
  // Canvas y: A = -4 - MinV, B = -8 - MinV, C = 20 - MinV, D = 15 - MinV with MinV = -8.
  EXPECT_EQ(top, 4 + (0 - 4) * 16 / 32);
  EXPECT_EQ(bottom, 28 + (23 - 28) * 16 / 32);
}

TEST(Projection, RowRanges) {
  EXPECT_EQ(Project({}, 3, 0).RowRange(0, 100), (std::pair<std::int64_t, std::int64_t>{0, 0}));
  const Projection flat = Project(std::vector<std::uint8_t>(9), 3, 3);
  EXPECT_EQ(flat.RowRange(0, 31), (std::pair<std::int64_t, std::int64_t>{0, 1}));
  EXPECT_EQ(flat.RowRange(40, 70), (std::pair<std::int64_t, std::int64_t>{0, 3}));
  EXPECT_EQ(flat.RowRange(90, 10), (std::pair<std::int64_t, std::int64_t>{1, 1}));
  EXPECT_EQ(flat.RowRange(std::nan(""), 1e300), (std::pair<std::int64_t, std::int64_t>{0, 3}));
}

TEST(Projection, SlantedCellSpans) {
  // Cell (0, 0): top vertices 0 and 8, bottom 32 and 40.
  const std::vector<std::uint8_t> alt{0, 248, 0, 248};
  const Projection p = Project(alt, 2, 2);
  EXPECT_EQ(p.quad(0, 0), (CellQuad{0, 8, 32, 40}));
  EXPECT_FALSE(p.flatCell(0, 0));
  EXPECT_TRUE(p.flatCell(1, 1));
  std::int64_t prev = 0, steps = 0;
  for (std::int64_t i = 0; i < 32; ++i) {
    const auto [top, n] = p.quad(0, 0).span(i);
    EXPECT_EQ(n, 32) << i;
    EXPECT_TRUE(top == prev || top == prev + 1) << i;
    steps += top - prev;
    prev = top;
  }
  EXPECT_EQ(steps, 8);
}

image::Paletted rowTile() {
  image::Paletted t = image::Paletted::make(32, 32);
  t.palette.resize(32);
  for (int i = 0; i < 32; ++i) t.palette[i] = {static_cast<std::uint8_t>(i), 0, 0, 255};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) t.setIndex(x, y, static_cast<std::uint8_t>(y));
  return t;
}

TEST(Projection, SpansMapTileRows) {
  const image::Paletted tile = rowTile();
  struct Case {
    std::int64_t length;
    std::vector<int> rows;
  };
  const Case cases[] = {
      {3, {0, 10, 21}},
      {64, {0, 0, 1, 1, 2, 2}},
      {32, {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    image::RGBA dst = image::RGBA::make(32, 64);
    detail::drawCellSpans(dst, 0, 0, 1, CellQuad{0, 0, c.length, c.length}, tile, nullptr, nullptr);
    for (std::size_t j = 0; j < c.rows.size(); ++j) {
      EXPECT_EQ(dst.at(5, static_cast<int>(j)).r, c.rows[j]) << c.length << " " << j;
    }
    EXPECT_EQ(dst.at(5, static_cast<int>(c.length)).a, 0) << c.length;
  }
}

TEST(Projection, FlatGroundComposesLikeTheFlatComposite) {
  Tileset t;
  auto strip = std::make_shared<Strip>();
  strip->SubCells = {rowTile()};
  t.Slots[4] = strip;
  Grid g;
  g.Width = 3;
  g.Height = 2;
  g.Tiles = {0x0040, 0x0040, 0x0500, 0x0040, 0x0040, 0x0040};
  const std::vector<std::uint8_t> zero(6, 0);
  const Light light{0.4, 20, 30, {3, 2, 1}, 0, 0};
  const auto flat = CompositeLit(&t, zero, 2, g, light);
  const auto projected = CompositeProjectedLit(&t, zero, 2, g, light);
  ASSERT_TRUE(projected.has_value());
  EXPECT_EQ(projected->Image, flat->Image);
  EXPECT_EQ(projected->Placeholders, 1);
  EXPECT_EQ(projected->OriginY, 0);

  // A raised cell lifts the picture: OriginY follows MinV, and the size check still applies.
  std::vector<std::uint8_t> raised(6, 0);
  raised[0] = 16;  // vertex (0, 0) rises to -16
  const auto up = CompositeProjectedLit(&t, raised, 1, g, light);
  ASSERT_TRUE(up.has_value());
  EXPECT_EQ(up->OriginY, -16);
  EXPECT_EQ(up->Image.height, 64 + 16);
  EXPECT_EQ(CompositeProjectedLit(&t, raised, 0, g, light).error().message(),
            "terrain: scale 0, want at least 1");
}

}  // namespace
}  // namespace vellmark::terrain
