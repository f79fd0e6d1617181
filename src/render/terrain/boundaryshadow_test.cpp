#include "render/terrain/boundaryshadow.h"

#include <gtest/gtest.h>

#include "testkit/art_builder.h"
#include "testkit/mem_source.h"
#include "testkit/res_builder.h"

namespace vellmark::terrain {
namespace {

using testkit::MemSource;
using testkit::Rgb;
using testkit::sheet256;
using testkit::solidFrame;

const std::vector<Rgb> kMain = {{10, 20, 30}, {200, 100, 50}, {1, 2, 3}};
const std::vector<Rgb> kOther = {{90, 90, 90}, {70, 60, 50}};

// A main sheet of `n` frames and a boundary sheet of `b` frames (its own palette kOther).
MemSource pair(int n, int b, bool main_palette = true) {
  MemSource src;
  std::vector<testkit::SheetFrame> main, shadow;
  for (int i = 0; i < n; ++i) main.push_back(solidFrame(2, 1, 1));
  for (int i = 0; i < b; ++i) shadow.push_back(testkit::SheetFrame{2, 1, {0, -1}});
  src.put("graphics/u/a.256", sheet256(main, main_palette ? std::optional(kMain) : std::nullopt));
  src.put("graphics/u/ab.256", sheet256(shadow, kOther));
  return src;
}

TEST(SheetCache, FramesAndSingleFrames) {
  MemSource src = pair(5, 5);
  src.put("graphics/u/bare.256", sheet256({solidFrame(1, 1, 0)}, std::nullopt));
  SheetCache cache(&src);

  const FrameList frames = cache.frames("u/a.256");
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[0]->Width, 2);
  EXPECT_EQ(frames[0]->Pixels[1], (StaticPixel{1, true}));
  EXPECT_EQ(frames[0]->Palette[1], (image::RGBA8{200, 100, 50, 255}));
  EXPECT_EQ(frames[0]->Palette[9], (image::RGBA8{0, 0, 0, 255}));
  EXPECT_EQ(cache.frame("u/a.256", 4), frames[4]);
  // Drawn, opaque pixels take their palette colour and the rest stay clear.
  StaticFrame edge = *frames[0];
  edge.Pixels = {{1, true}, {1, false}};
  const image::RGBA drawn = edge.RGBA();
  EXPECT_EQ(drawn.at(0, 0), (image::RGBA8{200, 100, 50, 255}));
  EXPECT_EQ(drawn.at(1, 0), (image::RGBA8{}));
  EXPECT_EQ(cache.frame("u/a.256", 5), nullptr);
  EXPECT_EQ(cache.frame("u/a.256", -1), nullptr);

  // A sheet without its own palette has no drawable frames.
  EXPECT_EQ(cache.frame("u/bare.256", 0), nullptr);
  EXPECT_TRUE(cache.frames("u/bare.256").empty());

  // Missing sheets are absent and read once; every sheet is read once.
  EXPECT_TRUE(cache.frames("u/none.256").empty());
  EXPECT_EQ(cache.frame("u/none.256", 0), nullptr);
  EXPECT_EQ(cache.sheet("u/none.256"), nullptr);
  cache.frames("u/a.256");
  EXPECT_EQ(src.reads("graphics/u/none.256"), 1);
  EXPECT_EQ(src.reads("graphics/u/a.256"), 1);
  EXPECT_EQ(src.reads("graphics/u/bare.256"), 1);
}

TEST(SheetCache, SingleFramesBeforeAListAreFreshCopies) {
  MemSource src = pair(2, 2);
  SheetCache cache(&src);
  const FramePtr a = cache.frame("u/a.256", 0);
  const FramePtr b = cache.frame("u/a.256", 0);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_FALSE(cache.holdsFrames("u/a.256"));
}

TEST(SheetCache, BoundaryFramesTakeTheMainPalette) {
  MemSource src = pair(3, 3);
  SheetCache cache(&src);
  const FrameList frames = cache.frames("u/a.256");
  const auto before = cache.sheet("u/ab.256");
  const FrameList paired = cache.boundaryFrames(frames, "u/a.256", "u/ab.256");
  ASSERT_EQ(paired.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(frames[i]->Boundary, paired[i]);
    EXPECT_EQ(paired[i]->Palette[0], (image::RGBA8{10, 20, 30, 255}));
    EXPECT_EQ(paired[i]->Pixels[1].Opaque, false);
  }
  // The cache keeps the boundary sheet as it was and no list under its own name.
  EXPECT_EQ(cache.heldSheet("u/ab.256"), before);
  EXPECT_FALSE(cache.holdsFrames("u/ab.256"));

  // A second pairing reuses the paired list and sets the same pointers again.
  for (const auto& f : frames) f->Boundary = nullptr;
  const FrameList again = cache.boundaryFrames(frames, "u/a.256", "u/ab.256");
  EXPECT_EQ(again, paired);
  EXPECT_EQ(frames[2]->Boundary, paired[2]);
  EXPECT_EQ(src.reads("graphics/u/ab.256"), 1);
}

TEST(SheetCache, BoundaryFramesThatDoNotPair) {
  struct Case {
    const char* name;
    MemSource src;
    std::string boundary;
  };
  Case cases[] = {
      {"one boundary frame fewer", pair(3, 2), "u/ab.256"},
      {"main sheet without a palette", pair(3, 3, false), "u/ab.256"},
      {"no boundary sheet", pair(3, 3), "u/missing.256"},
      {"no boundary name", pair(3, 3), ""},
  };
  for (Case& c : cases) {
    SheetCache cache(&c.src);
    FrameList frames;
    for (int i = 0; i < 3; ++i) {
      // Frames of the main sheet; without its palette they are built by hand.
      frames.push_back(std::make_shared<StaticFrame>());
    }
    EXPECT_TRUE(cache.boundaryFrames(frames, "u/a.256", c.boundary).empty()) << c.name;
    for (const auto& f : frames) EXPECT_EQ(f->Boundary, nullptr) << c.name;
  }
}

TEST(SheetCache, TiersRecolourOrShareTheSheet) {
  MemSource src = pair(2, 2);
  src.put("graphics/u/palette.pal", testkit::palFile(kMain));
  src.put("graphics/u/palette2.pal", testkit::palFile(kOther));
  src.put("graphics/u/broken.pal", std::string_view("not a palette"));
  SheetCache cache(&src);
  const FrameList frames = cache.frames("u/a.256");
  cache.boundaryFrames(frames, "u/a.256", "u/ab.256");
  TierMap tiers;

  // The sheet's own colours: the sheet's own frames.
  EXPECT_EQ(cache.tier(tiers, "u/a.256", "u/palette.pal"), frames);

  const FrameList other = cache.tier(tiers, "u/a.256", "u/palette2.pal");
  ASSERT_EQ(other.size(), 2u);
  EXPECT_NE(other[0], frames[0]);
  EXPECT_EQ(other[0]->Palette[1], (image::RGBA8{70, 60, 50, 255}));
  EXPECT_EQ(other[0]->Pixels, frames[0]->Pixels);
  ASSERT_NE(other[0]->Boundary, nullptr);
  EXPECT_NE(other[0]->Boundary, frames[0]->Boundary);
  EXPECT_EQ(other[0]->Boundary->Palette[1], (image::RGBA8{70, 60, 50, 255}));
  EXPECT_EQ(frames[0]->Palette[1], (image::RGBA8{200, 100, 50, 255}));  // untouched

  EXPECT_EQ(cache.tier(tiers, "u/a.256", "u/palette2.pal"), other);  // kept
  EXPECT_EQ(src.reads("graphics/u/palette2.pal"), 1);
  EXPECT_TRUE(cache.tier(tiers, "u/a.256", "u/broken.pal").empty());
  EXPECT_TRUE(cache.tier(tiers, "u/a.256", "u/none.pal").empty());
  EXPECT_TRUE(cache.tier(tiers, "u/none.256", "u/palette.pal").empty());
}

TEST(SheetCache, NoSourceMeansNoSheets) {
  SheetCache cache(nullptr);
  EXPECT_EQ(cache.sheet("u/a.256"), nullptr);
  EXPECT_TRUE(cache.frames("u/a.256").empty());
}

}  // namespace
}  // namespace vellmark::terrain
