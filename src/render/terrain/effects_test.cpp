#include "render/terrain/effects.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vellmark::terrain {
namespace {

using Points = std::vector<std::pair<std::int64_t, std::int64_t>>;

TEST(Effects, SheetsAndSets) {
  EffectFrame f;
  f.Width = 2;
  f.Height = 1;
  f.Pixels = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 9, 9, 9}};  // one too many: cut
  image::RGBA want = image::RGBA::make(2, 1);
  want.set(0, 0, {1, 2, 3, 4});
  want.set(1, 0, {5, 6, 7, 8});
  EXPECT_EQ(f.RGBA(), want);
  EXPECT_EQ(FrameRGBA(nullptr), image::RGBA::make(1, 1));
  EffectSet set;
  set.Sheets[7].Frames.push_back(f);
  set.Homing = std::map<std::int64_t, bool>{{7, true}};
  set.Unpaletted = std::map<std::int64_t, bool>{{8, true}};
  EXPECT_EQ(Frame(Sheet(&set, 7), 0), &set.Sheets[7].Frames[0]);
  EXPECT_EQ(Frame(Sheet(&set, 7), 1), nullptr);
  EXPECT_EQ(Sheet(&set, 9), nullptr);
  EXPECT_TRUE(Homes(&set, 7));
  EXPECT_FALSE(Homes(&set, 8));
  EXPECT_TRUE(Smokes(&set, 7));
  EXPECT_FALSE(Smokes(&set, 8));
  EXPECT_FALSE(Smokes(nullptr, 7));
  EXPECT_TRUE(HasPicture(&set, 7));
  EXPECT_FALSE(HasPicture(&set, 8));
  set.Pictures = std::map<std::int64_t, bool>{{8, true}};
  EXPECT_TRUE(HasPicture(&set, 8));
  EXPECT_FALSE(HasPicture(&set, 7));
  EXPECT_EQ(SmokeSheet(&set, 2), nullptr);
}

TEST(Effects, SampledCircles) {
  EXPECT_EQ(detail::sampledCircle(1, 4), (Points{{0, 1}, {0, 1}, {0, -1}, {0, -1}}));
  const Points big = detail::sampledCircle(16, 4);
  ASSERT_GE(big.size(), 4u);
  EXPECT_EQ(Points(big.begin(), big.begin() + 4), (Points{{0, 16}, {0, 16}, {0, -16}, {0, -16}}));
  EXPECT_TRUE(detail::sampledCircle(0, 4).empty());
  for (const auto& [x, y] : detail::sampledCircle(16, 0)) {
    EXPECT_NE(y, 0);
    // Every point lies within a pixel of the circle.
    EXPECT_NEAR(std::sqrt(static_cast<double>(x * x + y * y)), 16.0, 1.0);
  }
  EXPECT_GT(detail::sampledCircle(16, 0).size(), big.size());
}

TEST(Effects, SweepValues) {
  struct Case {
    std::int64_t s, t, want;
  };
  for (const Case c : {Case{1, 1, -27}, Case{1, 44, 0}, Case{1, 46, 0}, Case{1, 89, 27},
                       Case{2, 44, -1}, Case{2, 46, 1}, Case{1, 0, -28}, Case{1, 45, 0}}) {
    EXPECT_EQ(detail::sweepValue(c.s, c.t), c.want) << c.s << " " << c.t;
  }
}

TEST(Effects, SparksAndRings) {
  EXPECT_EQ(EffectMarkRecords(24, 5, 13, 0), (std::vector<EffectMark>{{0, -32, 0, 5, 1}}));
  EXPECT_EQ(EffectMarkRecords(40, 5, 13, 2), (std::vector<EffectMark>{{0, -70, 0, 5, 1}}));
  EXPECT_TRUE(EffectMarkRecords(99, 5, 13, 1).empty());
  // Bless ring at its first tick (counter 65535): angle 0 first, phases scattered.
  const auto bless = EffectMarkRecords(62, 3, 65535, 1);
  ASSERT_EQ(bless.size(), 20u);
  EXPECT_EQ(bless[0], (EffectMark{20, -32, 0, 3, 2}));
  EXPECT_EQ(bless[1], (EffectMark{-20, -32, 0, 3, 3}));
  EXPECT_EQ(bless[2].Phase, 1);
  EXPECT_EQ(bless[4].DX, 19);  // angle 18: trunc(20 cos) 19, trunc(20 sin) 6
  EXPECT_EQ(bless[4].Depth, 6);
  // Second ring at counter 0: the first four marks turn a quarter each.
  const auto ring = EffectMarkRecords(320, 3, 0, 1);
  ASSERT_EQ(ring.size(), 20u);
  EXPECT_EQ(std::vector<EffectMark>(ring.begin(), ring.begin() + 4),
            (std::vector<EffectMark>{
                {20, -32, 0, 3, 4}, {0, -32, -20, 3, 4}, {-20, -32, 0, 3, 4}, {0, -32, 20, 3, 4}}));
  // Five counter steps later the ring is the same.
  EXPECT_EQ(EffectMarkRecords(320, 3, 5, 1), ring);
}

TEST(Effects, Shield) {
  const std::size_t meridians = 2 * detail::sampledCircle(16, 4).size();
  // t' = 0: the sweep ring has radius 0, only meridians.
  EXPECT_EQ(EffectMarkRecords(44, 1, 90, 1).size(), meridians);
  // t' = 45: sweep 0, rings of radius 16 at DY -11, phase 4, every eighth point.
  const auto mid = EffectMarkRecords(318, 1, 45, 1);
  ASSERT_EQ(mid.size(), meridians + 2 * detail::sampledCircle(16, 8).size());
  EXPECT_EQ(mid[meridians], (EffectMark{0, -11, 16, 1, 4}));
  EXPECT_EQ(mid[meridians + 1], (EffectMark{0, -11, 16, 1, 4}));
  // t' = 5: every point, phase 0; with the sign kept the first ring is the lower one.
  const auto kept = EffectMarkRecords(318, 1, 5, 1);
  EXPECT_EQ(kept[meridians].Phase, 0);
  EXPECT_GT(kept[meridians].DY, kept[meridians + 1].DY);
  const auto dropped = EffectMarkRecords(44, 1, 5, 1);
  EXPECT_LT(dropped[meridians].DY, dropped[meridians + 1].DY);
  // Sizes from the tables are clamped before they size anything.
  EXPECT_EQ(EffectMarkRecords(44, 1, 5, 1000000), EffectMarkRecords(44, 1, 5, MaxMarkSize));
}

}  // namespace
}  // namespace vellmark::terrain
