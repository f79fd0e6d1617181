#include "render/terrain/statics.h"

#include <gtest/gtest.h>

#include <memory>

namespace vellmark::terrain {
namespace {

FramePtr sizedFrame(int w, int h) {
  auto f = std::make_shared<StaticFrame>();
  f->Width = w;
  f->Height = h;
  f->Pixels.resize(static_cast<std::size_t>(w * h));
  return f;
}

// Class 1 (nominal 40 x 50, ground point (20, 45)) with a 30 x 40 still frame and a sheet of
// three frames of different sizes; class 2 is its dead form; class 3 has no frame.
StaticSet staticSet() {
  StaticSet s;
  StaticClass dead;
  dead.Width = 40;
  dead.Height = 50;
  dead.CenterX = 20;
  dead.CenterY = 45;
  dead.Frame = sizedFrame(40, 50);
  StaticClass live = dead;
  live.Dead = std::make_shared<const StaticClass>(dead);
  live.Frame = sizedFrame(30, 40);
  live.Frames = {sizedFrame(20, 20), sizedFrame(30, 40), sizedFrame(40, 60)};
  live.Index = 1;
  live.Timeline = {0, 1, 5};
  s.Classes[1] = live;
  s.Classes[2] = dead;
  StaticClass empty;
  s.Classes[3] = empty;
  return s;
}

Grid staticGrid(std::vector<std::uint8_t> overlay, std::vector<std::uint16_t> tiles) {
  Grid g;
  g.Width = 3;
  g.Height = 2;
  g.Overlay = std::move(overlay);
  g.Tiles = std::move(tiles);
  return g;
}

TEST(Statics, PlacesOnCellCentres) {
  const StaticSet set = staticSet();
  // (0,0) class 1; (1,0) class 3 (no frame); (2,0) byte 9 (no class); (2,1) class 1 scorched.
  const Grid g = staticGrid({1, 3, 9, 0, 0, 1}, {0, 0, 0, 0, 0, 0x2000});
  const StaticBuild b = StaticPlacements(
      &set, [](std::int64_t c, std::int64_t r) { return c + r; }, -3, false, g);
  EXPECT_EQ(b.Counts, (StaticCounts{2, 1, 1, 0}));
  ASSERT_EQ(b.Placements.size(), 2u);
  // Anchor (20 + 15 - 20, 45 + 20 - 25) = (15, 40); lift 0 at (0, 0).
  EXPECT_EQ(b.Placements[0].Anchor, (Point{15, 40}));
  EXPECT_EQ(b.Placements[0].TopLeft, (Point{0 - 15 + 16, 0 - 40 - 0 + 3 + 16}));
  // The scorched cell shows the dead class: anchor (20, 45), lift 3.
  EXPECT_EQ(b.Placements[1].Class->Frame->Width, 40);
  EXPECT_EQ(b.Placements[1].TopLeft, (Point{64 - 20 + 16, 32 - 45 - 3 + 3 + 16}));
  // A tile list of the wrong length keeps the live class.
  const Grid shortTiles = staticGrid({0, 0, 0, 0, 0, 1}, {0x2000});
  EXPECT_EQ(StaticPlacements(&set, nullptr, 0, false, shortTiles).Placements[0].Class->Index, 1);
  const Grid badOverlay = staticGrid({1, 1}, {});
  EXPECT_EQ(StaticPlacements(&set, nullptr, 0, false, badOverlay).Counts, StaticCounts{});
  EXPECT_TRUE(StaticPlacements(nullptr, nullptr, 0, false, g).Placements.empty());
}

TEST(Statics, WhichStaticsAnimate) {
  Grid g = staticGrid({}, {0x8000, 0x4000, 0, 0, 0, 0});
  EXPECT_TRUE(ObjectCycleOpen(0, 0, 3, false, g));
  EXPECT_FALSE(ObjectCycleOpen(1, 0, 3, false, g));  // only 0x4000 in its block
  EXPECT_FALSE(ObjectCycleOpen(0, 0, 0, true, g));
  EXPECT_TRUE(ObjectCycleOpen(2, 1, 3, true, g));
  EXPECT_FALSE(ObjectCycleOpen(2, 0, 3, false,
                               staticGrid({}, {0xC000, 0xC000, 0xC000, 0xC000, 0xC000, 0xC000})));
  g.Tiles.pop_back();
  EXPECT_FALSE(ObjectCycleOpen(0, 0, 3, false, g));
}

TEST(Statics, AnimationKeepsTheGroundPoint) {
  const StaticSet set = staticSet();
  const Grid g = staticGrid({0, 1, 0, 1, 0, 0}, std::vector<std::uint16_t>(6, 0xC000));
  const StaticBuild b = StaticPlacements(&set, nullptr, 0, true, g);
  ASSERT_EQ(b.Animated, (std::vector<std::int64_t>{0, 1}));
  const Point ground0{b.Placements[0].TopLeft.X + b.Placements[0].Anchor.X,
                      b.Placements[0].TopLeft.Y + b.Placements[0].Anchor.Y};
  std::vector<StaticPlacement> scratch;
  // Animation off: frame 0 of the sheet (20 x 20), ground point kept.
  const auto& still = animateStatics(scratch, b.Placements, b.Animated, 7, false, nullptr);
  EXPECT_EQ(still[0].Frame, set.Classes[1]->Frames[0].get());
  EXPECT_EQ(still[0].TopLeft.X + still[0].Anchor.X, ground0.X);
  EXPECT_EQ(still[0].TopLeft.Y + still[0].Anchor.Y, ground0.Y);
  // Tick 0: (1, 0) is at step 1 (index 1 + 1 = frame 2), (0, 1) at step 0 (frame 1).
  const auto& moving = animateStatics(scratch, b.Placements, b.Animated, 0, true, nullptr);
  EXPECT_EQ(moving[0].Frame, set.Classes[1]->Frames[2].get());
  EXPECT_EQ(moving[1].Frame, set.Classes[1]->Frames[1].get());
  // Tick 1: (1, 0) reaches step 2, index 1 + 5 beyond the sheet: frame 0.
  const auto& beyond = animateStatics(scratch, b.Placements, b.Animated, 1, true, nullptr);
  EXPECT_EQ(beyond[0].Frame, set.Classes[1]->Frames[0].get());
  // Nothing visible: the base list itself.
  const auto& hidden = animateStatics(scratch, b.Placements, b.Animated, 0, true,
                                      [](std::int64_t, std::int64_t) { return false; });
  EXPECT_EQ(&hidden, &b.Placements);
  EXPECT_EQ(&animateStatics(scratch, b.Placements, {}, 0, true, nullptr), &b.Placements);
}

}  // namespace
}  // namespace vellmark::terrain
