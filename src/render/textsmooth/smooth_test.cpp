#include "render/textsmooth/smooth.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/text/testglyph.h"

namespace vellmark::textsmooth {
namespace {

using text::testing::GlyphRows;

text::DrawCall callAt(const text::Glyph& g, std::int64_t x, std::int64_t y, text::Color c) {
  text::DrawCall call;
  call.Glyph = &g;
  call.X = x;
  call.Y = y;
  call.Color = c;
  return call;
}

TEST(Smooth, KernelAtEqualSizes) {
  EXPECT_DOUBLE_EQ(detail::kernel(0), 8.0 / 9);
  EXPECT_NEAR(detail::kernel(1), 1.0 / 18, 1e-14);
  EXPECT_NEAR(detail::kernel(-1), 1.0 / 18, 1e-14);
  EXPECT_EQ(detail::kernel(2), 0);
  const std::vector<Tap> t = detail::taps(5, 5);
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[2].idx, (std::array<std::int64_t, 4>{1, 2, 3, 4}));
  EXPECT_DOUBLE_EQ(t[2].w[1], 8.0 / 9);
  // At the edge the clamped index takes the weight of the sample beyond it.
  EXPECT_EQ(t[0].idx, (std::array<std::int64_t, 4>{0, 0, 1, 2}));
  EXPECT_NEAR(t[0].w[0], 1.0 / 18, 1e-14);
  EXPECT_TRUE(detail::taps(0, 3)[1].w == (std::array<double, 4>{}));
}

TEST(Smooth, ResizeRefusesBadPlanes) {
  EXPECT_FALSE(Resize({1, 2, 3}, 2, 2, 4, 4));
  EXPECT_FALSE(Resize({1, 2, 3, 4}, 2, 2, 0, 4));
  // A flat plane stays flat at any size.
  const auto r = Resize(std::vector<double>(6, 0.5), 3, 2, 7, 5);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 35u);
  for (const double v : *r) EXPECT_NEAR(v, 0.5, 1e-12);
}

TEST(Smooth, TargetRectRoundsHalvesAway) {
  EXPECT_EQ(TargetRect(1, 2, 3, 4, 2.25, 240, 0), (text::Rect64{{242, 5}, {249, 14}}));
  EXPECT_EQ(TargetRect(1, 1, 2, 2, -1, 0, 0), (text::Rect64{{-3, -3}, {-1, -1}}));
}

TEST(Smooth, LonePixelAtScaleOne) {
  const text::Glyph g = GlyphRows({"...", ".f.", "..."});
  image::RGBA dst = image::RGBA::make(5, 5);
  Cache cache;
  const image::Rect r = cache.Composite(&dst, {callAt(g, 1, 1, {255, 255, 255, 255})}, 1, 0, 0);
  EXPECT_EQ(r, (image::Rect{1, 1, 4, 4}));
  // Centre: coverage (8/9)^2 = 0.790..., 255 * 0.790 = 201.48; neighbours 8/9 * 1/18: 12.59;
  // corners (1/18)^2: 0.78, truncated to nothing.
  image::RGBA want = image::RGBA::make(5, 5);
  want.set(2, 2, {201, 201, 201, 201});
  for (const auto& [x, y] : {std::pair{1, 2}, {3, 2}, {2, 1}, {2, 3}})
    want.set(x, y, {12, 12, 12, 12});
  EXPECT_EQ(dst, want);
}

TEST(Smooth, SolidInteriorAndOpaqueDots) {
  const text::Glyph g = GlyphRows({"fff", "fff", "fff"});
  image::RGBA dst = image::RGBA::make(3, 3);
  Cache cache;
  cache.Composite(&dst, {callAt(g, 0, 0, {10, 20, 30, 255})}, 1, 0, 0);
  // Edges repeat the edge pixels, so the whole solid block keeps coverage 1.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(dst.at(x, y), (image::RGBA8{10, 20, 30, 255}));
}

TEST(Smooth, WhatIsSkipped) {
  const text::Glyph g = GlyphRows({"ff", "ff"});
  Cache cache;
  image::RGBA dst = image::RGBA::make(8, 8);
  // Colour alpha 0: an empty plan; a tiny scale: an empty target; an absent glyph.
  text::DrawCall none;
  EXPECT_TRUE(cache.Composite(&dst, {callAt(g, 1, 1, {255, 0, 0, 0})}, 1, 0, 0).empty());
  EXPECT_TRUE(cache.Composite(&dst, {callAt(g, 1, 1, {255, 0, 0, 255})}, 0.1, 0, 0).empty());
  EXPECT_TRUE(cache.Composite(&dst, {none}, 1, 0, 0).empty());
  EXPECT_TRUE(cache.Composite(nullptr, {callAt(g, 1, 1, {255, 0, 0, 255})}, 1, 0, 0).empty());
  EXPECT_EQ(dst, image::RGBA::make(8, 8));
  // Dots beyond the picture are dropped and the rectangle stays inside it.
  EXPECT_EQ(cache.Composite(&dst, {callAt(g, 3, 3, {255, 0, 0, 255})}, 2, 0, 0),
            (image::Rect{6, 6, 8, 8}));
}

TEST(Smooth, ClipMaskAndSharedPlans) {
  const text::Glyph g = GlyphRows({"ffff", "ffff"});
  Cache cache;
  image::RGBA clipped = image::RGBA::make(8, 4);
  text::DrawCall half = callAt(g, 0, 0, {255, 255, 255, 255});
  half.Clip = text::Rect64{{0, 0}, {2, 2}};
  text::DrawCall masked = callAt(g, 4, 2, {255, 255, 255, 255});
  masked.Mask = {true, false, true, true, true, true, true, true};
  EXPECT_EQ(cache.Composite(&clipped, {half, masked}, 1, 0, 0), (image::Rect{0, 0, 8, 4}));
  for (int x = 2; x < 4; ++x) EXPECT_EQ(clipped.at(x, 0), image::RGBA8{}) << x;
  EXPECT_NE(clipped.at(1, 0), image::RGBA8{});
  EXPECT_EQ(clipped.at(5, 2), image::RGBA8{});
  EXPECT_NE(clipped.at(6, 2), image::RGBA8{});
  // Both calls share the glyph, colour, mode and size: one plan.
  EXPECT_EQ(cache.plans->size(), 1u);

  // A mask shorter than the glyph is treated as no mask.
  image::RGBA shortMasked = image::RGBA::make(8, 4);
  image::RGBA plain = image::RGBA::make(8, 4);
  text::DrawCall shortMask = callAt(g, 1, 1, {255, 255, 255, 255});
  shortMask.Mask = {false};
  cache.Composite(&shortMasked, {shortMask}, 1, 0, 0);
  cache.Composite(&plain, {callAt(g, 1, 1, {255, 255, 255, 255})}, 1, 0, 0);
  EXPECT_EQ(shortMasked, plain);
}

TEST(Smooth, RasterColoursAreNeverCached) {
  const text::Glyph g = GlyphRows({"f"});
  text::DrawCall call = callAt(g, 0, 0, {255, 255, 255, 255});
  call.RasterColors = {{10, 20, 30, 255}};
  Cache cache;
  image::RGBA dst = image::RGBA::make(1, 1);
  cache.Composite(&dst, {call}, 1, 0, 0);
  EXPECT_EQ(dst.at(0, 0), (image::RGBA8{10, 20, 30, 255}));
  EXPECT_EQ(cache.plans->size(), 0u);
}

TEST(Smooth, PartialDotsBlend) {
  image::RGBA dst = image::RGBA::make(1, 1);
  detail::blendPixel(dst, 0, 0, {200, 100, 50, 255}, 0.5);
  EXPECT_EQ(dst.at(0, 0), (image::RGBA8{100, 50, 25, 127}));
  detail::blendPixel(dst, 0, 0, {9, 9, 9, 3}, 1);
  EXPECT_EQ(dst.at(0, 0), (image::RGBA8{9, 9, 9, 255}));
  detail::blendPixel(dst, 5, 0, {1, 1, 1, 1}, 1);
}

TEST(Smooth, CoverageGlyphsBlendByLevel) {
  // Level 7 of a coverage glyph: (7 + 1) / 16 of coverage and of colour; the colour per
  // coverage comes back whole.
  const text::Glyph g = GlyphRows({"777", "777", "777"}, text::testing::BoxAdvance, true);
  image::RGBA dst = image::RGBA::make(3, 3);
  Cache cache;
  cache.Composite(&dst, {callAt(g, 0, 0, {200, 100, 50, 255})}, 1, 0, 0);
  // Blend weight 0.5 over transparent: 200 * 0.5 = 100, alpha 127.
  EXPECT_EQ(dst.at(1, 1), (image::RGBA8{100, 50, 25, 127}));
}

}  // namespace
}  // namespace vellmark::textsmooth
