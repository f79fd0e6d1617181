#include "render/text/installfont.h"

#include <gtest/gtest.h>

#include "testkit/art_builder.h"
#include "testkit/mem_source.h"
#include "testkit/res_builder.h"

namespace vellmark::text {
namespace {

using testkit::MemSource;

// Rows of '.' (unpainted) and hex digits (painted values) as a .16 frame.
testkit::Frame16 frame16(const std::vector<std::string>& rows) {
  testkit::Frame16 f{
      static_cast<std::uint32_t>(rows[0].size()), static_cast<std::uint32_t>(rows.size()), {}};
  for (const std::string& row : rows) {
    for (const char ch : row) {
      if (ch == '.') {
        f.pixels.push_back(std::nullopt);
      } else {
        f.pixels.push_back(static_cast<std::uint8_t>(ch <= '9' ? ch - '0' : ch - 'a' + 10));
      }
    }
  }
  return f;
}

// A 96-glyph font: blank 1x3 glyphs except "H" and "i".
void putFont(MemSource& src, const std::string& name) {
  std::vector<testkit::Frame16> frames(96, frame16({".", ".", "."}));
  std::vector<std::uint32_t> advances(96, 1);
  frames['H' - 32] = frame16({"f.f", "fff", "f.f"});
  advances['H' - 32] = 3;
  frames['i' - 32] = frame16({"8", ".", "8"});
  advances['i' - 32] = 1;
  src.put("graphics/" + name + "/" + name + ".16", testkit::sprite16(frames));
  src.put("graphics/" + name + "/" + name + ".dat", testkit::advanceTable(advances));
}

TEST(InstallFonts, MeasuresAndPaintsAKnownString) {
  MemSource src;
  putFont(src, "font1");
  auto font = LoadFont(&src, "font1", kAtlas16);
  ASSERT_TRUE(font.has_value()) << font.error().message();
  EXPECT_EQ(font->Spacing, 2);
  EXPECT_EQ(font->Selector, 0);
  ASSERT_EQ(font->Glyphs.size(), 96u);
  EXPECT_FALSE(font->Glyphs[0].CoverageLevels);

  // "Hi": H advances 3 + 2, i sits at pen 5 and advances 1 + 2.
  EXPECT_EQ(font->Measure("Hi"), (std::pair<std::int64_t, int>{8, 3}));
  image::RGBA dst = image::RGBA::make(8, 3);
  const image::RGBA8 c{255, 150, 30, 255};
  font->Draw(dst, "Hi", 1, 0, c);
  const image::RGBA8 o{};
  const image::RGBA8 half{136, 80, 16, 255};  // level 8 of 15
  const std::vector<std::vector<image::RGBA8>> want = {
      {o, c, o, c, o, o, half, o},
      {o, c, c, c, o, o, o, o},
      {o, c, o, c, o, o, half, o},
  };
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(dst.at(x, y), want[y][x]) << x << "," << y;
}

// A Russian install's font draws the bytes 0x80 to 0xAF with the glyphs 0x30 higher and 0xE0
// to 0xEF with those 0x10 higher; an English one draws every byte with its own glyph.
TEST(InstallFonts, TheInstallsSelectorRemapsTheBytesItDraws) {
  std::vector<testkit::Frame16> frames(224, frame16({"."}));
  std::vector<std::uint32_t> advances(224, 1);
  frames[0x80 - 32] = frame16({"f"});  // drawn for 0x80 without the remap
  advances[0x80 - 32] = 5;
  frames[0xE0 - 32] = frame16({"f"});  // drawn for 0xE0 without the remap
  advances[0xE0 - 32] = 7;
  frames[0xB0 - 32] = frame16({"ff"});  // drawn for 0x80 with it
  advances[0xB0 - 32] = 2;
  frames[0xF0 - 32] = frame16({"f.f"});  // drawn for 0xE0 with it
  advances[0xF0 - 32] = 3;
  const image::RGBA8 c{40, 80, 120, 255};
  const image::RGBA8 o{};
  struct Case {
    const char* id;
    std::pair<std::int64_t, int> size;
    std::vector<image::RGBA8> row;
  };
  const Case cases[] = {
      {"vellmark-1", {9, 1}, {c, c, o, o, c, o, c, o, o, o, o, o, o, o, o, o}},
      {"vellmark-0", {16, 1}, {c, o, o, o, o, o, o, c, o, o, o, o, o, o, o, o}},
  };
  for (const Case& k : cases) {
    MemSource src;
    src.put("graphics/font1/font1.16", testkit::sprite16(frames));
    src.put("graphics/font1/font1.dat", testkit::advanceTable(advances));
    src.put("main/id", k.id);
    auto font = loadDisplayFont(&src, "font1", kAtlas16);
    ASSERT_TRUE(font.has_value()) << font.error().message();
    const std::string text = "\x80\xE0";
    EXPECT_EQ((*font)->Measure(text), k.size) << k.id;
    image::RGBA dst = image::RGBA::make(16, 1);
    (*font)->Draw(dst, text, 0, 0, c);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(dst.at(x, 0), k.row[x]) << k.id << " at " << x;
  }
}

TEST(InstallFonts, AtlasClassesShareTheAdvanceTable) {
  MemSource src;
  putFont(src, "font4");
  const std::vector<testkit::Rgb> palette = {{0, 0, 0}};
  src.put("graphics/font4/font4.16a",
          testkit::sprite16a(palette, {{2, 1, {testkit::Pixel16a{0, 7}, std::nullopt}}}));
  src.put("graphics/font4/font4.dat", testkit::advanceTable({4}));
  auto coverage = LoadFont(&src, "font4", kAtlas16A);
  ASSERT_TRUE(coverage.has_value()) << coverage.error().message();
  ASSERT_EQ(coverage->Glyphs.size(), 1u);
  const Glyph& g = coverage->Glyphs[0];
  EXPECT_TRUE(g.CoverageLevels);
  EXPECT_EQ(g.Advance, 4);
  EXPECT_EQ(g.Pixels, (std::vector<Pixel>{{7, true}, {0, false}}));

  // The .16 atlas of the same name has 96 glyphs, so the one-entry table no longer fits it.
  auto plain = LoadFont(&src, "font4", kAtlas16);
  ASSERT_FALSE(plain.has_value());
  EXPECT_EQ(plain.error().message(),
            "graphics/font4/font4.dat has 1 advances for graphics/font4/font4.16's 96 glyph "
            "records");
  EXPECT_EQ(src.reads("graphics/font4/font4.16a"), 1);
  EXPECT_EQ(src.reads("graphics/font4/font4.16"), 1);
  EXPECT_EQ(src.reads("graphics/font4/font4.dat"), 2);
}

TEST(InstallFonts, Refusals) {
  const auto one = testkit::sprite16({frame16({"1"})});
  const auto two = testkit::sprite16({frame16({"1"}), frame16({"2"})});
  std::vector<std::uint8_t> too_many(4 * 4097, 0);
  struct Case {
    const char* name;
    std::optional<std::vector<std::uint8_t>> atlas;
    std::optional<std::vector<std::uint8_t>> dat;
    const char* want;
  };
  const Case cases[] = {
      {"no glyphs", testkit::sprite16({}), testkit::advanceTable({}),
       "graphics/f/f.16: font atlas holds no glyph record"},
      {"damaged atlas", std::vector<std::uint8_t>{1, 2, 3}, testkit::advanceTable({1}), nullptr},
      {"one advance more", one, testkit::advanceTable({1, 1}),
       "graphics/f/f.dat has 2 advances for graphics/f/f.16's 1 glyph records"},
      {"one advance fewer", two, testkit::advanceTable({1}),
       "graphics/f/f.dat has 1 advances for graphics/f/f.16's 2 glyph records"},
      {"ragged table", one, std::vector<std::uint8_t>{1, 0, 0, 0, 0},
       "graphics/f/f.dat: spr16: advance table of 5 bytes is not a whole number of 4-byte "
       "entries"},
      {"advance too large", one, testkit::advanceTable({2049}),
       "graphics/f/f.dat: spr16: advance 2049 of entry 0 exceeds the 2048 cap"},
      {"too many entries", one, too_many,
       "graphics/f/f.dat: spr16: advance table of 4097 entries exceeds the 4096 cap"},
      {"no advance table", one, std::nullopt, "readfile graphics/f/f.dat: file does not exist"},
      {"no atlas", std::nullopt, testkit::advanceTable({1}),
       "readfile graphics/f/f.16: file does not exist"},
  };
  for (const Case& c : cases) {
    MemSource src;
    if (c.atlas) src.put("graphics/f/f.16", *c.atlas);
    if (c.dat) src.put("graphics/f/f.dat", *c.dat);
    auto font = LoadFont(&src, "f", kAtlas16);
    ASSERT_FALSE(font.has_value()) << c.name;
    if (c.want != nullptr) {
      EXPECT_EQ(font.error().message(), c.want) << c.name;
    } else {
      EXPECT_TRUE(font.error().message().starts_with("graphics/f/f.16: spr16: "))
          << c.name << ": " << font.error().message();
    }
  }
  auto none = LoadFont(nullptr, "font1", kAtlas16A);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().message(), "graphics/font1/font1.16a: no graphics archive");
}

TEST(InstallFonts, LanguageSelector) {
  for (const auto& [id, want] : std::vector<std::pair<std::optional<std::string>, int>>{
           {"vellmark-1", 1}, {"vellmark-0", 0}, {"vellmark-x", 0}, {std::nullopt, 0}}) {
    MemSource src;
    putFont(src, "font1");
    if (id) src.put("main/id", *id);
    auto font = loadDisplayFont(&src, "font1", kAtlas16);
    ASSERT_TRUE(font.has_value()) << font.error().message();
    EXPECT_EQ((*font)->Selector, want) << id.value_or("no id");
  }

  EXPECT_EQ(textSelector(nullptr), 0);
  const auto failed = installinfo::Lazy<FontPtr>::settled(nullptr, Error("no font"));
  EXPECT_EQ(textSelector(&failed), 0);
  Font russian;
  russian.Selector = 1;
  const auto main = installinfo::Lazy<FontPtr>::settled(std::make_shared<const Font>(russian));
  EXPECT_EQ(textSelector(&main), 1);
}

}  // namespace
}  // namespace vellmark::text
