#include "render/terrain/light.h"

#include <gtest/gtest.h>

#include <vector>

namespace vellmark::terrain {
namespace {

TEST(Light, SkyThroughTheDay) {
  const Light day{0, 14, 32, {0, 0, 0}, 4, 2};
  const Light night{0, 32, 8, {0, 12, 48}, 8, 4};
  struct Case {
    std::uint64_t minute;
    bool cycle;
    Light want;
  };
  const Case cases[] = {
      {0, true, day},
      {1000, false, day},
      {719, true, day},
      {779, true, {0, 18, 27, {11, 0, 3}, 6, 3}},    // 18:59
      {840, true, {0, 24, 20, {24, 0, 8}, 6, 3}},    // 20:00
      {1000, true, night},                           // 22:40
      {1230, true, {0, 31, 11, {6, 12, 36}, 6, 3}},  // 02:30
      {1380, true, {0, 21, 26, {12, 6, 0}, 6, 3}},   // 05:00
      {1440 + 779, true, {0, 18, 27, {11, 0, 3}, 6, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(SkyLight(c.minute, c.cycle), c.want) << c.minute;
}

TEST(Light, SunAngleAndClock) {
  EXPECT_EQ(SunAt(0, true).Theta, -0.78539815);
  EXPECT_NEAR(SunAt(360, true).Theta, 0, 1e-9);
  EXPECT_EQ(SunAt(800, true).Theta, 0.78539815);
  EXPECT_NEAR(SunAt(1080, true).Theta, 0, 1e-9);
  EXPECT_EQ(SunAt(1300, true).Theta, -0.78539815);
  EXPECT_EQ(SunAt(1300, false).Theta, 0.78539815);
  EXPECT_EQ(SunAt(1000, true).Ambient, 32);
  EXPECT_EQ(ClockMinute(35), 2u);
  EXPECT_TRUE(RelightDue(320));
  EXPECT_TRUE(RelightDue(0));
  EXPECT_FALSE(RelightDue(336));
  EXPECT_FALSE(RelightDue(330));
}

TEST(Light, LevelPlanes) {
  const std::vector<std::uint8_t> flat(9, 7);
  Light l{0.3, 32, 8, {}, 0, 0};
  EXPECT_EQ(*LevelGrid(flat, 3, 3, l), std::vector<std::uint8_t>(9, 64));
  l.Range = 9;
  EXPECT_EQ(*LevelGrid(flat, 3, 3, l), std::vector<std::uint8_t>(9, 63));
  // A ridge with the sun overhead (theta 0: no lean), range 32, ambient 14: base 62,
  // F(32) = 62 + 32 sin(pi/12) = 70.28, F(0) = 46, F(-32) = 62 - 32 sin(5 pi/12) = 31.09.
  const std::vector<std::uint8_t> ridge{0, 32, 0};
  const Light noon{0, 14, 32, {}, 0, 0};
  EXPECT_EQ(*LevelGrid(ridge, 1, 3, noon), (std::vector<std::uint8_t>{58, 50, 38}));
  // Heights are signed: 0xE0 is -32, a dip instead of a ridge.
  const std::vector<std::uint8_t> dip{0, 0xE0, 0};
  EXPECT_EQ(*LevelGrid(dip, 1, 3, noon), (std::vector<std::uint8_t>{38, 50, 58}));
  EXPECT_FALSE(LevelGrid(std::vector<std::uint8_t>(3), 2, 2, noon));
  EXPECT_FALSE(LevelGrid(flat, 0, 3, noon));
}

TEST(Light, CornersInterpolationAndShade) {
  const std::vector<std::uint8_t> levels{1, 2, 3, 4, 5, 6};  // 3 x 2
  EXPECT_EQ(CornerLevels(levels, 3, 2, 0, 0), (std::array<std::uint8_t, 4>{1, 2, 4, 5}));
  EXPECT_EQ(CornerLevels(levels, 3, 2, 2, 1), (std::array<std::uint8_t, 4>{6, 6, 6, 6}));
  EXPECT_EQ(CornerLevels(std::vector<std::uint8_t>(3), 2, 2, 0, 0),
            (std::array<std::uint8_t, 4>{}));
  EXPECT_EQ(InterpRow({0, 32, 0, 32}, 16, 0, 32), 16);
  EXPECT_EQ(InterpRow({0, 32, 64, 96}, 16, 16, 32), 48);  // top 16, bottom 80
  EXPECT_EQ(InterpRow({7, 32, 64, 96}, 16, 16, 0), 7);
  struct Case {
    std::int64_t level;
    Tint tint;
    image::RGBA8 want;
  };
  const Case cases[] = {
      {64, {0, 0, 0}, {100, 50, 200, 255}},
      {-5, {0, 0, 0}, {255, 150, 255, 255}},  // counts as 0: three times
      {200, {0, 0, 0}, {3, 1, 6, 255}},       // counts as 95: a thirty-second
      {46, {10, 0, 5}, {171, 78, 255, 255}},  // 50 * (100 + 10) / 32 = 171
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShadeRGBA({100, 50, 200, 7}, c.level, c.tint), c.want) << c.level;
  }
  EXPECT_EQ(TintChannel(250, 10), 255);
  EXPECT_EQ(ShadeScale(64), 1.0f);
  EXPECT_EQ(ShadeScale(-1), 3.0f);
}

}  // namespace
}  // namespace vellmark::terrain
