#include "render/text/capture.h"
#include "render/text/capture_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/text/testglyph.h"

namespace vellmark::text {
namespace {

using testing::GlyphRows;

// A font whose "!" (byte 33) is a 2x2 glyph with one unpainted corner.
Font capFont(bool coverage = false) {
  Font f;
  f.Glyphs.push_back(GlyphRows({"..", ".."}, 2));
  f.Glyphs.push_back(GlyphRows({"f7", "f."}, 2, coverage));
  return f;
}

image::RGBA filled(int w, int h, Color c) {
  image::RGBA p = image::RGBA::make(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.set(x, y, c);
  return p;
}

class Capture : public ::testing::Test {
 protected:
  void SetUp() override { ResetCapture(); }
  void TearDown() override { ResetCapture(); }
};

TEST(Tinted, ComposesAtSixteenBits) {
  struct Case {
    Color top, base, want;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, {9, 8, 7, 6}, {9, 8, 7, 6}},                   // zero top keeps the base
      {{10, 20, 30, 255}, {200, 100, 50, 255}, {10, 20, 30, 255}},  // opaque top replaces
      // A = 65535 - 257*128 = 32639; r = (16448 + 51400*32639/65535) >> 8 = 42047 >> 8.
      {{64, 0, 0, 128}, {200, 100, 50, 255}, {164, 49, 24, 255}},
      {{0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(Tinted(c.top, c.base), c.want);
}

TEST_F(Capture, PainterRecordsEachGlyphBeforeDrawing) {
  const Font f = capFont();
  const Color bg{1, 2, 3, 255};
  image::RGBA dst = filled(4, 3, bg);
  dst.set(3, 1, Color{40, 50, 60, 255});
  SetCapture();
  // "!!" at (1, 1): the second glyph's column 1 falls outside the picture's right edge.
  f.DrawFlat(dst, "!!", 1, 1, Color{255, 0, 0, 255});
  ASSERT_EQ(CapturedLen(), 2);
  const DrawCall& a = Captured()[0];
  EXPECT_EQ(a.Glyph, &f.Glyphs[1]);
  EXPECT_EQ(a.X, 1);
  EXPECT_EQ(a.Y, 1);
  EXPECT_TRUE(a.Flat);
  EXPECT_FALSE(a.SourceOver);
  EXPECT_EQ(a.Clip, (Rect64{{0, 0}, {4, 3}}));
  EXPECT_EQ(a.Scale, 0);
  // Under-colours are those before the glyph: (2, 1) was still the background.
  EXPECT_EQ(a.Under, (std::vector<Color>{bg, bg, bg, {}}));
  const DrawCall& b = Captured()[1];
  EXPECT_EQ(b.X, 3);
  // (3, 1) keeps its own colour; (4, 1) lies outside the picture.
  EXPECT_EQ(b.Under, (std::vector<Color>{Color{40, 50, 60, 255}, {}, bg, {}}));
}

TEST_F(Capture, ModesAndWhenNothingIsRecorded) {
  const Font cov = capFont(true);
  image::RGBA dst = filled(4, 4, Color{0, 0, 0, 255});
  // Capture off: nothing.
  cov.Draw(dst, "!", 0, 0, Color{255, 255, 255, 255});
  EXPECT_EQ(CapturedLen(), 0);
  SetCapture();
  cov.DrawOver(dst, "!", 0, 0, Color{255, 255, 255, 255});
  cov.Draw(dst, "!", 0, 0, Color{255, 255, 255, 255});
  ASSERT_EQ(CapturedLen(), 2);
  EXPECT_TRUE(Captured()[0].SourceOver);
  EXPECT_FALSE(Captured()[0].Flat);
  EXPECT_FALSE(Captured()[1].SourceOver);
  // An empty picture records nothing through the painter; DrawGlyphOver records anyway.
  image::RGBA none;
  cov.Draw(none, "!", 0, 0, Color{255, 255, 255, 255});
  EXPECT_EQ(CapturedLen(), 2);
  DrawGlyphOver(&none, &cov.Glyphs[1], 0, 0, Color{0, 0, 0, 128});
  ASSERT_EQ(CapturedLen(), 3);
  EXPECT_TRUE(Captured()[2].Flat);
  EXPECT_TRUE(Captured()[2].SourceOver);
  EXPECT_TRUE(Captured()[2].Clip.Empty());
}

TEST_F(Capture, DrawGlyphOverComposesPaintedPixels) {
  const Font f = capFont();
  image::RGBA dst = filled(3, 2, Color{200, 100, 50, 255});
  DrawGlyphOver(&dst, &f.Glyphs[1], 1, 0, Color{64, 0, 0, 128});
  EXPECT_EQ(dst.at(0, 0), (Color{200, 100, 50, 255}));
  EXPECT_EQ(dst.at(1, 0), (Color{164, 49, 24, 255}));
  EXPECT_EQ(dst.at(2, 0), (Color{164, 49, 24, 255}));
  EXPECT_EQ(dst.at(1, 1), (Color{164, 49, 24, 255}));
  EXPECT_EQ(dst.at(2, 1), (Color{200, 100, 50, 255}));  // unpainted glyph pixel
  EXPECT_EQ(CapturedLen(), 0);
}

TEST_F(Capture, RecordNestsAndRestores) {
  const Font f = capFont();
  image::RGBA dst = filled(8, 2, Color{0, 0, 0, 255});
  SetCapture();
  f.Draw(dst, "!", 0, 0, Color{255, 255, 255, 255});
  const auto outer = Record([&] {
    f.Draw(dst, "!", 2, 0, Color{255, 255, 255, 255});
    const auto inner = Record([&] { f.Draw(dst, "!!", 4, 0, Color{255, 255, 255, 255}); });
    EXPECT_EQ(inner.size(), 2u);
  });
  ASSERT_EQ(outer.size(), 1u);
  EXPECT_EQ(outer[0].X, 2);
  ASSERT_EQ(CapturedLen(), 1);
  EXPECT_EQ(Captured()[0].X, 0);
  EXPECT_TRUE(Capturing());
  // Record from a stopped store leaves it stopped; Append then adds nothing.
  StopCapture();
  const auto taken = Record([&] { f.Draw(dst, "!", 0, 0, Color{1, 1, 1, 255}); });
  EXPECT_EQ(taken.size(), 1u);
  EXPECT_FALSE(Capturing());
  Append(taken);
  EXPECT_EQ(CapturedLen(), 1);
  SetCapture();
  Append(taken);
  EXPECT_EQ(CapturedLen(), 2);
  std::vector<DrawCall> kept = taken;
  MarkErased(kept);
  EXPECT_TRUE(kept[0].Erased);
}

TEST_F(Capture, NativeColorRules) {
  const Glyph g = GlyphRows({"f7"}, 2);
  DrawCall call;
  call.Glyph = &g;
  call.Color = Color{150, 90, 30, 255};
  call.Under = {Color{10, 20, 30, 255}, Color{10, 20, 30, 255}};
  // Shaded: 150 * 7 / 15 = 70, 90 * 7 / 15 = 42, 30 * 7 / 15 = 14.
  EXPECT_EQ(call.NativeColor(7, 1), (Color{70, 42, 14, 255}));
  // Over a coverage blend: (10 * 8 + 150 * 7 + 7) / 15 = 75, (20*8+90*7+7)/15 = 53,
  // (30*8+30*7+7)/15=30.
  call.SourceOver = true;
  EXPECT_EQ(call.NativeColor(7, 1), (Color{75, 53, 30, 255}));
  // A flat source-over call lays the colour over the under-colour.
  call.Flat = true;
  call.Color = Color{64, 0, 0, 128};
  call.Under = {Color{200, 100, 50, 255}};
  EXPECT_EQ(call.NativeColor(15, 0), (Color{164, 49, 24, 255}));
  // Raster colours override, with only the tint on top.
  call.RasterColors = {Color{9, 9, 9, 255}};
  call.Tint = Color{0, 0, 0, 255};
  EXPECT_EQ(call.NativeColor(15, 0), (Color{0, 0, 0, 255}));
  call.Tint = Color{};
  EXPECT_EQ(call.NativeColor(15, 0), (Color{9, 9, 9, 255}));
}

TEST_F(Capture, TintSinceComposesOnlyOverWhollyCoveredCalls) {
  const Glyph g = GlyphRows({"f.", ".f"}, 2);
  DrawCall in;
  in.Glyph = &g;
  DrawCall out = in;
  out.X = 5;
  DrawCall clipped = in;
  clipped.X = 9;  // its painted cells lie outside its own clip: nothing visible, so tinted
  clipped.Clip = Rect64{{0, 0}, {1, 1}};
  SetCapture();
  Captured() = {in, out, clipped};
  const Color tint{0, 0, 0, 128};
  TintSince(0, Point{0, 0}, Point{4, 4}, Color{0, 0, 0, 255});
  TintSince(0, Point{0, 0}, Point{4, 4}, Color{});
  EXPECT_EQ(Captured()[0].Tint, Color{});
  TintSince(-3, Point{0, 0}, Point{4, 4}, tint);
  EXPECT_EQ(Captured()[0].Tint, tint);
  EXPECT_EQ(Captured()[1].Tint, Color{});
  EXPECT_EQ(Captured()[2].Tint, tint);
  TintSince(0, Point{0, 0}, Point{4, 4}, tint);
  EXPECT_EQ(Captured()[0].Tint, Tinted(tint, tint));
  // With capture off nothing is tinted.
  StopCapture();
  TintSince(0, Point{0, 0}, Point{4, 4}, tint);
  EXPECT_EQ(Captured()[0].Tint, Tinted(tint, tint));
}

TEST_F(Capture, UnderlayRefreshesOnlyFullRecords) {
  const Glyph g = GlyphRows({"f.", ".f"}, 2);
  DrawCall full;
  full.Glyph = &g;
  full.X = 1;
  full.Under.assign(4, Color{});
  DrawCall shorter = full;
  shorter.Under.assign(2, Color{});
  SetCapture();
  Captured() = {full, shorter};
  image::RGBA bg = filled(2, 2, Color{7, 7, 7, 255});
  Underlay(0, &bg);
  // Cell 0 lands at (1, 0), inside; cell 3 at (2, 1), outside.
  EXPECT_EQ(Captured()[0].Under, (std::vector<Color>{{7, 7, 7, 255}, {}, {}, {}}));
  EXPECT_EQ(Captured()[1].Under, std::vector<Color>(2));
}

TEST_F(Capture, ShiftAndScaleEditWithCaptureOff) {
  const Glyph g = GlyphRows({"ff", "ff"}, 2);
  DrawCall a;
  a.Glyph = &g;
  a.X = 10;
  a.Y = 5;
  DrawCall gone = a;
  gone.X = 1000;
  DrawCall clipped = a;
  clipped.Clip = Rect64{{10, 5}, {11, 7}};
  Captured() = {a, gone, clipped};
  ScaleCaptured(0, 100, 50, 2, Point{0, 0}, Point{500, 500});
  ASSERT_EQ(CapturedLen(), 2);
  EXPECT_EQ(Captured()[0].X, 120);
  EXPECT_EQ(Captured()[0].Y, 60);
  EXPECT_EQ(Captured()[0].Scale, 2);
  EXPECT_EQ(Captured()[0].Clip, (Rect64{{120, 60}, {124, 64}}));
  EXPECT_EQ(Captured()[1].Clip, (Rect64{{120, 60}, {122, 64}}));
  ShiftCaptured(1, -20, 5);
  EXPECT_EQ(Captured()[0].X, 120);
  EXPECT_EQ(Captured()[1].X, 100);
  EXPECT_EQ(Captured()[1].Clip, (Rect64{{100, 65}, {102, 69}}));
  // A start beyond the list edits nothing.
  ScaleCaptured(9, 0, 0, 3, Point{0, 0}, Point{1, 1});
  EXPECT_EQ(CapturedLen(), 2);
}

TEST(CaptureJSON, NamesEveryField) {
  const Glyph g = GlyphRows({"f."}, 2);
  DrawCall call;
  call.Glyph = &g;
  call.X = 3;
  call.Y = -1;
  call.Color = Color{1, 2, 3, 4};
  call.Under = {Color{5, 6, 7, 8}, Color{}};
  call.Clip = Rect64{{0, 0}, {9, 9}};
  EXPECT_EQ(
      DrawCallJSON(call),
      R"({"RasterColors":[],"Glyph":{"Width":2,"Height":1,"Pixels":[{"Level":15,"Painted":true},)"
      R"({"Level":0,"Painted":false}],"Advance":2,"CoverageLevels":false},"X":3,"Y":-1,)"
      R"("Color":{"R":1,"G":2,"B":3,"A":4},"Under":[{"R":5,"G":6,"B":7,"A":8},)"
      R"({"R":0,"G":0,"B":0,"A":0}],"Flat":false,"Clip":{"Min":{"X":0,"Y":0},"Max":{"X":9,"Y":9}},)"
      R"("Mask":null,"Tint":{"R":0,"G":0,"B":0,"A":0},"Erased":false,"SourceOver":false})");
  call.Scale = 2;
  call.Mask = {true, false};
  const std::string scaled = DrawCallJSON(call);
  EXPECT_NE(scaled.find(R"("Mask":[true,false])"), std::string::npos);
  EXPECT_NE(scaled.find(R"("Scale":2})"), std::string::npos);
}

namespace audit {

std::int64_t paint_line = 0;

// A caller outside the package: the audit names this function and the line of its draw.
[[gnu::noinline]] void paintPlain(const Font& f, image::RGBA& dst, std::string_view text) {
  // clang-format off
  paint_line = __LINE__; f.Draw(dst, text, 0, 0, Color{255, 255, 255, 255});
  // clang-format on
}

class GlyphAuditTest : public Capture {
 protected:
  void TearDown() override {
    SetGlyphAudit(nullptr);
    Capture::TearDown();
  }
};

TEST_F(GlyphAuditTest, CountsInkedGlyphsAsRecordedOrByTheSiteThatDrewThemUnrecorded) {
  const Font f = capFont();
  image::RGBA dst = filled(8, 2, Color{0, 0, 0, 255});
  image::RGBA none;
  GlyphAudit audit;
  SetGlyphAudit(&audit);
  ASSERT_EQ(CurrentGlyphAudit(), &audit);

  // Capture off: two inked glyphs drawn unrecorded; the space has no ink and is not counted.
  // clang-format off
  const std::int64_t test_line = __LINE__; paintPlain(f, dst, "! !");
  // clang-format on
  EXPECT_EQ(audit.Recorded, 0);
  EXPECT_EQ(audit.Unrecorded, 2);
  const std::string site =
      "vellmark::text::(anonymous namespace)::audit::paintPlain:" + std::to_string(paint_line) +
      " <- vellmark::text::(anonymous namespace)::" +
      "audit::GlyphAuditTest_CountsInkedGlyphsAsRecordedOrByTheSiteThatDrewThem" +
      "Unrecorded_Test::TestBody:" + std::to_string(test_line);
  ASSERT_EQ(audit.Sites.size(), 1u);
  EXPECT_EQ(audit.Sites.begin()->first, site);
  EXPECT_EQ(audit.Sites.begin()->second, 2);

  // Capture on: the painter records and counts; into an empty picture it draws nothing at all,
  // while DrawGlyphOver records (and counts) even there.
  SetCapture();
  f.DrawFlat(dst, "!", 0, 0, Color{255, 0, 0, 255});
  f.DrawFlat(none, "!", 0, 0, Color{255, 0, 0, 255});
  DrawGlyphOver(&none, &f.Glyphs[1], 0, 0, Color{0, 0, 0, 128});
  EXPECT_EQ(audit.Recorded, 2);
  EXPECT_EQ(CapturedLen(), 2);
  // A glyph without ink is drawn but not counted.
  DrawGlyphOver(&dst, &f.Glyphs[0], 0, 0, Color{0, 0, 0, 128});
  EXPECT_EQ(audit.Recorded, 2);

  StopCapture();
  DrawGlyphOver(&dst, &f.Glyphs[1], 0, 0, Color{0, 0, 0, 128});
  EXPECT_EQ(audit.Unrecorded, 3);
  EXPECT_EQ(audit.Sites.size(), 2u);

  // Removed, the audit counts nothing more.
  SetGlyphAudit(nullptr);
  paintPlain(f, dst, "!!");
  EXPECT_EQ(audit.Unrecorded, 3);
  EXPECT_EQ(CurrentGlyphAudit(), nullptr);
}

}  // namespace audit
}  // namespace
}  // namespace vellmark::text
