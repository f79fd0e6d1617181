#include "render/terrain/shadows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace vellmark::terrain {
namespace {

TEST(Shadows, SlopeNeverFlat) {
  EXPECT_DOUBLE_EQ(ShadowSlope(0), std::tan(0.1 / 3));
  EXPECT_DOUBLE_EQ(ShadowSlope(-0.01), -std::tan(0.1 / 3));
  EXPECT_DOUBLE_EQ(ShadowSlope(0.6), std::tan(0.4));
}

TEST(Shadows, StructureTilesShiftByTheirHeight) {
  StructureClass c;
  c.TileWidth = 2;
  c.FullHeight = 3;
  StaticFrame f;
  StructurePlacement p;
  p.Class = &c;
  p.Frame = &f;
  p.TopLeft = {100, 50};
  p.GridIndex = 4;  // bottom sheet row: 32 pixels above the sheet's bottom
  const double theta = 0.6;
  const auto [s, ok] = StructureShadowPlace(p, theta);
  ASSERT_TRUE(ok);
  EXPECT_EQ(s.TopLeft, (Point{100 + static_cast<std::int64_t>(std::tan(0.4) * 32), 50}));
  p.GridIndex = 0;  // top row: 96 pixels, less a ground line 10 up
  c.ShadowY = 10;
  EXPECT_EQ(StructureShadowPlace(p, theta).first.TopLeft.X,
            100 + static_cast<std::int64_t>(std::tan(0.4) * 86));
  c.ShadowY = 1000;
  EXPECT_FALSE(StructureShadowPlace(p, theta).second);
  c.ShadowY = 0;
  c.VariableSize = true;
  EXPECT_FALSE(StructureShadowPlace(p, theta).second);
}

TEST(Shadows, StaticsLeanFromFrameZero) {
  StaticClass c;
  c.Width = 40;
  c.Height = 50;
  c.CenterX = 20;
  c.CenterY = 45;
  auto f0 = std::make_shared<StaticFrame>();
  f0->Width = 30;
  f0->Height = 41;  // counts as 40
  auto f1 = std::make_shared<StaticFrame>();
  f1->Width = 10;
  f1->Height = 10;
  c.Frames = {f0, f1};
  StaticPlacement p;
  p.Cell = {3, 2};
  p.Class = &c;
  p.Frame = f1.get();
  p.TopLeft = {7, 11};
  p.Anchor = {5, 6};
  // Anchor of frame 0: (20 + 15 - 20, 45 + 20 - 25) = (15, 40); height 40 - 40 = 0 at noon,
  // so only the ground line moves.
  const auto [s, ok] = ObjectShadowPlace(p, 0.6);
  ASSERT_TRUE(ok);
  EXPECT_EQ(s.Anchor, (Point{15, 40}));
  EXPECT_EQ(s.TopLeft, (Point{96 - 15 - 0 + 16, 11 + 6 - 40}));
  c.CenterY = 25;  // anchor y 20: a lean over 20 pixels
  EXPECT_EQ(ObjectShadowPlace(p, 0.6).first.TopLeft.X,
            96 - 15 - static_cast<std::int64_t>(std::tan(0.4) * 20) + 16);
  c.Frames.clear();
  EXPECT_FALSE(ObjectShadowPlace(p, 0.6).second);
}

TEST(Shadows, Masks) {
  StaticFrame f;
  f.Width = 2;
  f.Height = 2;
  f.Pixels = {{3, true}, {0, false}, {0, false}, {9, true}};
  image::RGBA want = image::RGBA::make(2, 2);
  want.set(0, 0, {0, 0, 0, 255});
  want.set(1, 1, {0, 0, 0, 255});
  EXPECT_EQ(ShadowMask(&f), want);
  f.Pixels.pop_back();
  EXPECT_TRUE(ShadowMask(&f).empty());
  EXPECT_TRUE(ShadowMask(nullptr).empty());
}

}  // namespace
}  // namespace vellmark::terrain
