#include "appicon/appicon.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <thread>

#include "embed/appicon_png.h"

namespace vellmark::appicon {
namespace {

using Bytes = std::vector<std::uint8_t>;

void be32(Bytes& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void chunk(Bytes& out, const char* kind, const Bytes& data) {
  be32(out, static_cast<std::uint32_t>(data.size()));
  Bytes body(kind, kind + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  be32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// A PNG of 8-bit samples: colour type 6 (RGBA, 4 a pixel) or 0 (grey, 1 a pixel), every row
// with filter 0.
Bytes makePNG(std::uint32_t w, std::uint32_t h, std::uint8_t colour_type, const Bytes& samples) {
  std::size_t per = colour_type == 6 ? 4 : 1;
  Bytes raw;
  for (std::uint32_t y = 0; y < h; ++y) {
    raw.push_back(0);
    auto row = samples.begin() + static_cast<std::ptrdiff_t>(y * w * per);
    raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(w * per));
  }
  uLongf len = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(len);
  compress(packed.data(), &len, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(len);

  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes header;
  be32(header, w);
  be32(header, h);
  header.insert(header.end(), {8, colour_type, 0, 0, 0});
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", {});
  return out;
}

image::NRGBA picture(int w, int h, const std::vector<image::RGBA8>& px) {
  image::NRGBA p = image::NRGBA::make(w, h);
  for (int i = 0; i < w * h; ++i) p.set(i % w, i / w, px[static_cast<std::size_t>(i)]);
  return p;
}

image::RGBA8 grey(std::uint8_t v) {
  return {v, v, v, 255};
}

std::vector<image::RGBA8> pixels(const image::NRGBA& p) {
  std::vector<image::RGBA8> out;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) out.push_back(p.at(x, y));
  }
  return out;
}

// Expected values worked by hand from the kernel W(t) = 1.5t^3 - 2.5t^2 + 1 (t < 1) and
// -0.5t^3 + 2.5t^2 - 4t + 2 (1 <= t < 2):
//  - 4 -> 2 pixels: the kernel is widened by 2, so output 0 (centre 0.5) weighs inputs 0..3 at
//    t = 0.25, 0.25, 0.75, 1.25: W = 0.8671875, 0.8671875, 0.2265625, -0.0703125 (sum
//    1.890625); 255 * (0.2265625 - 0.0703125) / 1.890625 = 21.07, and 255 - 21.07 for
//    output 1.
//  - 2 -> 4 pixels: centres -0.25, 0.25, 0.75, 1.25; output 1 weighs inputs 0 and 1 at
//    t = 0.25 and 0.75: 255 * 0.2265625 / 1.09375 = 52.82; output 0 undershoots to -22.5 and is
//    clamped, output 3 overshoots to 277.5 and is clamped.
TEST(ScaleCubic, HandComputedValues) {
  struct Case {
    const char* name;
    image::NRGBA src;
    int w, h;
    std::vector<image::RGBA8> want;
  };
  const image::RGBA8 red0{255, 0, 0, 0}, blue{0, 0, 255, 255};
  const Case cases[] = {
      {"two colours shrunk across",
       picture(4, 1, {grey(0), grey(0), grey(255), grey(255)}),
       2,
       1,
       {grey(21), grey(234)}},
      {"two colours shrunk down",
       picture(1, 4, {grey(0), grey(0), grey(255), grey(255)}),
       1,
       2,
       {grey(21), grey(234)}},
      {"two colours enlarged",
       picture(2, 1, {grey(0), grey(255)}),
       4,
       1,
       {grey(0), grey(53), grey(202), grey(255)}},
      // Transparent red lends no colour: only the alpha falls off.
      {"transparent edge",
       picture(4, 1, {red0, red0, blue, blue}),
       2,
       1,
       {{0, 0, 255, 21}, {0, 0, 255, 234}}},
      {"same size",
       picture(2, 2, {grey(9), grey(200), {1, 2, 3, 255}, {40, 50, 60, 255}}),
       2,
       2,
       {grey(9), grey(200), {1, 2, 3, 255}, {40, 50, 60, 255}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    image::NRGBA got = scaleCubic(c.src, c.w, c.h);
    ASSERT_EQ(got.width, c.w);
    ASSERT_EQ(got.height, c.h);
    EXPECT_EQ(pixels(got), c.want);
  }
}

TEST(ScaleCubic, ConstantPictureStaysConstant) {
  const image::RGBA8 colour{10, 200, 30, 128};
  image::NRGBA src = picture(7, 5, std::vector<image::RGBA8>(35, colour));
  for (auto [w, h] : {std::pair{3, 2}, std::pair{11, 9}, std::pair{1, 1}, std::pair{7, 13}}) {
    image::NRGBA got = scaleCubic(src, w, h);
    EXPECT_EQ(pixels(got), std::vector<image::RGBA8>(static_cast<std::size_t>(w * h), colour))
        << w << "x" << h;
  }
}

TEST(DecodePNG, ReadsEightBitPicturesAsRGBA) {
  Bytes rgba = {1, 2, 3, 4, 250, 251, 252, 253, 0, 0, 0, 0, 9, 8, 7, 255};
  auto got = decodePNG(makePNG(2, 2, 6, rgba));
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(got->width, 2);
  EXPECT_EQ(got->height, 2);
  EXPECT_EQ(got->pix, rgba);

  auto g = decodePNG(makePNG(3, 1, 0, {0, 7, 255}));
  ASSERT_TRUE(g) << g.error().message();
  EXPECT_EQ(pixels(*g), (std::vector<image::RGBA8>{grey(0), grey(7), grey(255)}));
}

TEST(DecodePNG, RefusesBrokenFiles) {
  Bytes good = makePNG(2, 1, 6, Bytes(8, 100));
  Bytes bad_crc = good;
  bad_crc[29] ^= 1;  // inside the IHDR checksum
  Bytes truncated(good.begin(), good.begin() + 40);
  Bytes huge = makePNG(5000, 1, 0, Bytes(5000, 1));
  for (const Bytes& b : {bad_crc, truncated, huge, Bytes{}, Bytes(10, 0)}) {
    auto got = decodePNG(b);
    ASSERT_FALSE(got);
    EXPECT_FALSE(got.error().message().empty());
  }
}

TEST(Images, EverySizeOfEachProgramOnceAndShared) {
  const std::pair<Name, std::span<const std::uint8_t>> programs[] = {
      {"vellmark", embedded::appicon_png_vellmark_png},
      {"mapedit", embedded::appicon_png_mapedit_png},
      {"starter", embedded::appicon_png_starter_png},
  };
  for (const auto& [name, png] : programs) {
    SCOPED_TRACE(std::string(name));
    const ImageList& list = Images(name);
    ASSERT_EQ(list.size(), Sizes.size());
    for (std::size_t i = 0; i < Sizes.size(); ++i) {
      EXPECT_EQ(list[i].width, Sizes[i]);
      EXPECT_EQ(list[i].height, Sizes[i]);
    }
    auto decoded = decodePNG(png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 256);
    EXPECT_EQ(list.back(), *decoded);  // the full size is the picture itself
    EXPECT_EQ(list[5], scaleCubic(*decoded, 128, 128));
    // The art has a transparent rounded corner and an opaque middle at every size.
    for (const image::NRGBA& icon : list) {
      EXPECT_EQ(icon.at(0, 0).a, 0);
      EXPECT_EQ(icon.at(icon.width / 2, icon.height / 2).a, 255);
    }
    EXPECT_EQ(&Images(name), &list);
  }
  EXPECT_TRUE(Images("editor").empty());
  EXPECT_TRUE(Images("").empty());
}

TEST(Images, ConcurrentCallersShareOneList) {
  std::vector<const ImageList*> seen(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] { seen[i] = &Images("starter"); });
  }
  for (auto& t : threads) t.join();
  for (const ImageList* p : seen) EXPECT_EQ(p, seen[0]);
  EXPECT_EQ(seen[0]->size(), Sizes.size());
}

}  // namespace
}  // namespace vellmark::appicon
