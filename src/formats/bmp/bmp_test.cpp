#include "formats/bmp/bmp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "testkit/bmp_builder.h"
#include "testkit/tempdir.h"

namespace vellmark::bmp {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testkit::BmpSpec;
using testkit::Rgb;

// Red, green, blue of a w x h test pattern, top row first.
Bytes pattern(int w, int h) {
  Bytes px;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      px.push_back(static_cast<std::uint8_t>(x * 37 + y));
      px.push_back(static_cast<std::uint8_t>(y * 61));
      px.push_back(static_cast<std::uint8_t>(x * 11 + y * 29));
    }
  }
  return px;
}

Bytes rgbOf(const Image& img) {
  Bytes out;
  for (const pal::Color& c : img.Pix) out.insert(out.end(), {c.R, c.G, c.B});
  return out;
}

TEST(BmpDecode, TrueColourRowsInBothOrders) {
  for (int height : {3, -3}) {
    const Bytes px = pattern(1, 3);  // 3 bytes a row plus 1 byte of padding
    const Bytes file =
        testkit::bmpFile({.width = 1, .height = height, .pixels = px, .padding = 0xEE});
    ASSERT_EQ(file.size(), 54u + 12u);
    auto img = Decode(file);
    ASSERT_TRUE(img) << img.error().message();
    EXPECT_EQ(img->Width, 1);
    EXPECT_EQ(img->Height, 3);
    EXPECT_EQ(rgbOf(*img), px) << height;
    auto rgba = DecodeRGBA(file);
    ASSERT_TRUE(rgba);
    EXPECT_EQ(rgba->bounds(), (image::Rect{0, 0, 1, 3}));
    EXPECT_EQ(rgba->at(0, 2), (image::RGBA8{px[6], px[7], px[8], 255}));
  }
}

TEST(BmpDecode, StoredOrderFollowsTheSignOfTheHeight) {
  // The same stored bytes read as top-down and as bottom-up give mirrored rows.
  const Bytes px = {1, 1, 1, 2, 2, 2};
  const Bytes down = testkit::bmpFile({.width = 1, .height = -2, .pixels = px});
  Bytes up = down;
  up[22] = 2;
  up[23] = up[24] = up[25] = 0;
  EXPECT_EQ(Decode(down)->At(0, 0), (pal::Color{1, 1, 1}));
  EXPECT_EQ(Decode(up)->At(0, 0), (pal::Color{2, 2, 2}));
}

TEST(BmpDecode, TrueColourIgnoresAnyDeclaredTable) {
  const Bytes px = pattern(2, 2);
  const Bytes file = testkit::bmpFile({.width = 2, .height = 2, .pixels = px, .colours_used = 200});
  auto img = Decode(file);
  ASSERT_TRUE(img) << img.error().message();
  EXPECT_EQ(rgbOf(*img), px);
}

TEST(BmpDecode, PalettedIndicesAndTable) {
  // Width 5 at 8 bits: 8-byte rows.
  const Bytes idx = {0, 1, 2, 1, 0, 2, 2, 2, 2, 1};
  const Bytes file = testkit::bmpFile({.bits = 8,
                                       .width = 5,
                                       .height = 2,
                                       .pixels = idx,
                                       .palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}},
                                       .padding = 0xFF});
  ASSERT_EQ(file.size(), 54u + 12u + 16u);
  auto img = DecodePaletted(file);
  ASSERT_TRUE(img) << img.error().message();
  EXPECT_EQ(img->bounds(), (image::Rect{0, 0, 5, 2}));
  EXPECT_EQ(img->pix, idx);
  EXPECT_EQ(img->palette,
            (std::vector<image::RGBA8>{{10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}}));
}

TEST(BmpDecode, HeaderRefusals) {
  const Bytes px24 = pattern(2, 2);
  auto file24 = [&](auto edit) {
    BmpSpec s{.width = 2, .height = 2, .pixels = px24};
    edit(s);
    return testkit::bmpFile(s);
  };
  auto file8 = [](auto edit) {
    BmpSpec s{.bits = 8, .width = 2, .height = 2, .pixels = {0, 1, 1, 0}, .palette = {{}, {}}};
    edit(s);
    return testkit::bmpFile(s);
  };
  Bytes short_table = file8([](BmpSpec& s) { s.colours_used = 0; });  // declares 256 entries
  short_table.resize(300);
  Bytes at_end = file24([](BmpSpec&) {});
  at_end[10] = static_cast<std::uint8_t>(at_end.size());

  struct Case {
    const char* what;
    Bytes bytes;
    int depth;
    std::string want;
  };
  const Case cases[] = {
      {"short", Bytes(53, 0), 24, "bmp: 53 bytes is shorter than the 54-byte header"},
      {"magic", file24([](BmpSpec& s) { s.magic = "B\x01"; }), 24,
       "bmp: magic \"B\\x01\", want \"BM\""},
      {"info", file24([](BmpSpec& s) { s.info_size = 124; }), 24,
       "bmp: info header is 124 bytes, want 40"},
      {"planes", file24([](BmpSpec& s) { s.planes = 2; }), 24, "bmp: 2 colour planes, want 1"},
      {"depth", file24([](BmpSpec&) {}), 8, "bmp: 24 bits per pixel, want 8"},
      {"depth 32", file24([](BmpSpec& s) { s.bits = 32, s.pixels = Bytes(16, 0); }), 24,
       "bmp: 32 bits per pixel, want 24"},
      {"compression", file8([](BmpSpec& s) { s.compression = 1; }), 8,
       "bmp: compression 1, want 0 (none)"},
      {"width", file24([](BmpSpec& s) { s.width = -1, s.pixels = {}; }), 24, "bmp: width -1"},
      {"height", file24([](BmpSpec& s) { s.height = 0, s.pixels = {}; }), 24, "bmp: height 0"},
      {"entries", file8([](BmpSpec& s) { s.colours_used = 0x80000000; }), 8,
       "bmp: palette declares 2147483648 entries, want at most 256"},
      {"table overrun", short_table, 8, "bmp: palette [54, 1078) overruns the 300-byte stream"},
      {"offset in table", file8([](BmpSpec& s) { s.data_offset = 60; }), 8,
       "bmp: pixel data at 60, outside [62, 70]"},
      {"offset past end", file24([](BmpSpec& s) { s.data_offset = 71; }), 24,
       "bmp: pixel data at 71, outside [54, 70]"},
      {"offset at end", at_end, 24, "bmp: 2x2 needs 8-byte rows, 0 bytes present"},
      {"index", file8([](BmpSpec& s) {
         s.pixels = {0, 1, 2, 0};
       }),
       8, "bmp: pixel (0,1) index 2 outside the 2-entry palette"},
  };
  for (const Case& c : cases) {
    std::string got;
    if (c.depth == 24) {
      auto a = Decode(c.bytes);
      auto b = DecodeRGBA(c.bytes);
      got = a ? "parsed" : a.error().message();
      EXPECT_EQ(b ? "parsed" : b.error().message(), got) << c.what;
    } else {
      auto a = DecodePaletted(c.bytes);
      got = a ? "parsed" : a.error().message();
    }
    EXPECT_EQ(got, c.want) << c.what;
  }
  // One row fewer than declared.
  Bytes cut = file24([](BmpSpec&) {});
  cut.resize(cut.size() - 1);
  EXPECT_EQ(Decode(cut).error().message(), "bmp: 2x2 needs 8-byte rows, 15 bytes present");
}

TEST(BmpImage, PixelsOutsideAreBlack) {
  const Image img{2, 1, {{1, 2, 3}, {4, 5, 6}}};
  EXPECT_EQ(img.At(1, 0), (pal::Color{4, 5, 6}));
  EXPECT_EQ(img.At(2, 0), (pal::Color{}));
  EXPECT_EQ(img.At(-1, 0), (pal::Color{}));
  EXPECT_EQ(img.At(0, 1), (pal::Color{}));

  const image::RGBA sub = img.SubRGBA(image::Rect{1, -1, 4, 1});
  EXPECT_EQ(sub.bounds(), (image::Rect{0, 0, 3, 2}));
  EXPECT_EQ(sub.at(0, 0), (image::RGBA8{0, 0, 0, 255}));
  EXPECT_EQ(sub.at(0, 1), (image::RGBA8{4, 5, 6, 255}));
  EXPECT_EQ(sub.at(2, 1), (image::RGBA8{0, 0, 0, 255}));

  auto whole = img.RGBA();
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->at(0, 0), (image::RGBA8{1, 2, 3, 255}));
  EXPECT_FALSE(Image{}.RGBA());
  EXPECT_EQ(Image{}.SubRGBA(image::Rect{0, 0, 1, 1}).at(0, 0), (image::RGBA8{0, 0, 0, 255}));
}

TEST(BmpEncode, WritesTheHeaderTableAndBottomRowFirst) {
  image::Paletted img = image::Paletted::make(3, 2);
  img.palette = {{255, 0, 0, 255}, {0, 0, 128, 128}};
  img.setIndex(0, 0, 1);  // top-left
  img.setIndex(2, 1, 1);  // bottom-right
  auto out = EncodePaletted(img);
  ASSERT_TRUE(out) << out.error().message();
  const Bytes want = {
      'B', 'M', 70,  0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,        // file header
      40,  0,   0,   0, 3, 0, 0, 0, 2, 0, 0,  0, 1, 0, 8, 0,  // size, width, height, planes, bits
      0,   0,   0,   0, 8, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0,  // compression, image size, res
      2,   0,   0,   0, 0, 0, 0, 0,                           // colours used, important
      0,   0,   255, 0,                                       // red
      255, 0,   0,   0,                                       // half-transparent blue, straight
      0,   0,   1,   0,                                       // bottom row, padded
      1,   0,   0,   0,                                       // top row
  };
  EXPECT_EQ(*out, want);
  auto back = DecodePaletted(*out);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->index(0, 0), 1);
  EXPECT_EQ(back->index(2, 1), 1);
  EXPECT_EQ(back->index(1, 0), 0);
  EXPECT_EQ(back->palette[1], (image::RGBA8{0, 0, 255, 255}));
}

TEST(BmpEncode, Refusals) {
  auto picture = [](int w, int h, std::size_t colours) {
    image::Paletted p = image::Paletted::make(w, h);
    p.palette.resize(colours);
    return p;
  };
  image::Paletted ok = picture(2, 1, 1);
  ok.setIndex(1, 0, 1);
  EXPECT_EQ(EncodePaletted(ok).error().message(),
            "bmp: pixel (1,0) index 1 outside the 1-entry palette");
  EXPECT_EQ(EncodePaletted(picture(0, 3, 1)).error().message(), "bmp: 0x3 picture");
  EXPECT_EQ(EncodePaletted(picture(1, 1, 0)).error().message(),
            "bmp: 0 palette entries, want 1 to 256");
  EXPECT_EQ(EncodePaletted(picture(1, 1, 257)).error().message(),
            "bmp: 257 palette entries, want 1 to 256");
}

// ImageMagick is installed by tools/install-deps.sh; its absence is a failure, not a skip.
std::string imageMagick() {
  for (const char* p : {"/usr/bin/convert", "/usr/local/bin/convert"}) {
    if (std::filesystem::exists(p)) return p;
  }
  return {};
}

Bytes run(const std::string& cmd) {
  Bytes out;
  FILE* f = popen(cmd.c_str(), "r");
  if (f == nullptr) {
    ADD_FAILURE() << "cannot run " << cmd;
    return out;
  }
  std::uint8_t buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out.insert(out.end(), buf, buf + n);
  EXPECT_EQ(pclose(f), 0) << cmd;
  return out;
}

// ImageMagick's view of a picture file: 8-bit RGBA, top row first.
Bytes magickRGBA(const std::string& convert, const std::string& path) {
  return run(convert + " '" + path + "' -depth 8 rgba:-");
}

// The pattern as a binary PPM for ImageMagick to convert.
std::string writePpm(const testkit::TempDir& dir, int w, int h, const Bytes& rgb) {
  std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  ppm.append(rgb.begin(), rgb.end());
  return dir.write("pattern.ppm", ppm);
}

Bytes withAlpha(const Bytes& rgb) {
  Bytes out;
  for (std::size_t i = 0; i < rgb.size(); i += 3)
    out.insert(out.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
  return out;
}

TEST(BmpImageMagick, ReadsWhatImageMagickWrites) {
  const std::string convert = imageMagick();
  ASSERT_FALSE(convert.empty()) << "ImageMagick's convert is missing; run tools/install-deps.sh";
  testkit::TempDir dir;
  const int w = 7, h = 5;  // odd width: padded rows at both depths; 35 colours: an 8-bit table
  const Bytes rgb = pattern(w, h);
  const std::string ppm = writePpm(dir, w, h, rgb);

  const std::string true_colour = dir / "true.bmp";
  run(convert + " '" + ppm + "' -compress None -type TrueColor BMP3:'" + true_colour + "'");
  const Bytes tc = testkit::readFile(true_colour);
  ASSERT_GE(tc.size(), 54u);
  ASSERT_EQ(tc[28], 24);
  auto rgba = DecodeRGBA(tc);
  ASSERT_TRUE(rgba) << rgba.error().message();
  EXPECT_EQ(rgba->pix, magickRGBA(convert, true_colour));
  EXPECT_EQ(rgba->pix, withAlpha(rgb));

  const std::string paletted = dir / "paletted.bmp";
  run(convert + " '" + ppm + "' -compress None -type Palette BMP3:'" + paletted + "'");
  const Bytes pl = testkit::readFile(paletted);
  ASSERT_GE(pl.size(), 54u);
  ASSERT_EQ(pl[28], 8);
  auto img = DecodePaletted(pl);
  ASSERT_TRUE(img) << img.error().message();
  Bytes colours;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const image::RGBA8 c = img->at(x, y);
      colours.insert(colours.end(), {c.r, c.g, c.b, c.a});
    }
  }
  EXPECT_EQ(colours, magickRGBA(convert, paletted));
  EXPECT_EQ(colours, withAlpha(rgb));
}

TEST(BmpImageMagick, ImageMagickReadsWhatWeWrite) {
  const std::string convert = imageMagick();
  ASSERT_FALSE(convert.empty()) << "ImageMagick's convert is missing; run tools/install-deps.sh";
  testkit::TempDir dir;
  const int w = 6, h = 3;
  std::vector<image::RGBA8> palette;
  for (int i = 0; i < 40; ++i) {
    palette.push_back({static_cast<std::uint8_t>(i * 6), static_cast<std::uint8_t>(255 - i),
                       static_cast<std::uint8_t>(i * i % 256), 255});
  }
  image::Paletted img = image::Paletted::make(w, h);
  img.palette = palette;
  Bytes want;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const auto index = static_cast<std::uint8_t>((x * 7 + y * 13) % 40);
      img.setIndex(x, y, index);
      want.insert(want.end(), {palette[index].r, palette[index].g, palette[index].b, 255});
    }
  }
  auto bytes = EncodePaletted(img);
  ASSERT_TRUE(bytes) << bytes.error().message();
  const std::string path = dir.write("ours.bmp", *bytes);
  EXPECT_EQ(magickRGBA(convert, path), want);
}

}  // namespace
}  // namespace vellmark::bmp
