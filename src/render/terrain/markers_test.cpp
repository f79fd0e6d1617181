#include "render/terrain/markers.h"

#include <gtest/gtest.h>

namespace vellmark::terrain {
namespace {

TEST(Markers, ShapesAtCellSize32) {
  // Cell (2, 1) of a 4 x 3 map: centre (80, 48).
  EXPECT_EQ(ObjectMarkerRects(2, 1, 4, 3, 32),
            (std::vector<WorldRect>{{74, 47, 87, 50}, {79, 42, 82, 55}}));
  EXPECT_EQ(UnitMarkerRects(2, 1, 4, 3, 32),
            (std::vector<WorldRect>{{76, 48, 85, 49}, {80, 44, 81, 53}}));
  EXPECT_EQ(StaticMarkerRects(2, 1, 4, 3, 32),
            (std::vector<WorldRect>{{77, 48, 84, 49}, {80, 45, 81, 52}}));
  EXPECT_EQ(EntityMarkerRects(2, 1, 4, 3, 32), (std::vector<WorldRect>{{75, 43, 85, 53}}));
  EXPECT_EQ(SelectionMarkerRects(2, 1, 4, 3, 32),
            (std::vector<WorldRect>{
                {64, 32, 96, 34}, {64, 62, 96, 64}, {64, 34, 66, 62}, {94, 34, 96, 62}}));
  EXPECT_EQ(CellFootprint(2, 1, 4, 3, 32), (std::pair{WorldRect{64, 32, 96, 64}, true}));
}

TEST(Markers, EdgesOutsideAndTinyCells) {
  // At e = 1 the arms reach past the cell; at the map's corner they are clipped to the map.
  EXPECT_EQ(ObjectMarkerRects(0, 0, 4, 3, 1), (std::vector<WorldRect>{{0, 0, 2, 1}, {0, 0, 1, 2}}));
  EXPECT_TRUE(ObjectMarkerRects(4, 0, 4, 3, 32).empty());
  EXPECT_TRUE(EntityMarkerRects(0, -1, 4, 3, 32).empty());
  EXPECT_FALSE(CellFootprint(0, 0, 4, 3, 0).second);
  // At e = 1 every size is 1: arms of one pixel around the centre.
  EXPECT_EQ(UnitMarkerRects(1, 1, 4, 3, 1), (std::vector<WorldRect>{{0, 1, 3, 2}, {1, 0, 2, 3}}));
  EXPECT_EQ(EntityMarkerRects(1, 1, 4, 3, 1), (std::vector<WorldRect>{{1, 1, 2, 2}}));
  // A 1-pixel cell: the rim's top is the whole cell, the rest empty.
  EXPECT_EQ(SelectionMarkerRects(1, 1, 4, 3, 1), (std::vector<WorldRect>{{1, 1, 2, 2}}));
}

TEST(Markers, BarRectangles) {
  EXPECT_EQ(StatusBarRect(HealthBar, 2, 3, 10, 10, nullptr),
            (std::pair{WorldRect{64, 80, 96, 84}, true}));
  EXPECT_EQ(StatusBarRect(ManaBar, 2, 3, 10, 10, nullptr).first.Y0, 84);
  EXPECT_FALSE(StatusBarRect(2, 2, 3, 10, 10, nullptr).second);
  EXPECT_FALSE(StatusBarRect(HealthBar, 10, 3, 10, 10, nullptr).second);
  UnitClass c;
  c.Selection = {10, 5, 40, 50};
  c.CenterX = 24;
  c.CenterY = 40;
  c.TileSize = 2;
  // x0 = 10 + 64 - 24 + 16 = 66; y = 5 + 96 - 40 + 16 + 14 - 16 = 75.
  EXPECT_EQ(StatusBarRect(HealthBar, 2, 3, 10, 10, &c).first, (WorldRect{66, 75, 96, 79}));
  c.TileSize = 1;  // a one-cell unit keeps its bar above the cell
  EXPECT_EQ(StatusBarRect(HealthBar, 2, 3, 10, 10, &c).first, (WorldRect{66, 75, 96, 79}));
  c.Selection = {10, 30, 40, 50};
  EXPECT_EQ(StatusBarRect(HealthBar, 2, 3, 10, 10, &c).first.Y0, 80);
  c.Selection = {10, 5, 17, 50};  // too narrow
  EXPECT_EQ(StatusBarRect(HealthBar, 2, 3, 10, 10, &c).first, (WorldRect{64, 80, 96, 84}));
}

image::RGBA8 fillColour(const std::vector<StatusBarRun>& runs, std::int64_t row) {
  for (const StatusBarRun& r : runs) {
    if (r.Rect.Y0 == row && r.Rect.X0 == 4 && r.Rect.X1 - r.Rect.X0 > 1) return r.Color;
  }
  return {};
}

TEST(Markers, BarRuns) {
  const WorldRect bar{0, 0, 108, 4};  // interior 100
  struct Case {
    std::int64_t kind, value;
    image::RGBA8 row1;
  };
  const Case cases[] = {{HealthBar, 24, {255, 0, 0, 255}},
                        {HealthBar, 25, {255, 255, 0, 255}},
                        {HealthBar, 50, {0, 255, 0, 255}},
                        {ManaBar, 60, {0, 0, 255, 255}}};
  for (const Case& c : cases) {
    EXPECT_EQ(fillColour(AppendStatusBarRuns({}, c.kind, bar, c.value, 100, false), 1), c.row1)
        << c.value;
  }
  const auto health = AppendStatusBarRuns({}, HealthBar, bar, 50, 100, false);
  // Row 0: two caps a side, background from 54 to 104, fill 4 to 54.
  std::vector<StatusBarRun> row0;
  for (const auto& r : health) {
    if (r.Rect.Y0 == 0) row0.push_back(r);
  }
  EXPECT_EQ(row0, (std::vector<StatusBarRun>{
                      {{1, 0, 2, 1}, {107, 65, 41, 255}, false},
                      {{105, 0, 106, 1}, {107, 65, 41, 255}, false},
                      {{2, 0, 3, 1}, {74, 44, 24, 255}, false},
                      {{106, 0, 107, 1}, {74, 44, 24, 255}, false},
                      {{54, 0, 104, 1}, {65, 64, 65, 255}, false},
                      {{4, 0, 54, 1}, {0, 129, 0, 255}, false},
                  }));
  // Mana at 0 still shows one pixel; health at 0 none, with a full background.
  const auto mana = AppendStatusBarRuns({}, ManaBar, bar, 0, 100, false);
  EXPECT_EQ(mana.back(), (StatusBarRun{{4, 3, 5, 4}, {0, 0, 131, 255}, false}));
  const auto empty = AppendStatusBarRuns({}, HealthBar, bar, 0, 100, false);
  EXPECT_EQ(fillColour(empty, 0), (image::RGBA8{65, 64, 65, 255}));
  // Faded: no background, a half-added fill.
  const auto faded = AppendStatusBarRuns({}, HealthBar, bar, 100, 100, true);
  EXPECT_EQ(faded.size(), 26u + 4);  // 13 cap pixels a side and one fill run a row
  EXPECT_TRUE(faded.back().HalfAdd);
  // 8 wide: caps only; narrower: nothing.
  EXPECT_EQ(AppendStatusBarRuns({}, HealthBar, WorldRect{0, 0, 8, 4}, 5, 10, false).size(), 26u);
  EXPECT_TRUE(AppendStatusBarRuns({}, HealthBar, WorldRect{0, 0, 7, 4}, 5, 10, false).empty());
  EXPECT_TRUE(AppendStatusBarRuns({}, HealthBar, bar, 5, 0, false).empty());
}

TEST(Markers, HalfAddAndRoundTrip) {
  EXPECT_EQ(StatusBarBlend({255, 255, 255, 255}, {0, 0, 0, 255}),
            (image::RGBA8{123, 125, 123, 255}));
  EXPECT_EQ(StatusBarBlend({255, 255, 255, 255}, {255, 255, 255, 255}),
            (image::RGBA8{246, 250, 246, 255}));
  EXPECT_EQ(RoundTrip565({128, 128, 128, 0}), (image::RGBA8{131, 129, 131, 255}));
}

}  // namespace
}  // namespace vellmark::terrain
