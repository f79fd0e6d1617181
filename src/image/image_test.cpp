#include "image/image.h"

#include <gtest/gtest.h>

namespace vellmark::image {
namespace {

TEST(Image, PixelsOutsideAreTransparentAndUntouched) {
  RGBA p = RGBA::make(2, 1);
  p.set(1, 0, {1, 2, 3, 4});
  p.set(2, 0, {9, 9, 9, 9});
  p.set(-1, 0, {9, 9, 9, 9});
  EXPECT_EQ(p.pix, (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 2, 3, 4}));
  EXPECT_EQ(p.at(5, 5), RGBA8{});
  EXPECT_TRUE(RGBA::make(-3, 4).empty());
}

TEST(Image, PalettedToRGBA) {
  Paletted p = Paletted::make(3, 1);
  p.palette = {{10, 20, 30, 255}, {0, 0, 0, 0}};
  p.pix = {0, 1, 7};  // index 7 lies outside the palette
  RGBA out = p.toRGBA();
  EXPECT_EQ(out.at(0, 0), (RGBA8{10, 20, 30, 255}));
  EXPECT_EQ(out.at(1, 0), RGBA8{});
  EXPECT_EQ(out.at(2, 0), RGBA8{});
}

}  // namespace
}  // namespace vellmark::image

namespace vellmark::image {
namespace {

TEST(Image, AlphaForms) {
  EXPECT_EQ(premultiplied({200, 100, 0, 128}), (RGBA8{100, 50, 0, 128}));
  EXPECT_EQ(straight({100, 50, 0, 128}), (RGBA8{199, 100, 0, 128}));
  EXPECT_EQ(straight({9, 9, 9, 0}), RGBA8{});
  EXPECT_EQ(straight({1, 2, 3, 255}), (RGBA8{1, 2, 3, 255}));
}

TEST(Image, StraightFloorRoundsDown) {
  struct Case {
    RGBA8 in, floor, nearest;
  };
  const Case cases[] = {
      {{100, 50, 0, 128}, {199, 99, 0, 128}, {199, 100, 0, 128}},
      {{100, 50, 25, 128}, {199, 99, 49, 128}, {199, 100, 50, 128}},
      {{1, 2, 3, 255}, {1, 2, 3, 255}, {1, 2, 3, 255}},
      {{9, 9, 9, 0}, {}, {}},
      {{128, 128, 1, 128}, {255, 255, 1, 128}, {255, 255, 2, 128}},
      {{255, 200, 0, 128}, {255, 255, 0, 128}, {255, 255, 0, 128}},  // above alpha: saturates
  };
  for (const Case& c : cases) {
    EXPECT_EQ(straightFloor(c.in), c.floor) << int{c.in.r} << "," << int{c.in.a};
    EXPECT_EQ(straight(c.in), c.nearest) << int{c.in.r} << "," << int{c.in.a};
  }
}

TEST(Image, SubIsClippedCopy) {
  RGBA p = RGBA::make(3, 3);
  p.set(2, 2, {7, 7, 7, 255});
  RGBA s = p.sub({1, 1, 5, 5});
  EXPECT_EQ(s.width, 2);
  EXPECT_EQ(s.height, 2);
  EXPECT_EQ(s.at(1, 1), (RGBA8{7, 7, 7, 255}));
}

}  // namespace
}  // namespace vellmark::image
