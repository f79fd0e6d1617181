#include "render/refraction/refraction.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace vellmark::refraction {
namespace {

TEST(Refraction, DefaultLens) {
  const Map m = Picture7Map();
  ASSERT_TRUE(m.Valid());
  auto at = [&](std::int64_t x, std::int64_t y) {
    return m.Offsets[static_cast<std::size_t>(x * 19 + y)];
  };
  struct Case {
    std::int64_t x, y;
    Point want;
  };
  const Case cases[] = {{0, 0, {0, 0}},  {1, 0, {0, 0}},   {3, 4, {1, 1}},     {6, 8, {3, 4}},
                        {10, 0, {5, 0}}, {18, 0, {17, 0}}, {13, 13, {12, 12}}, {18, 18, {18, 18}}};
  for (const Case& c : cases) EXPECT_EQ(at(c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST(Refraction, InvalidMapsAndClips) {
  const Map m = Picture7Map();
  EXPECT_TRUE(Resolve(&m, {50, 50}, {0, 0}, {0, 100}).empty());
  for (const Map& bad : {Map{0, {}}, Map{257, {}}, Map{2, {{0, 0}}}}) {
    EXPECT_FALSE(bad.Valid());
    EXPECT_TRUE(Resolve(&bad, {5, 5}, {0, 0}, {10, 10}).empty());
  }
  EXPECT_TRUE(Resolve(nullptr, {5, 5}, {0, 0}, {10, 10}).empty());
  EXPECT_EQ(SourceBounds({}), Rect{});
  EXPECT_EQ(SourceBounds({Sample{{1, 1}, {5, 7}}}), (Rect{{5, 7}, {6, 8}}));
}

// The slow way: copy the pixels one by one in the visiting order inside one picture of
// labels, then read which original pixel each destination ends up showing.
std::map<std::pair<std::int64_t, std::int64_t>, std::pair<std::int64_t, std::int64_t>> copyLabels(
    const Map& m, Point c, Point lo, Point hi) {
  std::map<std::pair<std::int64_t, std::int64_t>, std::pair<std::int64_t, std::int64_t>> pic,
      touched;
  auto label = [&](std::int64_t x, std::int64_t y) {
    const auto it = pic.find({x, y});
    return it == pic.end() ? std::pair{x, y} : it->second;
  };
  auto in = [&](std::int64_t x, std::int64_t y) {
    return x >= lo.X && x < hi.X && y >= lo.Y && y < hi.Y;
  };
  for (std::int64_t x = m.Size - 1; x >= 0; --x) {
    for (std::int64_t y = m.Size - 1; y >= 0; --y) {
      const Point o = m.Offsets[static_cast<std::size_t>(x * m.Size + y)];
      for (const auto& [sx, sy] : {std::pair{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}) {
        const std::int64_t dx = c.X + sx * x, dy = c.Y + sy * y;
        const std::int64_t ax = c.X + sx * o.X, ay = c.Y + sy * o.Y;
        if (!in(dx, dy) || !in(ax, ay)) continue;
        pic[{dx, dy}] = label(ax, ay);
        touched[{dx, dy}] = pic[{dx, dy}];
      }
    }
  }
  return touched;
}

TEST(Refraction, ResolvesLikeCopyingPixelByPixel) {
  const Map m = Picture7Map();
  for (const auto& [c, lo, hi] : {std::tuple{Point{50, 50}, Point{0, 0}, Point{100, 100}},
                                  {Point{5, 40}, Point{5, 30}, Point{60, 45}}}) {
    const auto samples = Resolve(&m, c, lo, hi);
    const auto want = copyLabels(m, c, lo, hi);
    ASSERT_EQ(samples.size(), want.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const auto it = want.find({samples[i].Destination.X, samples[i].Destination.Y});
      ASSERT_NE(it, want.end());
      EXPECT_EQ((std::pair{samples[i].Source.X, samples[i].Source.Y}), it->second);
      if (i > 0) {
        const Point a = samples[i - 1].Destination, b = samples[i].Destination;
        EXPECT_TRUE(a.Y < b.Y || (a.Y == b.Y && a.X < b.X));
      }
    }
  }
  // A centre on the clip's left edge keeps only the right-hand quadrants.
  for (const Sample& s : Resolve(&m, {5, 40}, {5, 30}, {60, 45})) EXPECT_GE(s.Destination.X, 5);
  EXPECT_EQ(Resolve(&m, {50, 50}, {0, 0}, {100, 100}).size(), 37u * 37u);
}

}  // namespace
}  // namespace vellmark::refraction
