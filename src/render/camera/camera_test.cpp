#include "render/camera/camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vellmark::camera {
namespace {

TEST(Camera, SmallMapsAreCentred) {
  Camera c = New(20, 20, 864, 768);
  c.X = 500;
  c.Y = -900;
  c.Clamp();
  EXPECT_EQ(c.X, -112);
  EXPECT_EQ(c.Y, -64);
  EXPECT_EQ(c.VisibleTiles(), (TileRange{0, 0, 20, 20}));
  c.X = std::nan("");
  c.Clamp();
  EXPECT_EQ(c.X, -112);
}

TEST(Camera, ZoomLimits) {
  Camera c = New(100, 100, 800, 600);
  c.SetZoom(100);
  EXPECT_EQ(c.Zoom, 8);
  c.SetZoom(0.01);
  EXPECT_EQ(c.Zoom, 0.125);
  EXPECT_EQ(c.ZoomPercent(), 13);
  c.SetMinimumZoom(0.5);
  c.SetZoom(0.25);
  EXPECT_EQ(c.Zoom, 0.5);
  c.SetMinimumZoom(9);
  c.SetZoom(0.25);
  EXPECT_EQ(c.Zoom, 0.25);
  c.SetZoom(std::nan(""));
  EXPECT_EQ(c.Zoom, 1);
}

TEST(Camera, ZoomLadder) {
  struct Case {
    double from;
    int dir;
    double want;
  };
  const Case cases[] = {
      {1.00, 1, 1.10},  {1.05, 1, 1.10},  {2.00, 1, 2.25},
      {2.00, -1, 1.90}, {2.25, -1, 2.00}, {8.00, 1, 8.00},
  };
  for (const Case& k : cases) {
    Camera c = New(1000, 1000, 800, 600);
    c.SetZoom(k.from);
    c.X = 3200;
    c.Y = 3200;
    c.Clamp();
    c.ZoomStepAbout(100, 50, 10, 25, 200, k.dir);
    EXPECT_NEAR(c.Zoom, k.want, 1e-12) << k.from << " " << k.dir;
    if (k.want == k.from) {
      EXPECT_EQ(c.X, 3200);
    }
  }
}

TEST(Camera, ZoomAboutKeepsThePointUnderThePointer) {
  Camera c = New(1000, 1000, 800, 600);
  c.X = 4000;
  c.Y = 5000;
  c.Clamp();
  const Point before = c.ScreenToWorld(100, 50);
  c.ZoomAbout(100, 50, 1.2);
  const Point after = c.ScreenToWorld(100, 50);
  EXPECT_NEAR(after.X, before.X, 1e-9);
  EXPECT_NEAR(after.Y, before.Y, 1e-9);
  EXPECT_NEAR(c.Zoom, 1.2, 1e-12);
  c.ZoomAbout(0, 0, -1);
  EXPECT_NEAR(c.Zoom, 1.2, 1e-12);
}

TEST(Camera, ClampModes) {
  Camera c = New(100, 100, 700, 700);
  c.Y = 900;
  c.SetCellClampBounds(0, 0, 3200, 1000);
  // The view height counts as 21 whole cells: 672, so Y may reach 328.
  EXPECT_EQ(c.Y, 328);
  c.Y = 900;
  c.SetClampBounds(0, 0, 3200, 1000);
  EXPECT_EQ(c.Y, 300);
  c.Y = 900;
  c.SetClampBounds(0, 0, std::nan(""), 1000);  // not finite: back to the whole map
  EXPECT_EQ(c.Y, 900);
  c.SetAdaptiveClampBounds(0, 0, 3200, 3200, [](double, double) {
    return std::pair<double, double>{100, 900};
  });
  EXPECT_EQ(c.Y, 200);
  c.SetAdaptiveClampBounds(0, 0, 3200, 3200, [](double, double) {
    return std::pair<double, double>{900, 100};  // reversed: ignored
  });
  c.Y = 2800;
  c.Clamp();
  EXPECT_EQ(c.Y, 2500);
  c.ClearClampBounds();
  c.Pan(std::nan(""), -10);
  EXPECT_EQ(c.Y, 2490);
}

TEST(Camera, Conversions) {
  Camera c = New(10, 10, 100, 100);
  c.X = 40;
  c.Y = 8;
  c.Clamp();
  EXPECT_EQ(c.ScreenToWorld(10, 20), (Point{50, 28}));
  EXPECT_EQ(c.WorldToScreen(50, 28), (Point{10, 20}));
  EXPECT_EQ(c.ScreenToCell(10, 40), (std::pair<Cell, bool>{{1, 1}, true}));
  EXPECT_FALSE(c.ScreenToCell(-41, 0).second);
  const auto a = c.ScreenToCellRange(0, 0, 60, 30);
  const auto b = c.ScreenToCellRange(60, 30, 0, 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.first, (TileRange{1, 0, 4, 2}));
  EXPECT_FALSE(c.ScreenToCellRange(std::nan(""), 0, 1, 1).second);
  EXPECT_EQ(c.VisibleTiles(), (TileRange{1, 0, 5, 4}));
  EXPECT_EQ(c.TileSpan(), (std::pair<std::int64_t, std::int64_t>{4, 4}));
  c.CenterOn(160, 160);
  EXPECT_EQ(c.X, 110);
  EXPECT_EQ(c.Y, 110);
}

}  // namespace
}  // namespace vellmark::camera
