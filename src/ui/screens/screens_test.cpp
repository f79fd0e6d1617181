#include "ui/screens/screens.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "installinfo/archives.h"
#include "testkit/bmp_builder.h"
#include "testkit/game_install.h"
#include "testkit/mem_source.h"
#include "testkit/spr_builder.h"
#include "testkit/tempdir.h"

namespace vellmark::screens {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::vector<std::string> screenNames(const Screens& s) {
  std::vector<std::string> out;
  for (const ScreenManifest& m : s.Manifests) out.push_back(m.Screen);
  return out;
}

TEST(Screens, BuiltInDescriptionsOfBothGames) {
  const Screens* first = screensNamed("kes1");
  const Screens* second = screensNamed("kes2");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(screensNamed("kes3"), nullptr);
  EXPECT_THAT(
      screenNames(*first),
      ElementsAre("bottom-hud", "command-panel", "character-pane", "character-pane-corners",
                  "character-pane-filler", "mission-minimap", "tip-panel", "documents", "main-menu",
                  "menu-panel", "game-options", "menu-media", "credits", "hall-of-fame"));
  EXPECT_THAT(
      screenNames(*second),
      ElementsAre("bottom-hud", "command-panel", "character-pane", "character-pane-corners",
                  "character-pane-filler", "tip-panel", "documents", "mission-minimap", "main-menu",
                  "menu-panel", "game-options", "menu-media", "credits", "hall-of-fame"));
  auto l1 = first->CutsceneLibrary();
  auto l2 = second->CutsceneLibrary();
  ASSERT_TRUE(l1 && l2);
  EXPECT_EQ(l1->ListHeight, 149);
  EXPECT_EQ(l2->ListHeight, 0);
  EXPECT_EQ(l2->ListWidth, 296);
  EXPECT_EQ(l1->OK, (screenart::Rect{180, 360, 292, 384}));
  EXPECT_EQ(first->Art("credits").size(), 4u);
  EXPECT_EQ(second->Art("credits").size(), 3u);
  EXPECT_TRUE(first->Art("nothing").empty());

  // The documents' arrows are numbered files 00, 01 and 11 under positions 0 to 2.
  const auto docs = first->Art("documents");
  EXPECT_THAT(docs[1].Keys(), ElementsAre("graphics/interface/docs/arrows/00_l.bmp",
                                          "graphics/interface/docs/arrows/01_l.bmp",
                                          "graphics/interface/docs/arrows/11_l.bmp"));
}

TEST(Screens, DecodingRefusals) {
  struct Case {
    std::string json;
    std::string want;  // "" for success
  };
  const std::vector<Case> cases{
      {R"({"screens": "t", "manifests": [{"screen": "a", "art": []}]} trailing)", ""},
      {R"({"screens": "t", "manifest": []})",
       "screen art description: json: unknown field \"manifest\""},
      {R"({"screens": "t", "manifests": [{"screen": "a", "art": [{"name": "x", "format": "picture", "key": "k", "sise": [1, 1]}]}]})",
       "screen art description: json: unknown field \"sise\""},
      {R"({"screens": "t", "manifests": [{"screen": "a"}, {"screen": "a"}]})",
       "screen art description t: screen \"a\" is unnamed or named twice"},
      {R"({"screens": "t", "manifests": [{"art": []}]})",
       "screen art description t: screen \"\" is unnamed or named twice"},
      {R"({"screens": "t", "manifests": [{"screen": "a", "art": [{"name": "x", "format": "picture", "key": "k"}, {"name": "x", "format": "mask", "key": "m"}]}]})",
       "screen art description t: screen a: art \"x\" is named twice"},
  };
  for (const Case& c : cases) {
    auto s = decodeScreens(bytes(c.json));
    if (c.want.empty()) {
      EXPECT_TRUE(s) << s.error().message();
    } else {
      ASSERT_FALSE(s) << c.json;
      EXPECT_EQ(s.error().message(), c.want);
    }
  }
  EXPECT_DEATH((void)mustDecodeScreens(bytes("{")), "screen art description: json:");
}

TEST(LoadScreen, ChoosesEntriesByNameOnce) {
  testkit::TempDir dir;
  auto a = installinfo::OpenArchives(testkit::GameInstall("kes1").writeTo(dir));
  ASSERT_TRUE(a);
  const vfs::FS& src = (*a)->Containers;
  const Screens* screens = screensNamed("kes1");

  const std::vector<std::string> twice{"gem-on", "gem-on"};
  auto set = loadScreen(&src, screens, "tip-panel", twice);
  ASSERT_TRUE(set) << set.error().message();
  EXPECT_EQ(set->Frames.size(), 1u);
  EXPECT_EQ(set->Picture("gem-on")->width, 12);

  const std::vector<std::string> unknown{"gem-on", "gem-blue"};
  auto missing = loadScreen(&src, screens, "tip-panel", unknown);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "screen tip-panel: no art entry \"gem-blue\"");
  auto none = loadScreen(&src, screens, "lobby");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "screen lobby: no art manifest");
  EXPECT_EQ(loadScreen(&src, nullptr, "tip-panel").error().message(),
            "screen tip-panel: no art manifest");
}

TEST(LoadScreen, TheInstallsScreensLoadThroughOneSharedLibrary) {
  for (const std::string game : {"kes1", "kes2"}) {
    testkit::TempDir dir;
    auto a = installinfo::OpenArchives(testkit::GameInstall(game).writeTo(dir));
    ASSERT_TRUE(a);
    const InstallArt art = InstallArtOf(**a);
    const Screens* screens = art.Descriptions;
    ASSERT_EQ(screens, screensNamed(game));
    auto load = [&](std::string_view screen) {
      return loadScreen(art.Files.get(), screens, screen, {}, art.Library.get());
    };
    for (const char* screen : {"tip-panel", "menu-panel", "game-options", "menu-media",
                               "mission-minimap", "main-menu"}) {
      auto set = load(screen);
      ASSERT_TRUE(set) << game << " " << screen << ": " << set.error().message();
      EXPECT_THAT(set->Problems, ElementsAre())
          << game << " " << screen << ": " << ::testing::PrintToString(set->Problems);
    }
    const std::int64_t reads = art.Library->Reads();
    // Tip and menu panels share one read of their sheet, and a second load reads nothing.
    EXPECT_TRUE(load("menu-panel"));
    EXPECT_EQ(art.Library->Reads(), reads);

    auto menu = load("main-menu");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->Mask("mask")->width, 640);
    EXPECT_EQ(menu->Picture("hover/0")->width, game == "kes1" ? 212 : 104);
    EXPECT_EQ(menu->Frames.contains("caption/7"), game == "kes2");
    auto media = load("menu-media");
    EXPECT_EQ(media->Picture("hover")->at(0, 0).a, 0);
    EXPECT_EQ(media->Picture("hover")->at(1, 0).a, 255);
    EXPECT_EQ(media->pictures("scroll").size(), 3u);

    // Optional pictures missing from the install are problems; a required one fails the load.
    auto hall = load("hall-of-fame");
    ASSERT_TRUE(hall);
    ASSERT_EQ(hall->Problems.size(), 1u);
    EXPECT_THAT(hall->Problems[0], HasSubstr("main/graphics/famehall/hall.bmp: "));
    auto hud = load("bottom-hud");
    ASSERT_FALSE(hud);
    EXPECT_THAT(hud.error().message(), HasSubstr("graphics/interface/spellbook.bmp: "));
    EXPECT_TRUE(errs::is(hud.error(), errs::ErrNotExist));
  }
}

TEST(LoadScreen, OtherSourcesGetALibraryOfTheirOwn) {
  testkit::MemSource src;
  src.files["graphics/interface/radiob.256"] = testkit::spriteFile(
      {.table = std::vector<testkit::Rgb>{{1, 2, 3}},
       .frames = std::vector<testkit::SprFrame>(4, {2, 2, testkit::rle256(2, 2, {0, 0, 0, 0}), {}}),
       .has_table_bit = true});
  const Screens* screens = screensNamed("kes1");
  ASSERT_TRUE(loadScreen(&src, screens, "game-options"));
  const int reads = src.reads();
  ASSERT_TRUE(loadScreen(&src, screens, "game-options"));
  EXPECT_EQ(src.reads(), 2 * reads);
}

TEST(ScreenArtSource, PicturesMasksAndSheets) {
  auto src = std::make_shared<testkit::MemSource>();
  testkit::BmpSpec p;
  p.width = 2;
  p.height = 1;
  p.pixels = {255, 0, 0, 0, 0, 255};
  src->files["pic.bmp"] = testkit::bmpFile(p);
  src->files["broken.bmp"] = {'B', 'M'};
  testkit::BmpSpec m;
  m.bits = 8;
  m.width = 2;
  m.height = 1;
  m.palette = {{0, 0, 0}, {9, 9, 9}};
  m.pixels = {1, 0};
  src->files["mask.bmp"] = testkit::bmpFile(m);
  const testkit::SprFrame frame{2, 1, testkit::rle256(2, 1, {1, -1}), {}};
  src->files["UNITS/BAT.256"] =
      testkit::spriteFile({.table = std::vector<testkit::Rgb>{{0, 0, 0}, {10, 20, 30}},
                           .frames = {frame, frame},
                           .has_table_bit = true});
  src->files["plain.256"] = testkit::spriteFile({.frames = {frame}});
  src->files["blind.16a"] =
      testkit::spriteFile({.table = std::vector<testkit::Rgb>{{0, 0, 0}, {100, 0, 0}},
                           .frames = {{1, 1, testkit::rle16a(1, {testkit::Pixel16a{1, 15}}), {}}}});
  src->files["empty.16a"] = testkit::spriteFile(
      {.table = std::vector<testkit::Rgb>{{0, 0, 0}}, .frames = {{0, 0, {}, {}}}});

  ScreenArtSource art(src);
  auto pic = art.Picture("pic.bmp");
  ASSERT_TRUE(pic) << pic.error().message();
  EXPECT_EQ(pic->at(0, 0), (image::RGBA8{255, 0, 0, 255}));
  auto broken = art.Picture("broken.bmp");
  ASSERT_FALSE(broken);
  EXPECT_THAT(broken.error().message(), HasSubstr("broken.bmp: "));
  auto gone = art.Picture("gone.bmp");
  ASSERT_FALSE(gone);
  EXPECT_TRUE(errs::is(gone.error(), errs::ErrNotExist));
  EXPECT_THAT(gone.error().message(), HasSubstr("gone.bmp: "));
  EXPECT_EQ(readInstallBMP(nullptr, "x.bmp").error().message(), "x.bmp: no archive");
  EXPECT_EQ(readInstallMask(nullptr, "x.bmp").error().message(), "x.bmp: no archive");

  auto mask = art.Mask("mask.bmp");
  ASSERT_TRUE(mask) << mask.error().message();
  EXPECT_EQ(mask->pix, (std::vector<std::uint8_t>{1, 0}));
  EXPECT_FALSE(art.Mask("pic.bmp"));

  auto bat = art.Sprites("UNITS/BAT.256");
  ASSERT_EQ(bat.size(), 2u);
  EXPECT_EQ(bat[0].at(0, 0), (image::RGBA8{10, 20, 30, 255}));
  EXPECT_EQ(bat[0].at(1, 0).a, 0);
  EXPECT_TRUE(art.Sprites("plain.256").empty());
  auto blind = art.Sprites("blind.16a");
  ASSERT_EQ(blind.size(), 1u);
  EXPECT_EQ(blind[0].at(0, 0).a, 255);
  EXPECT_TRUE(art.Sprites("empty.16a").empty());
  EXPECT_TRUE(art.Sprites("none.256").empty());
  EXPECT_TRUE(ScreenArtSource(nullptr).Sprites("UNITS/BAT.256").empty());
}

}  // namespace
}  // namespace vellmark::screens
