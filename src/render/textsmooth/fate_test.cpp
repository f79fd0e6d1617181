#include "render/textsmooth/fate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/text/testglyph.h"

namespace vellmark::textsmooth {
namespace {

using text::Color;
using text::DrawCall;
using text::testing::GlyphRows;

// A font whose "a" draws the given glyph and whose space is blank.
text::Font fateFont(const text::Glyph& a) {
  text::Font f;
  f.Glyphs.resize(0x61 - 32 + 1);
  f.Glyphs[0] = GlyphRows({"..", ".."});
  f.Glyphs[0x61 - 32] = a;
  return f;
}

image::RGBA fateFilled(int w, int h, Color c) {
  image::RGBA p = image::RGBA::make(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.set(x, y, c);
  return p;
}

constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kRed{255, 0, 0, 255};
constexpr Color kGreen{0, 255, 0, 255};
constexpr Color kBlue{0, 0, 255, 255};

// A flat red call of the glyph at (0, 0) with its recorded under-colours.
DrawCall flatRed(const text::Glyph& g, std::vector<Color> under) {
  DrawCall call;
  call.Glyph = &g;
  call.Color = kRed;
  call.Flat = true;
  call.Under = std::move(under);
  return call;
}

std::vector<Fate> fates(const std::vector<Outcome>& out) {
  std::vector<Fate> f;
  for (const Outcome& o : out) f.push_back(o.Fate);
  return f;
}

TEST(Fate, Names) {
  EXPECT_EQ(String(Fate::Kept), "kept");
  EXPECT_EQ(String(Fate::Translucent), "translucent");
  EXPECT_EQ(String(Fate::Unrecorded), "unrecorded");
  EXPECT_EQ(String(static_cast<Fate>(9)), "unknown");
}

TEST(Fate, EmptyBlankHiddenRepeatUnrecorded) {
  image::RGBA pic = fateFilled(8, 4, kWhite);
  const image::RGBA before = pic;
  EXPECT_TRUE(Decide(pic, {}).second);
  EXPECT_TRUE(Settle(pic, {}).empty());
  EXPECT_EQ(pic, before);

  const text::Font f = fateFont(GlyphRows({"ff", "ff"}));
  std::vector<DrawCall> calls = text::Record([&] {
    f.DrawFlat(pic, " ", 0, 0, kRed);
    f.DrawFlat(pic, "a", 2, 0, kRed);
    f.DrawFlat(pic, "a", 2, 0, kRed);
  });
  DrawCall outside = calls[1];
  outside.X = 4;
  outside.Clip = text::Rect64{{20, 20}, {30, 30}};
  calls.push_back(outside);
  DrawCall noUnder = calls[1];
  noUnder.X = 5;
  noUnder.Under.pop_back();
  calls.push_back(noUnder);
  const auto [out, ok] =
      Explain(calls, text::Rect64{{0, 0}, {8, 4}}, Oracle{[&](auto x, auto y, Color c) {
                return pic.at(static_cast<int>(x), static_cast<int>(y)) == c;
              }});
  EXPECT_TRUE(ok);
  EXPECT_EQ(fates(out), (std::vector<Fate>{Fate::Blank, Fate::Kept, Fate::Repeat, Fate::Hidden,
                                           Fate::Unrecorded}));
}

TEST(Fate, OverdrawnTexts) {
  const text::Font f = fateFont(GlyphRows({"ff..", "ff.."}));
  image::RGBA pic = fateFilled(12, 4, kWhite);
  const std::vector<DrawCall> calls = text::Record([&] {
    f.DrawFlat(pic, "a", 0, 0, kRed);  // wholly covered below
    f.DrawFlat(pic, "a", 5, 0, kRed);  // half covered below
  });
  for (int y = 0; y < 2; ++y) {
    pic.set(0, y, kBlue);
    pic.set(1, y, kBlue);
    pic.set(6, y, kBlue);
  }
  const auto [kept, ok] = Decide(pic, calls);
  EXPECT_TRUE(ok);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].X, 5);
  // Shown column 0, covered column 1, and the empty column beside the covered one left out.
  EXPECT_EQ(kept[0].Mask, (std::vector<bool>{true, false, false, true, true, false, false, true}));
}

TEST(Fate, StackedTextsAndSettle) {
  const text::Font f = fateFont(GlyphRows({"ff"}));
  image::RGBA pic = fateFilled(4, 1, kWhite);
  const std::vector<DrawCall> calls = text::Record([&] {
    f.DrawFlat(pic, "a", 0, 0, kRed);
    f.DrawFlat(pic, "a", 1, 0, kGreen);
  });
  image::RGBA work = pic;
  const std::vector<DrawCall> kept = Settle(work, calls);
  // The lower text's pixel under the upper one shows the upper's colour: it counts as shown.
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_TRUE(kept[0].Mask.empty());
  EXPECT_TRUE(kept[1].Mask.empty());
  // The lowest call's under-colours are written last: the white backdrop comes back.
  EXPECT_EQ(work, fateFilled(4, 1, kWhite));
  // Calls marked erased are never written.
  std::vector<DrawCall> erased = calls;
  text::MarkErased(erased);
  image::RGBA untouched = pic;
  Erase(untouched, erased);
  EXPECT_EQ(untouched, pic);
}

TEST(Fate, ReadBackPixelsAlteredAfterDrawing) {
  const text::Font f = fateFont(GlyphRows({"ff", "ff"}));
  image::RGBA pic = fateFilled(4, 4, kWhite);
  const std::vector<DrawCall> calls = text::Record([&] { f.DrawFlat(pic, "a", 1, 1, kRed); });
  image::RGBA one = pic;
  one.set(2, 2, Color{254, 0, 0, 255});
  const auto kept = Decide(one, calls).first;
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].Mask, (std::vector<bool>{true, true, true, false}));
  // Settle restores only the shown cells: the altered pixel stays.
  image::RGBA settled = one;
  Settle(settled, calls);
  image::RGBA want = fateFilled(4, 4, kWhite);
  want.set(2, 2, Color{254, 0, 0, 255});
  EXPECT_EQ(settled, want);
  image::RGBA all = fateFilled(4, 4, kWhite);
  EXPECT_TRUE(Decide(all, calls).first.empty());
  const auto [out, ok] =
      Explain(calls, text::Rect64{{0, 0}, {4, 4}}, Oracle{[&](auto x, auto y, Color c) {
                return all.at(static_cast<int>(x), static_cast<int>(y)) == c;
              }});
  EXPECT_EQ(out[0].Fate, Fate::Hidden);
}

TEST(Fate, UnsureOracle) {
  const text::Glyph g = GlyphRows({"ff"});
  DrawCall call = flatRed(g, {kWhite, kWhite});
  DrawCall erased = call;
  erased.X = 3;
  erased.Erased = true;
  erased.Under.clear();
  const Oracle unsure{[](auto, auto, Color) { return 2; }};
  const auto [out, ok] = Explain({call, erased}, text::Rect64{{0, 0}, {8, 8}}, unsure);
  EXPECT_FALSE(ok);
  EXPECT_EQ(fates(out), (std::vector<Fate>{Fate::Undecided, Fate::Kept}));
}

TEST(Fate, TextUnderATranslucentBox) {
  const text::Glyph g = GlyphRows({"f.f"});
  DrawCall call = flatRed(g, {kWhite, {}, kGreen});
  const Color box{0, 0, 0, 128};
  Oracle o;
  o.Verdict = [](auto, auto, Color) { return 0; };  // the picture shows the dimmed colour
  o.TintAbove = [&](auto, auto, Color c) {
    return c == kRed ? std::pair{box, 1} : std::pair{Color{}, 0};
  };
  const auto [kept, ok] = DecideWith({call}, text::Rect64{{0, 0}, {8, 8}}, o);
  EXPECT_TRUE(ok);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].Tint, box);
  EXPECT_TRUE(kept[0].Mask.empty());
  EXPECT_EQ(kept[0].Under,
            (std::vector<Color>{text::Tinted(box, kWhite), {}, text::Tinted(box, kGreen)}));
}

TEST(Fate, TextOnATranslucentLayer) {
  const text::Glyph g = GlyphRows({"f"});
  DrawCall call = flatRed(g, {Color{0, 0, 0, 128}});
  Oracle o;
  o.Verdict = [](auto, auto, Color) { return 1; };
  o.Below = [](auto, auto, Color c) { return std::pair{kWhite, c == kRed}; };
  // 0 + 255 * 127 / 255 = 127 a channel, alpha 128 + 127 = 255: exact and opaque.
  const auto kept = DecideWith({call}, text::Rect64{{0, 0}, {4, 4}}, o).first;
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].Under, (std::vector<Color>{Color{127, 127, 127, 255}}));

  DrawCall tinted = call;
  tinted.Tint = Color{0, 0, 0, 64};
  DrawCall inexact = call;
  inexact.X = 2;
  Oracle grey = o;
  grey.Below = [](auto, auto, Color) { return std::pair{Color{100, 100, 100, 255}, true}; };
  EXPECT_EQ(Explain({tinted}, text::Rect64{{0, 0}, {4, 4}}, o).first[0].Fate, Fate::Translucent);
  EXPECT_EQ(Explain({inexact}, text::Rect64{{0, 0}, {4, 4}}, grey).first[0].Fate,
            Fate::Translucent);
  EXPECT_EQ(Explain({call}, text::Rect64{{0, 0}, {4, 4}}, Oracle{o.Verdict}).first[0].Fate,
            Fate::Translucent);
}

TEST(Fate, ScaledCallsAnswerOverWholeBlocks) {
  const text::Glyph g = GlyphRows({"ff"});
  DrawCall call = flatRed(g, {kWhite, kWhite});
  call.Scale = 2;
  image::RGBA pic = fateFilled(4, 2, kRed);
  pic.set(3, 1, kBlue);  // one picture pixel of the second glyph pixel's block
  const auto kept = Decide(pic, {call}).first;
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].Mask, (std::vector<bool>{true, false}));
  image::RGBA work = pic;
  Erase(work, kept);
  image::RGBA want = pic;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) want.set(x, y, kWhite);
  EXPECT_EQ(work, want);
}

}  // namespace
}  // namespace vellmark::textsmooth
