#include "ui/screens/chargenassets.h"

#include <gtest/gtest.h>

#include "testkit/art_builder.h"
#include "testkit/bmp_builder.h"
#include "testkit/mem_source.h"
#include "testkit/res_builder.h"

namespace vellmark::screens {
namespace {

using testkit::MemSource;
using Desc = GeneratorDescription;
using P = GeneratorPoint;

// A small description shaped like the first game's: four heroes of three pictures, three
// levels, a sparkle sheet, a loop, both classes with five skills, four commands with only an
// "on" picture. Every picture is 4 x 4 unless said otherwise.
std::shared_ptr<Desc> description() {
  auto d = std::make_shared<Desc>();
  d->Generator = "kes1";
  d->Page.Size = {64, 48};
  d->Words = {
      "main/text/main.txt", "main/text/npcnames.txt", {"font2", "16"}, {"font4", "16a"}, "text"};
  GeneratorPreCreate& pre = d->PreCreate;
  pre.Background = {"graphics/cg/back.bmp", P{64, 48}, P{0, 0}, false};
  pre.Mask = {"graphics/cg/mask.bmp", P{8, 2}, {20, 40}};
  pre.Name.Prompt.Slot = 5;
  pre.Name.EnterLine = 2;
  const int sexes[] = {0, 0, 1, 1}, classes[] = {0, 1, 0, 1}, lines[] = {0, 3, 1, 4};
  for (int i = 0; i < 4; ++i) {
    GeneratorHero h;
    h.Sex = sexes[i];
    h.Class = classes[i];
    h.NameLine = lines[i];
    for (int j = 0; j < 3; ++j) {
      h.Art.push_back({{}, gofmt::sprintf("graphics/cg/h%d%d.bmp", i, j), P{60, 44}, std::nullopt});
    }
    pre.Heroes.push_back(h);
  }
  for (int i = 0; i < 3; ++i) {
    GeneratorLevel level;
    for (int j = 0; j < 3; ++j) {
      level.Art.push_back({{}, gofmt::sprintf("graphics/cg/l%d%d.bmp", i, j), P{0, 0}, P{4, 4}});
    }
    pre.Levels.push_back(level);
  }
  pre.Back.Art = {"graphics/cg/amulet.bmp", P{4, 4}, P{1, 1}, false};
  pre.Forward.Art = {"graphics/cg/ok.bmp", std::nullopt, P{0, 0}, false};
  pre.Sparkle = GeneratorSparkle{.Key = "graphics/cg/blind.16a"};
  pre.Loops = {{"graphics/cg/t%04d.bmp", 3, 2, P{4, 4}, P{0, 0}, 0, 0}};

  GeneratorDetail& det = d->Detail;
  det.Plate = {"graphics/cg/plate.bmp", P{4, 4}, {}, false};
  det.PlateSeam = GeneratorPane{"graphics/cg/plateseam.bmp", P{4, 4}, {}, true};
  det.Nav = {"graphics/cg/nav.bmp", P{4, 4}, {}, true};
  det.Card = {"graphics/cg/card.bmp", P{4, 4}, {}, false};
  det.CardSeam = GeneratorPane{"graphics/cg/cardseam.bmp", P{4, 4}, {}, true};
  det.Doll = {"graphics/cg/doll.bmp", P{4, 4}, {}, false};
  det.ColumnRect = {40, 30, 8, 0};  // corners in either order: 32 x 30
  det.SkillStates = {"on.bmp", "hover.bmp", "sel.bmp", false};
  const char* kinds[] = {"f", "m"};
  for (int k = 0; k < 2; ++k) {
    GeneratorClass c;
    c.Column = {gofmt::sprintf("graphics/cg/%s/column.bmp", kinds[k]), P{32, 30}, P{0, 0}, false};
    c.Mask = {gofmt::sprintf("graphics/cg/%s/mask.bmp", kinds[k]), std::nullopt, P{0, 0}, false};
    for (int l = 0; l < 5; ++l) {
      c.Skills.push_back({gofmt::sprintf("graphics/cg/%s/s%d/", kinds[k], l), 10 + l, P{l, l}, ""});
    }
    c.Selectable = k == 0 ? 5 : 3;
    if (k == 1) c.Tooltip = 6;
    det.Classes.push_back(c);
  }
  det.Stats.ButtonDir = "graphics/cg/buttons/";
  det.Stats.ButtonSize = P{4, 4};
  det.Stats.MinusArt = {"m0.bmp", "m1.bmp", "m2.bmp", "m3.bmp", "m4.bmp"};
  det.Stats.PlusArt = {"p0.bmp", "p1.bmp", "p2.bmp", "p3.bmp", "p4.bmp"};
  det.Stats.ValueFont = GeneratorFont{"font4", "16a"};
  const char* roles[] = {"play", "reset", "back", "restore"};
  for (int k = 0; k < 4; ++k) {
    GeneratorCommand c;
    c.Role = roles[k];
    if (k < 3) c.Slot = 11 + k;
    c.On = gofmt::sprintf("graphics/cg/cmd%d.bmp", k);
    c.Size = P{4, 4};
    c.Keyed = true;
    det.Commands.push_back(c);
  }
  det.Refusals.EmptySlot = 14;
  det.Refusals.ReservedSlot = 15;
  return d;
}

// An 8-bit mask of the size whose pixels run through the values.
std::vector<std::uint8_t> maskFile(int w, int h, const std::vector<std::uint8_t>& values) {
  testkit::BmpSpec spec{.bits = 8, .width = w, .height = h};
  for (int i = 0; i < w * h; ++i)
    spec.pixels.push_back(values[static_cast<std::size_t>(i) % values.size()]);
  for (int i = 0; i < 256; ++i) {
    spec.palette.push_back({static_cast<std::uint8_t>(i), 0, 0});
  }
  return testkit::bmpFile(spec);
}

// Every file the description names. Each 4 x 4 picture's red level tells which it is.
MemSource install(const Desc& d) {
  MemSource src;
  int n = 0;
  for (const screenart::Entry& e : generatorArt(d)) {
    if (e.Format == "picture") {
      const screenart::Point size = e.Size.value_or(screenart::Point{4, 4});
      src.put(e.Key, testkit::bmp24(static_cast<int>(size.X), static_cast<int>(size.Y),
                                    {static_cast<std::uint8_t>(++n), 0, 0}));
    }
  }
  // Files the entry list names by pattern or format.
  for (int j = 3; j < 5; ++j) {
    src.put(gofmt::sprintf("graphics/cg/t%04d.bmp", j), testkit::bmp24(4, 4, {1, 1, 1}));
  }
  src.put("graphics/cg/mask.bmp", maskFile(8, 2, {20, 40}));
  src.put("graphics/cg/f/mask.bmp", maskFile(32, 30, {10, 11, 12, 13, 14}));
  src.put("graphics/cg/m/mask.bmp", maskFile(32, 30, {10, 11, 12, 13, 14}));
  src.put("graphics/cg/blind.16a",
          testkit::sprite16a({{0, 0, 0}, {9, 9, 9}},
                             {{1, 1, {testkit::Pixel16a{1, 15}}},
                              {2, 1, {testkit::Pixel16a{1, 15}, std::nullopt}}}));
  src.put("graphics/font2/font2.16", testkit::sprite16({{1, 1, {std::uint8_t{3}}}}));
  src.put("graphics/font2/font2.dat", testkit::advanceTable({1}));
  src.put("graphics/font4/font4.16a",
          testkit::sprite16a({{0, 0, 0}}, {{1, 1, {testkit::Pixel16a{0, 3}}}}));
  src.put("graphics/font4/font4.dat", testkit::advanceTable({1}));
  std::string words;
  for (int i = 0; i < 20; ++i) words += gofmt::sprintf("word %d\r\n", i);
  src.put("main/text/main.txt", words);
  src.put("main/text/npcnames.txt",
          std::string_view("Aldo\r\nBea\r\nEnter a name\r\nCaro\r\nDuna\r\n"));
  src.put("main/id", std::string_view("vellmark-1"));
  return src;
}

// Every file a built-in description names, made to its declared size: pictures (4 x 4 where no
// size is given), masks holding the required values, the sparkle sheet and the loops' frames,
// with the fonts and text tables the screen reads.
MemSource builtInInstall(const GeneratorDescription& d) {
  MemSource src;
  for (const screenart::Entry& e : generatorArt(d)) {
    const screenart::Point size = e.Size.value_or(screenart::Point{4, 4});
    const int w = static_cast<int>(size.X), h = static_cast<int>(size.Y);
    if (e.Format == "picture") {
      src.put(e.Key, testkit::bmp24(w, h, {9, 9, 9}));
    } else if (e.Format == "series") {
      for (std::int64_t j = 0; j < e.Count; ++j) {
        src.put(gofmt::sprintf(e.Key, e.First + j), testkit::bmp24(w, h, {9, 9, 9}));
      }
    } else if (e.Format == "mask") {
      std::vector<std::uint8_t> values(e.RequiredBytes.begin(), e.RequiredBytes.end());
      src.put(e.Key, maskFile(w, h, values));
    } else if (e.Format == "sprites") {
      src.put(e.Key,
              testkit::sprite16a({{0, 0, 0}, {9, 9, 9}}, {{1, 1, {testkit::Pixel16a{1, 15}}}}));
    }
  }
  src.put("graphics/font2/font2.16", testkit::sprite16({{1, 1, {std::uint8_t{3}}}}));
  src.put("graphics/font2/font2.dat", testkit::advanceTable({1}));
  src.put("graphics/font4/font4.16a",
          testkit::sprite16a({{0, 0, 0}}, {{1, 1, {testkit::Pixel16a{0, 3}}}}));
  src.put("graphics/font4/font4.dat", testkit::advanceTable({1}));
  std::string words, names;
  for (int i = 0; i < 400; ++i) words += gofmt::sprintf("word %d\r\n", i);
  for (int i = 0; i < 30; ++i) names += gofmt::sprintf("name %d\r\n", i);
  src.put("main/text/main.txt", words);
  src.put("main/text/npcnames.txt", names);
  return src;
}

TEST(ChargenArt, BuiltInDescriptionsOfBothGames) {
  struct Case {
    const char* game;
    const char* prompt;
    std::array<std::string, 4> heroes;
    bool tip_font;
    const char* empty_name;
    std::array<std::string, 5> mage_hover;
  };
  const Case cases[] = {
      {"kes1", "word 125", {"name 20", "name 22", "name 21", "name 23"}, true, "word 193", {}},
      {"kes2",
       "word 365",
       {"name 23", "name 24", "name 26", "name 25"},
       false,
       "",
       {"word 176", "word 177", "word 178", "word 179", ""}},
  };
  for (const Case& c : cases) {
    const GeneratorDescription* builtin = generatorNamed(c.game);
    ASSERT_NE(builtin, nullptr) << c.game;
    const auto d = std::make_shared<const GeneratorDescription>(*builtin);
    MemSource src = builtInInstall(*d);
    ASSERT_TRUE(src.files.contains("graphics/interface/chrgen/precreate/mainarea.bmp"));
    auto a = LoadChargenAssets(&src, d, c.game);
    ASSERT_TRUE(a.has_value()) << c.game << ": " << a.error().message();
    const ChargenPresentation& p = a->Presentation;
    EXPECT_EQ(p.Background->width, 640) << c.game;
    EXPECT_EQ(p.PreMask->height, 480) << c.game;
    EXPECT_EQ(p.Columns[1]->width, 320) << c.game;
    for (std::size_t i = 0; i < 4; ++i) {
      for (std::size_t j = 0; j < 3; ++j) EXPECT_NE(p.Choices[i][j], nullptr) << c.game;
    }
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(p.NavButtons[k][0], nullptr) << c.game;
      EXPECT_NE(p.NavButtons[k][1], nullptr) << c.game;
    }
    EXPECT_FALSE(p.Sparkles.empty()) << c.game;
    EXPECT_EQ(p.Loops.size(), std::string(c.game) == "kes2" ? 2u : 0u);
    EXPECT_EQ(p.TipFont != nullptr, c.tip_font) << c.game;
    EXPECT_NE(p.ValueFont, nullptr);
    EXPECT_EQ(a->Prompt, c.prompt);
    EXPECT_EQ(a->Play, "word 238");
    EXPECT_EQ(a->Back, "word 260");
    EXPECT_EQ(a->EnterName, "name 20");
    EXPECT_EQ(a->HeroNames, c.heroes) << c.game;
    EXPECT_EQ(a->EmptyName, c.empty_name);
    EXPECT_EQ(a->SkillHover[1], c.mage_hover) << c.game;
  }
}

TEST(ChargenArt, AssetsOfADescription) {
  const auto d = description();
  MemSource src = install(*d);
  auto a = LoadChargenAssets(&src, d, "kes1");
  ASSERT_TRUE(a.has_value()) << a.error().message();
  const ChargenPresentation& p = a->Presentation;
  EXPECT_EQ(p.Layout, d);
  EXPECT_EQ(p.Background->width, 64);
  ASSERT_NE(p.PreMask, nullptr);
  EXPECT_EQ(p.PreMask->width, 8);
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t j = 0; j < 3; ++j) EXPECT_NE(p.Choices[i][j], nullptr) << i << j;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) EXPECT_NE(p.Levels[i][j], nullptr) << i << j;
  EXPECT_NE(p.Choices[3][2], p.Choices[3][1]);
  EXPECT_NE(p.Amulet, nullptr);
  EXPECT_NE(p.Forward, nullptr);
  ASSERT_EQ(p.Sparkles.size(), 2u);
  EXPECT_EQ(p.Sparkles[1]->width, 2);
  ASSERT_EQ(p.Loops.size(), 1u);
  EXPECT_EQ(p.Loops[0].size(), 2u);
  EXPECT_NE(p.Plate, nullptr);
  EXPECT_NE(p.PlateSeam, nullptr);
  EXPECT_NE(p.NavArt, nullptr);
  EXPECT_EQ(p.NavSeam, nullptr);  // the description has none
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(p.NavButtons[k][0], nullptr) << k;  // only "on" pictures
    EXPECT_NE(p.NavButtons[k][1], nullptr) << k;
  }
  EXPECT_NE(p.DollPane.Body, nullptr);
  EXPECT_EQ(p.DollPane.Seam, nullptr);
  EXPECT_NE(p.CardBackground, nullptr);
  EXPECT_NE(p.CardSeam, nullptr);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(p.Columns[k]->width, 32);
    EXPECT_EQ(p.ColumnMask[k]->width, 32);
    for (std::size_t l = 0; l < 5; ++l) {
      EXPECT_NE(p.StatButtons[k][l], nullptr);
      for (std::size_t m = 0; m < 3; ++m) EXPECT_NE(p.Skills[k][l][m], nullptr);
    }
  }
  // The keyed nav is see-through where black: none of these pictures has black, so the red
  // level of each picture names the entry it was read for.
  EXPECT_NE(p.NavButtons[0][1]->at(0, 0).r, p.NavButtons[1][1]->at(0, 0).r);

  EXPECT_EQ(a->Selector, 1);
  ASSERT_NE(p.Font, nullptr);
  EXPECT_FALSE(p.Font->Glyphs[0].CoverageLevels);
  EXPECT_TRUE(p.NameFont->Glyphs[0].CoverageLevels);
  EXPECT_EQ(p.Font->Selector, 1);
  EXPECT_EQ(p.NameFont->Selector, 1);
  ASSERT_NE(p.ValueFont, nullptr);
  EXPECT_EQ(p.ValueFont->Selector, 1);
  EXPECT_EQ(p.TipFont, p.Font);

  EXPECT_EQ(a->Prompt, "word 5");
  EXPECT_EQ(a->Play, "word 11");
  EXPECT_EQ(a->Reset, "word 12");
  EXPECT_EQ(a->Back, "word 13");
  EXPECT_EQ(a->EmptyName, "word 14");
  EXPECT_EQ(a->ReservedName, "word 15");
  EXPECT_EQ(a->SkillHover[0], (std::array<std::string, 5>{}));
  EXPECT_EQ(a->SkillHover[1], (std::array<std::string, 5>{"word 6", "word 7", "word 8", "", ""}));
  EXPECT_EQ(a->HeroNames, (std::array<std::string, 4>{"Aldo", "Caro", "Bea", "Duna"}));
  EXPECT_EQ(a->EnterName, "Enter a name");
}

TEST(ChargenArt, TipFontAndRefusals) {
  {
    auto d = description();
    d->Words.TipFont = "install";
    MemSource src = install(*d);
    auto a = LoadChargenAssets(&src, d, "kes2");
    ASSERT_TRUE(a.has_value()) << a.error().message();
    EXPECT_EQ(a->Presentation.TipFont, nullptr);
  }
  EXPECT_EQ(LoadChargenAssets(nullptr, nullptr, "kes1").error().message(),
            "character generator: no description");

  struct Case {
    const char* name;
    std::function<void(Desc&, MemSource&)> change;
    const char* want;  // a part of the message
  };
  const Case cases[] = {
      {"a required picture is missing",
       [](Desc&, MemSource& s) { s.files.erase("graphics/cg/h21.bmp"); }, "graphics/cg/h21.bmp"},
      {"an empty line at a slot",
       [](Desc&, MemSource& s) {
         s.put("main/text/main.txt", std::string_view("a\r\nb\r\nc\r\nd\r\ne\r\n\r\nf\r\n"));
       },
       "main/text/main.txt slot 5 is absent"},
      {"a slot past the table", [](Desc& d, MemSource&) { d.Detail.Commands[2].Slot = 99; },
       "main/text/main.txt slot 99 is absent"},
      {"a hero name line missing", [](Desc& d, MemSource&) { d.PreCreate.Heroes[1].NameLine = 9; },
       "main/text/npcnames.txt slot 9 is absent"},
      {"no words table", [](Desc&, MemSource& s) { s.files.erase("main/text/main.txt"); },
       "main/text/main.txt"},
      {"the value font fails",
       [](Desc& d, MemSource&) {
         d.Detail.Stats.ValueFont = GeneratorFont{"font9", "16"};
       },
       "graphics/font9/font9.16"},
      {"a fifth hero",
       [](Desc& d, MemSource&) { d.PreCreate.Heroes.push_back(d.PreCreate.Heroes[0]); },
       "character generator: 5 heroes, the screen shows at most 4"},
      {"a sixth skill",
       [](Desc& d, MemSource&) {
         d.Detail.Classes[1].Skills.push_back(d.Detail.Classes[1].Skills[0]);
       },
       "character generator: 6 skills, the screen shows at most 5"},
  };
  for (const Case& c : cases) {
    auto d = description();
    MemSource src = install(*d);
    c.change(*d, src);
    auto a = LoadChargenAssets(&src, d, "kes1");
    ASSERT_FALSE(a.has_value()) << c.name;
    EXPECT_NE(a.error().message().find(c.want), std::string::npos)
        << c.name << ": " << a.error().message();
  }
}

}  // namespace
}  // namespace vellmark::screens
