#include "formats/pal/pal.h"

#include <gtest/gtest.h>

#include "testkit/pal_builder.h"

namespace vellmark::pal {
namespace {

using Bytes = std::vector<std::uint8_t>;
using image::RGBA8;
using testkit::Rgb;

TEST(PalDecode, ReadsTheTableAfterTheBmpFrame) {
  Bytes bytes = testkit::palFile({{1, 2, 3}, {250, 128, 7}});
  ASSERT_EQ(bytes.size(), 1078u);
  bytes[54 + 4 * 255] = 9;  // blue of the last entry
  auto p = Decode(bytes);
  ASSERT_TRUE(p) << p.error().message();
  EXPECT_EQ((*p)[0], (Color{1, 2, 3}));
  EXPECT_EQ((*p)[1], (Color{250, 128, 7}));
  EXPECT_EQ((*p)[2], (Color{0, 0, 0}));
  EXPECT_EQ((*p)[255], (Color{0, 0, 9}));
  bytes.push_back(0xFF);  // trailing bytes are ignored
  EXPECT_TRUE(Decode(bytes));
}

TEST(PalDecode, Failures) {
  Bytes bytes = testkit::palFile({});
  bytes.pop_back();
  EXPECT_EQ(Decode(bytes).error().message(),
            "pal: 1077 byte(s), want at least 1078 for a 1024-byte table at 0x36");
  bytes = testkit::palFile({});
  bytes[0] = 0x47;
  bytes[1] = 0x49;
  EXPECT_EQ(Decode(bytes).error().message(), "pal: stream begins 0x47 0x49, want 0x42 0x4d");
}

TEST(PalOwnerTables, SixteenTablesOfExactSize) {
  std::vector<std::vector<Rgb>> tables(16);
  tables[0] = {{10, 20, 30}};
  tables[15].assign(256, Rgb{});
  tables[15][255] = {7, 8, 9};
  Bytes bytes = testkit::ownerTablesFile(tables);
  ASSERT_EQ(bytes.size(), 16384u);
  ASSERT_EQ(bytes[1024 * 15 + 4 * 255], 9);  // blue first
  auto t = DecodeOwnerTables(bytes);
  ASSERT_TRUE(t) << t.error().message();
  EXPECT_EQ((*t)[0][0], (Color{10, 20, 30}));
  EXPECT_EQ((*t)[15][255], (Color{7, 8, 9}));
  EXPECT_EQ((*t)[15][254], (Color{0, 0, 0}));

  for (std::size_t size : {16383u, 16385u, 0u}) {
    EXPECT_EQ(DecodeOwnerTables(Bytes(size, 0)).error().message(),
              "pal: owner stream is " + std::to_string(size) + " byte(s), want exactly 16384");
  }
}

TEST(PalPicture, FillsRowByRow) {
  const RGBA8 a{1, 2, 3, 255}, b{4, 5, 6, 128}, c{7, 8, 9, 0}, d{10, 11, 12, 255};
  const RGBA8 list[] = {a, b, c, d, {99, 99, 99, 99}};
  const image::RGBA full = Picture(2, 2, list);
  EXPECT_EQ(full.bounds(), (image::Rect{0, 0, 2, 2}));
  EXPECT_EQ(full.at(0, 0), a);
  EXPECT_EQ(full.at(1, 0), b);
  EXPECT_EQ(full.at(0, 1), c);
  EXPECT_EQ(full.at(1, 1), d);  // the fifth colour is ignored

  const image::RGBA part = Picture(3, 1, std::span(list, 1));
  EXPECT_EQ(part.at(0, 0), a);
  EXPECT_EQ(part.at(1, 0), RGBA8{});
  EXPECT_EQ(part.at(2, 0), RGBA8{});
}

// The palette and every pixel's colour after reduction.
struct Reduced {
  std::vector<RGBA8> palette;
  std::vector<int> indices;
};

Reduced reduceRow(const std::vector<RGBA8>& row, int n) {
  const image::RGBA img = Picture(static_cast<int>(row.size()), 1, row);
  auto r = Reduce(img, n);
  EXPECT_TRUE(r) << r.error().message();
  if (!r) return {};
  Reduced out{r->palette, {}};
  for (int x = 0; x < r->width; ++x) out.indices.push_back(r->index(x, 0));
  return out;
}

RGBA8 op(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return RGBA8{r, g, b, 255};
}

TEST(PalReduce, FewColoursAreKeptExactly) {
  const Reduced r = reduceRow({op(9, 9, 9), op(0, 0, 255), op(9, 9, 9), op(200, 0, 0)}, 256);
  ASSERT_EQ(r.palette.size(), 3u);
  for (int x = 0; x < 4; ++x) {
    const RGBA8 want =
        std::vector<RGBA8>{op(9, 9, 9), op(0, 0, 255), op(9, 9, 9), op(200, 0, 0)}[x];
    EXPECT_EQ(r.palette[static_cast<std::size_t>(r.indices[x])], want) << x;
  }
}

TEST(PalReduce, MedianCutSplitsByCountsAndAppendsNewBoxes) {
  // Red only: 0 three times, then 10, 200 and 250 once each.
  const std::vector<RGBA8> row = {op(0, 0, 0),  op(0, 0, 0),   op(0, 0, 0),
                                  op(10, 0, 0), op(200, 0, 0), op(250, 0, 0)};
  // Two boxes: the first bucket already holds half the pixels.
  Reduced two = reduceRow(row, 2);
  EXPECT_EQ(two.palette, (std::vector<RGBA8>{op(0, 0, 0), op(153, 0, 0)}));  // (460 + 1) / 3
  EXPECT_EQ(two.indices, (std::vector<int>{0, 0, 0, 1, 1, 1}));
  // Three: the wide second box splits before its last bucket; the new box goes to the end.
  Reduced three = reduceRow(row, 3);
  EXPECT_EQ(three.palette, (std::vector<RGBA8>{op(0, 0, 0), op(105, 0, 0), op(250, 0, 0)}));
  EXPECT_EQ(three.indices, (std::vector<int>{0, 0, 0, 1, 1, 2}));
  // The widest channel decides: red spans 255, blue 10.
  Reduced by_red = reduceRow({op(0, 0, 0), op(255, 0, 10)}, 2);
  EXPECT_EQ(by_red.palette, (std::vector<RGBA8>{op(0, 0, 0), op(255, 0, 10)}));
}

TEST(PalReduce, OneColourIsTheRoundedWeightedMean) {
  const Reduced r = reduceRow({op(1, 2, 3), op(2, 3, 4), op(2, 3, 4), op(0, 0, 0)}, 1);
  // Sums 5, 8, 11 over 4 pixels: 1.25, 2, 2.75 round half up to 1, 2, 3.
  EXPECT_EQ(r.palette, (std::vector<RGBA8>{op(1, 2, 3)}));
  const Reduced half = reduceRow({op(1, 2, 3), op(2, 3, 4)}, 1);
  EXPECT_EQ(half.palette, (std::vector<RGBA8>{op(2, 3, 4)}));  // 1.5, 2.5, 3.5 round up
}

TEST(PalReduce, AlphaIsIgnoredAfterUnpremultiplying) {
  image::NRGBA a = image::NRGBA::make(2, 1), b = image::NRGBA::make(2, 1);
  a.set(0, 0, {200, 100, 50, 255});
  a.set(1, 0, {10, 20, 30, 40});
  b.set(0, 0, {200, 100, 50, 3});
  b.set(1, 0, {10, 20, 30, 255});
  auto ra = Reduce(a, 4), rb = Reduce(b, 4);
  ASSERT_TRUE(ra && rb);
  EXPECT_EQ(ra->palette, rb->palette);
  EXPECT_EQ(ra->pix, rb->pix);

  // A fully transparent pixel counts as black; a premultiplied one is unpremultiplied first.
  image::NRGBA clear = image::NRGBA::make(1, 1);
  clear.set(0, 0, {50, 60, 70, 0});
  EXPECT_EQ(Reduce(clear, 1)->palette, (std::vector<RGBA8>{op(0, 0, 0)}));
  image::RGBA pre = image::RGBA::make(1, 1);
  pre.set(0, 0, {100, 50, 25, 128});
  EXPECT_EQ(Reduce(pre, 1)->palette, (std::vector<RGBA8>{op(199, 99, 49)}));
  // A paletted picture is read through its premultiplied palette; an index past it is clear.
  image::Paletted indexed = image::Paletted::make(2, 1);
  indexed.palette = {{100, 50, 25, 128}};
  indexed.setIndex(1, 0, 3);
  auto ri = Reduce(indexed, 2);
  ASSERT_TRUE(ri);
  EXPECT_EQ(ri->palette, (std::vector<RGBA8>{op(0, 0, 0), op(199, 99, 49)}));
  EXPECT_EQ(ri->pix, (std::vector<std::uint8_t>{1, 0}));
}

TEST(PalReduce, EveryPixelKeepsItsPlace) {
  // A part cut from a larger picture: the output has the part's size, each index in place.
  image::RGBA whole = image::RGBA::make(4, 3);
  whole.set(1, 1, op(1, 1, 1));
  whole.set(2, 1, op(2, 2, 2));
  whole.set(1, 2, op(2, 2, 2));
  whole.set(2, 2, op(3, 3, 3));
  auto r = Reduce(whole.sub({1, 1, 3, 3}), 3);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->bounds(), (image::Rect{0, 0, 2, 2}));
  EXPECT_EQ(r->at(0, 0), op(1, 1, 1));
  EXPECT_EQ(r->at(1, 0), op(2, 2, 2));
  EXPECT_EQ(r->at(0, 1), op(2, 2, 2));
  EXPECT_EQ(r->at(1, 1), op(3, 3, 3));
}

TEST(PalReduce, Refusals) {
  const image::RGBA img = Picture(1, 1, std::vector<RGBA8>{op(1, 2, 3)});
  EXPECT_EQ(Reduce(img, 0).error().message(), "pal: 0 colours, want 1 to 256");
  EXPECT_EQ(Reduce(img, 257).error().message(), "pal: 257 colours, want 1 to 256");
  EXPECT_EQ(Reduce(image::RGBA::make(0, 4), 1).error().message(), "pal: empty picture");
  EXPECT_EQ(Reduce(image::RGBA{-1, 4, {}}, 1).error().message(), "pal: empty picture");
}

}  // namespace
}  // namespace vellmark::pal
