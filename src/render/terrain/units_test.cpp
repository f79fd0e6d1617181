#include "render/terrain/units.h"

#include <gtest/gtest.h>

#include <memory>

namespace vellmark::terrain {
namespace {

UnitAnim mirroredAnim() {
  UnitAnim a;
  a.S = 9;
  a.D = 5;
  a.MoveBase = 9;
  a.MoveWind = 1;
  a.MoveSlot = 4;
  a.MoveTrack = {0, 1, 2};
  a.MoveOK = true;
  a.TailBase = 40;
  a.IdleSlot = 2;
  a.IdleTrack = {1, 0};
  a.IdleOK = true;
  a.DyingBase = 60;
  a.DyingSlot = 3;
  a.AttackBase = 80;
  a.AttackSlot = 2;
  a.AttackTrack = {0, 1};
  a.AttackOK = true;
  return a;
}

TEST(Units, FrameChoices) {
  const UnitAnim a = mirroredAnim();
  // Walking in direction 6 draws direction 2 mirrored: 9 + 1 + 2 * 4 + track.
  EXPECT_EQ(selectUnitFrame(100, true, 12, 6, 0, 0, a), (FrameChoice{18, true, true}));
  EXPECT_EQ(selectUnitFrame(100, true, 12, 6, 0, 15, a).Frame, 18);
  EXPECT_EQ(selectUnitFrame(100, true, 12, 6, 0, 16, a).Frame, 19);
  EXPECT_EQ(selectUnitFrame(100, true, 12, 6, 0, -1, a).Frame, 20);  // (-1 >> 4) mod 3 = 2
  // Idle: 40 + 2 * 2 + track[phase mod 2].
  EXPECT_EQ(selectUnitFrame(100, false, 12, 6, 7, 0, a), (FrameChoice{44, true, true}));
  // Still frames.
  UnitAnim still = a;
  still.MoveOK = still.IdleOK = false;
  EXPECT_EQ(selectUnitFrame(100, true, 12, 6, 0, 0, still), (FrameChoice{4, true, true}));
  still.S = 16;
  EXPECT_EQ(selectUnitFrame(100, false, 12, 6, 0, 0, still), (FrameChoice{12, false, true}));
  EXPECT_EQ(selectUnitFrame(10, false, 12, 6, 0, 0, still), (FrameChoice{0, false, true}));
  // Dying: two ticks a frame, held on the last.
  EXPECT_EQ(SelectDeathFrame(100, 1, 0, a), (FrameChoice{63, false, true}));
  EXPECT_EQ(SelectDeathFrame(100, 1, 1, a).Frame, 63);
  EXPECT_EQ(SelectDeathFrame(100, 1, 99, a).Frame, 65);
  EXPECT_FALSE(SelectDeathFrame(64, 1, 99, a).Found);
  // Attack.
  EXPECT_EQ(SelectAttackFrame(100, 7, 1, a), (FrameChoice{83, true, true}));
  EXPECT_FALSE(SelectAttackFrame(100, 7, 2, a).Found);
}

TEST(Units, TiersOutlinesAndOwners) {
  UnitClass c;
  c.Frames = {std::make_shared<StaticFrame>(), std::make_shared<StaticFrame>()};
  c.Boundary = {std::make_shared<StaticFrame>(), std::make_shared<StaticFrame>()};
  c.Tiers = {{std::make_shared<StaticFrame>(), std::make_shared<StaticFrame>()}};
  EXPECT_EQ(&TierFrames(&c, 3), &c.Tiers[0]);  // one tier serves every tier asked
  c.Tiers.push_back({});
  EXPECT_EQ(&TierFrames(&c, 2), &c.Frames);  // an empty tier
  EXPECT_EQ(&TierFrames(&c, 0), &c.Frames);
  EXPECT_TRUE(TierFrames(nullptr, 1).empty());
  EXPECT_EQ(BoundaryOf(&c, c.Frames[1].get()), c.Boundary[1].get());
  EXPECT_EQ(BoundaryOf(&c, c.Tiers[0][0].get()), c.Boundary[0].get());
  EXPECT_EQ(BoundaryOf(&c, nullptr), nullptr);
  UnitSet set;
  set.OwnerPalettes.resize(16);
  set.OwnerPalettes[1][0] = {1, 2, 3, 255};
  set.HasOwnerPalettes = true;
  c.OwnerShaded = true;
  EXPECT_EQ(OwnerPalette(&set, &c, 17), &set.OwnerPalettes[1]);
  c.OwnerShaded = false;
  EXPECT_EQ(OwnerPalette(&set, &c, 17), nullptr);
}

TEST(Units, PlacesAndWalks) {
  UnitClass c;
  c.Width = 40;
  c.Height = 50;
  c.CenterX = 20;
  c.CenterY = 45;
  StaticFrame f;
  f.Width = 30;
  f.Height = 40;
  const auto [p, ok] = UnitPlace(2, 1, &c, &f, true, 5, -3);
  ASSERT_TRUE(ok);
  EXPECT_EQ(p.TopLeft, (Point{64 - 15 + 16, 32 - 40 - 5 + 3 + 16}));
  EXPECT_TRUE(p.Mirror);
  EXPECT_EQ(p.Class, nullptr);
  EXPECT_FALSE(UnitPlace(0, 0, nullptr, &f, false, 0, 0).second);
  const auto [s, sok] = SackPlace(1, 1, &f, 0, 0);
  ASSERT_TRUE(sok);
  EXPECT_EQ(s.TopLeft, (Point{32 - 15 + 16, 32 - 20 + 16}));
  EXPECT_EQ(s.Anchor, (Point{15, 20}));
  EXPECT_FALSE(SackPlace(1, 1, nullptr, 0, 0).second);

  EXPECT_EQ(WalkAdvance(1, 0, 3, 0), 85);
  EXPECT_EQ(WalkAdvance(1, 0, 3, 1), 85);
  EXPECT_EQ(WalkAdvance(1, 0, 3, 2), 86);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(WalkAdvance(1, 1, 16, i), 22);
  EXPECT_EQ(WalkAdvance(0, 0, 5, 0), 0);
  EXPECT_EQ(WalkAdvance(-1, 0, 0, 9), 256);
  EXPECT_EQ(WalkAdvance(INT64_MIN, 0, 1, 0), 0x100000 << 8);
}

}  // namespace
}  // namespace vellmark::terrain
