#include "render/frame/frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace vellmark::frame {
namespace {

TEST(Fit, ScaleAndOrigin) {
  struct Case {
    std::int64_t fw, fh, ww, wh;
    bool down;
    std::int64_t num, den;
    double ox, oy;
  };
  const Case cases[] = {
      {640, 480, 1920, 1080, false, 1080, 480, 240, 0},  // height limits, fraction unreduced
      {640, 480, 1280, 1024, false, 1280, 640, 0, 32},   // width limits
      {640, 480, 800, 600, false, 800, 640, 0, 0},       // equal aspect: the width limits
      {640, 480, 1366, 768, true, 480, 480, 363, 144},   // never enlarged
      {640, 480, 320, 240, true, 320, 640, 0, 0},        // shrinking is kept
  };
  for (const Case& c : cases) {
    const Placement p = c.down ? FitDown(c.fw, c.fh, c.ww, c.wh) : Fit(c.fw, c.fh, c.ww, c.wh);
    EXPECT_EQ(p.num, c.num) << c.ww << "x" << c.wh;
    EXPECT_EQ(p.den, c.den) << c.ww << "x" << c.wh;
    EXPECT_EQ(p.Origin(), (std::pair<double, double>{c.ox, c.oy}));
    EXPECT_EQ(p.Scale(), static_cast<double>(c.num) / static_cast<double>(c.den));
  }
}

TEST(Fit, ZeroPlacementAnswersNothing) {
  for (const Placement p : {Fit(0, 480, 1920, 1080), Fit(640, 480, 1920, -1), Placement{}}) {
    EXPECT_FALSE(p.Valid());
    EXPECT_EQ(p.FrameSize(), Point{});
    EXPECT_EQ(p.WindowSize(), Point{});
    EXPECT_EQ(p.Scale(), 0);
    EXPECT_EQ(p.Origin(), (std::pair<double, double>{0, 0}));
    EXPECT_FALSE(p.WindowToFrameExtended(5, 5).second);
    EXPECT_FALSE(p.WindowToFrame(5, 5).second);
    EXPECT_FALSE(p.FrameToWindow(Point{0, 0}).second);
  }
}

// The slow way: the frame pixel whose span [origin + f * s, origin + (f + 1) * s) holds the
// window pixel's left edge, found by walking exact fractions.
std::int64_t slowToFrame(std::int64_t w, std::int64_t frame, std::int64_t win, std::int64_t num,
                         std::int64_t den) {
  // origin = (win * den - frame * num) / (2 den); compare 2 den w against twice the edges.
  std::int64_t f = -frame;
  while (2 * den * w >= (win * den - frame * num) + 2 * num * (f + 1)) ++f;
  return f;
}

TEST(Placement, WindowAndFrameAgree) {
  const Placement wide = Fit(640, 480, 1920, 1080);
  EXPECT_EQ(wide.WindowToFrame(240, 0), (std::pair<Point, bool>{Point{0, 0}, true}));
  EXPECT_EQ(wide.WindowToFrameExtended(239, 0), (std::pair<Point, bool>{Point{-1, 0}, true}));
  EXPECT_EQ(wide.WindowToFrame(239, 0), (std::pair<Point, bool>{Point{}, false}));
  EXPECT_EQ(wide.FrameToWindow(Point{0, 0}), (std::pair<Point, bool>{Point{240, 0}, true}));
  EXPECT_FALSE(wide.FrameToWindow(Point{640, 0}).second);
  for (const Placement p :
       {wide, Fit(640, 480, 1366, 768), Fit(640, 480, 1280, 1024), Fit(640, 480, 333, 250)}) {
    for (std::int64_t x = -3; x < p.winW + 3; ++x) {
      const auto [f, ok] = p.WindowToFrameExtended(x, 7);
      ASSERT_TRUE(ok);
      ASSERT_EQ(f.X, slowToFrame(x, p.frameW, p.winW, p.num, p.den)) << x;
    }
    // Every frame pixel that holds a window pixel's start maps there and back.
    for (std::int64_t fx = 0; fx < p.frameW; ++fx) {
      const auto [w, ok] = p.FrameToWindow(Point{fx, 0});
      if (!ok) continue;
      EXPECT_EQ(p.WindowToFrame(w.X, w.Y).first, (Point{fx, 0}));
      EXPECT_NE(p.WindowToFrameExtended(w.X - 1, w.Y).first.X, fx);
    }
  }
}

TEST(Placement, HalfScaleSkipsPixelsWithoutAWindowEdge) {
  const Placement half = Fit(640, 480, 320, 240);
  EXPECT_EQ(half.FrameToWindow(Point{0, 0}), (std::pair<Point, bool>{Point{0, 0}, true}));
  EXPECT_FALSE(half.FrameToWindow(Point{1, 0}).second);
  EXPECT_EQ(half.FrameToWindow(Point{2, 4}), (std::pair<Point, bool>{Point{1, 2}, true}));
}

TEST(ExpandedWidth, Cases) {
  constexpr std::int64_t big = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t m, h, w, wh, want;
  };
  const Case cases[] = {
      {1024, 768, 1920, 1080, 1366},  // 1365.33 rounded up
      {1024, 768, 1280, 1024, 1024},  // 960 raised to the minimum
      {1024, 0, 1920, 1080, 0},
      {0, 768, 1920, 1080, 0},
      {1024, 768, 0, 1080, 1024},
      {1024, 768, big, 1, MaxExpandedWidth},  // would not fit in 64 bits
      {1024, 768, 100000, 768, MaxExpandedWidth},
      {MaxExpandedWidth * 2, 768, 1920, 1080, MaxExpandedWidth * 2},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandedWidth(c.m, c.h, c.w, c.wh), c.want) << c.w;
}

TEST(Placement, HugeSizesDoNotOverflow) {
  constexpr std::int64_t big = std::numeric_limits<std::int64_t>::max();
  EXPECT_FALSE(Fit(big, 768, big, 1080).Valid());
  EXPECT_FALSE((Placement{big, 768, big, 1080, big, big}).Valid());
  const Placement p = Fit(MaxPlacementSize, 768, MaxPlacementSize, 1080);
  ASSERT_TRUE(p.Valid());
  // Scale 1; y lies 156 rows further up than -big, saturated to the smallest value.
  EXPECT_EQ(p.WindowToFrameExtended(big, -big).first,
            (Point{big, std::numeric_limits<std::int64_t>::min()}));
  EXPECT_TRUE(p.FrameToWindow(Point{MaxPlacementSize - 1, 0}).second);
}

}  // namespace
}  // namespace vellmark::frame
