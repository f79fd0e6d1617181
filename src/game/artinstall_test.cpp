// The install's art loaded from a synthetic install of each game, opened as the program opens
// an install: archives written to a folder, read back through the game file system.
#include <gtest/gtest.h>

#include "game/bodylist.h"
#include "game/install.h"
#include "installinfo/archives.h"
#include "render/terrain/heroart.h"
#include "render/terrain/loadstatics.h"
#include "render/terrain/loadstructures.h"
#include "render/terrain/loadunits.h"
#include "render/text/installfont.h"
#include "testkit/art_builder.h"
#include "testkit/classreg_builder.h"
#include "ui/screens/bottomhud.h"
#include "ui/screens/characterpane.h"
#include "ui/screens/commandpanelart.h"
#include "ui/screens/cursor.h"
#include "ui/screens/docsart.h"

namespace vellmark::game {
namespace {

using testkit::RegNode;
using testkit::ResFile;
using testkit::Rgb;

const std::vector<Rgb> kColours = {{0, 0, 0}, {80, 90, 100}, {200, 10, 10}};

std::vector<testkit::SheetFrame> frames(int n, std::uint32_t w, std::uint32_t h) {
  return std::vector<testkit::SheetFrame>(static_cast<std::size_t>(n),
                                          testkit::solidFrame(w, h, 1));
}

// Graphics: units (a wolf with two palette tiers, hero bodies of class 3, 23 and 24), an oak
// static, a hut structure, the fonts, every cursor and the interface pictures.
std::vector<ResFile> graphics() {
  std::vector<ResFile> g;
  auto put = [&](std::string path, std::vector<std::uint8_t> bytes) {
    g.push_back({std::move(path), std::move(bytes)});
  };
  testkit::ClassReg units = testkit::unitsReg();
  units.files = {"beasts\\wolf"};
  units.sections[0] = {RegNode::i32("ID", 3), RegNode::i32("File", 0), RegNode::i32("Palette", 2),
                       RegNode::i32("Dying", 24)};
  units.sections[1] = {RegNode::i32("ID", 23)};
  units.sections[2] = {RegNode::i32("ID", 24)};
  put("units/units.reg", units.bytes());
  put("units/beasts/wolf.256", testkit::sheet256(frames(3, 2, 2), kColours));
  put("units/beasts/wolfb.256", testkit::sheet256(frames(3, 2, 2), std::nullopt));
  put("units/beasts/palette.pal", testkit::palFile(kColours));
  put("units/beasts/palette2.pal", testkit::palFile({{0, 0, 0}, {1, 2, 3}}));
  std::vector<std::vector<Rgb>> owners(16, std::vector<Rgb>{{0, 0, 0}, {9, 9, 9}});
  owners[4][1] = {40, 41, 42};
  put("units/humans/human.pal", testkit::ownerTablesFile(owners));
  for (const char* body : {"mage", "mage_st", "unarmed"}) {
    put(std::string("units/heroes/") + body + "/sprites.256",
        testkit::sheet256(frames(2, 3, 3), kColours));
    put(std::string("units/heroes/") + body + "/spritesb.256",
        testkit::sheet256(frames(2, 3, 3), std::nullopt));
  }

  testkit::ClassReg objects = testkit::objectsReg();
  objects.files = {"trees\\oak"};
  objects.sections[0] = {RegNode::i32("ID", 0), RegNode::i32("File", 0), RegNode::i32("Index", 1)};
  put("objects/objects.reg", objects.bytes());
  put("objects/trees/oak.256", testkit::sheet256(frames(2, 4, 5), kColours));
  put("objects/trees/oakb.256", testkit::sheet256(frames(2, 4, 5), std::nullopt));

  testkit::ClassReg structures = testkit::structuresReg();
  structures.sections[0] = {RegNode::i32("ID", 0)};
  structures.sections[1] = {RegNode::i32("ID", 1), RegNode::str("File", "hut"),
                            RegNode::i32("TileWidth", 1), RegNode::i32("TileHeight", 1),
                            RegNode::i32("FullHeight", 2)};
  put("structures/structures.reg", structures.bytes());
  put("structures/hut.256", testkit::sheet256(frames(2, 32, 32), kColours));
  put("structures/hutb.256", testkit::sheet256(frames(2, 32, 32), std::nullopt));

  // font1: blank glyphs but "I", a 1 x 2 bar; font4: one coverage glyph.
  std::vector<testkit::Frame16> glyphs(64, testkit::Frame16{1, 2, {std::nullopt, std::nullopt}});
  glyphs['I' - 32] = testkit::Frame16{1, 2, {std::uint8_t{15}, std::uint8_t{5}}};
  put("font1/font1.16", testkit::sprite16(glyphs));
  put("font1/font1.dat", testkit::advanceTable(std::vector<std::uint32_t>(64, 1)));
  put("font4/font4.16a", testkit::sprite16a(kColours, {{1, 1, {testkit::Pixel16a{1, 9}}}}));
  put("font4/font4.dat", testkit::advanceTable({2}));

  for (const screens::CursorRegistration& row : screens::cursorTable()) {
    if (row.format == screens::kCursor256) {
      put(std::string(row.path), testkit::sheet256(frames(1, 2, 2), kColours));
    } else {
      put(std::string(row.path),
          testkit::sprite16a(
              kColours, {{1, 1, {testkit::Pixel16a{2, 15}}}, {1, 1, {testkit::Pixel16a{1, 15}}}}));
    }
  }

  const std::vector<std::tuple<std::string, int, int>> pictures = {
      {"spellbook", 480, 85},
      {"spellback", 36, 36},
      {"spb800l", 80, 85},
      {"spb800r", 96, 85},
      {"spb1024l", 192, 85},
      {"spb1024r", 208, 85},
      {"invframe", 480, 90},
      {"backinv", 80, 80},
      {"inv1024l", 32, 90},
      {"inv1024r", 48, 90},
      {"invarrow1", 32, 88},
      {"invarrow2", 32, 88},
      {"invarrow3", 32, 88},
      {"invarrow4", 32, 88},
      {"headsr", 160, 80},
      {"headsl", 16, 80},
      {"commandbarr", 160, 80},
      {"commandbarl", 16, 80},
      {"commandempr", 160, 80},
      {"commanddnr", 160, 80},
      {"humanbackr", 160, 242},
      {"humanbackl", 16, 242},
      {"textbackr", 160, 242},
      {"textbackl", 16, 242},
      {"extra1024r", 160, 46},
      {"extra1024l", 16, 46},
      {"backpackop", 8, 8},
      {"backpackcl", 8, 8},
      {"bookopened", 8, 8},
      {"bookclosed", 8, 8},
      {"humanmode", 8, 8},
      {"textmode", 8, 8},
      {"diskette", 8, 8},
      {"ar1", 8, 8},
      {"ar2", 8, 8},
      {"docs/sheet", 640, 480},
      {"docs/arrows/00_l", 56, 40},
      {"docs/arrows/01_l", 56, 40},
      {"docs/arrows/11_l", 56, 40},
      {"docs/arrows/00_r", 60, 40},
      {"docs/arrows/01_r", 60, 40},
      {"docs/arrows/11_r", 60, 40},
      {"docs/ok/ok_off", 44, 32},
      {"docs/ok/ok_on", 44, 32},
      {"docs/ok/ok_l_off", 44, 32},
      {"docs/ok/ok_l_on", 44, 32},
      {"docs/4", 3, 2},
  };
  for (const auto& [name, w, h] : pictures) {
    put("interface/" + name + ".bmp", testkit::bmp24(w, h, {7, 8, 9}));
  }
  return g;
}

std::string writeInstall(const testkit::TempDir& dir, bool second) {
  testkit::InstallBuilder install;
  install.secondGame(second);
  testkit::withArchive(install, "graphics.res", graphics());
  testkit::withArchive(install, "main.res",
                       {{"id", testkit::bytesOf("vellmark-1")},
                        {"text/heropicture.txt", testkit::bytesOf("unarmed\r\nmage\r\n")},
                        {"text/docs/7.txt", testkit::bytesOf("Dear reader")},
                        {"text/docs/8.txt", testkit::bytesOf("")}});
  return install.writeTo(dir);
}

class ArtInstall : public ::testing::TestWithParam<const char*> {};

TEST_P(ArtInstall, LoadsEveryArtSet) {
  const std::string game = GetParam();
  testkit::TempDir dir;
  auto archives = installinfo::OpenArchives(writeInstall(dir, game == "kes2"));
  ASSERT_TRUE(archives.has_value()) << archives.error().message();
  const installinfo::Archives* a = archives->get();
  ASSERT_EQ(a->Game(), game);
  const screens::InstallArt art = screens::InstallArtOf(*a);
  const vfs::EntrySource* src = art.Files.get();
  ASSERT_NE(src, nullptr);

  // Units with their owner palettes, tiers and corpse; hero bodies on top.
  auto units = terrain::LoadUnits(src);
  ASSERT_TRUE(units.has_value()) << units.error().message();
  ASSERT_TRUE(units->HasOwnerPalettes);
  EXPECT_EQ(units->OwnerPalettes[4][1], (image::RGBA8{40, 41, 42, 255}));
  const terrain::UnitClass& wolf = units->Classes.at(3);
  EXPECT_EQ(wolf.Frames.size(), 3u);
  EXPECT_EQ(wolf.Boundary.size(), 3u);
  ASSERT_EQ(wolf.Tiers.size(), 2u);
  EXPECT_EQ(wolf.Tiers[0], wolf.Frames);  // palette.pal is the sheet's own palette
  EXPECT_EQ(wolf.Tiers[1][0]->Palette[1], (image::RGBA8{1, 2, 3, 255}));
  EXPECT_NE(wolf.Corpse, nullptr);

  auto [bodies, found] = ReadBodyList(src);
  ASSERT_TRUE(found);
  ASSERT_EQ(bodies.Len(), 2);
  terrain::LoadHeroBody(src, &*units, "heroes", bodies.Entry(1));
  ASSERT_TRUE(units->Bodies.contains("heroes/mage"));
  EXPECT_EQ(units->Bodies.at("heroes/mage").Frames[0]->Width, 3);
  EXPECT_NE(units->Bodies.at("heroes/mage").Corpse, nullptr);

  // Statics and structures with boundary shadows.
  auto statics = terrain::LoadStatics(src);
  ASSERT_TRUE(statics.has_value()) << statics.error().message();
  ASSERT_TRUE(statics->Classes[1].has_value());
  EXPECT_EQ(statics->Classes[1]->Frame, statics->Classes[1]->Frames[1]);
  EXPECT_NE(statics->Classes[1]->Frames[0]->Boundary, nullptr);
  auto structures = terrain::LoadStructures(src);
  ASSERT_TRUE(structures.has_value()) << structures.error().message();
  ASSERT_EQ(structures->Classes[1]->Frames.size(), 2u);
  EXPECT_NE(structures->Classes[1]->Frames[1]->Boundary, nullptr);

  // The main font with the install's language selector draws a known string.
  auto font = text::loadDisplayFont(src, "font1", text::kAtlas16);
  ASSERT_TRUE(font.has_value()) << font.error().message();
  EXPECT_EQ((*font)->Selector, 1);
  EXPECT_EQ((*font)->Measure("I I"), (std::pair<std::int64_t, int>{3 + 3 + 1 + 3, 2}));
  image::RGBA canvas = image::RGBA::make(8, 2);
  (*font)->Draw(canvas, "I I", 0, 0, image::RGBA8{255, 255, 255, 255});
  EXPECT_EQ(canvas.at(0, 0), (image::RGBA8{255, 255, 255, 255}));
  EXPECT_EQ(canvas.at(0, 1), (image::RGBA8{85, 85, 85, 255}));
  EXPECT_EQ(canvas.at(7, 0), (image::RGBA8{255, 255, 255, 255}));
  EXPECT_EQ(canvas.at(1, 0), (image::RGBA8{}));

  // Cursors with the game's hot spots and two animation frames.
  const std::vector<std::string> games = {a->Game()};
  const screens::CursorArt cursors = screens::loadCursorArt(src, games);
  ASSERT_NE(cursors.Registry, nullptr) << cursors.RegistryErr->message();
  const screens::CursorSlot* move = cursors.Registry->Find("move");
  EXPECT_EQ(move->Hotspot, game == "kes2" ? (screens::HotSpot{2, 3}) : (screens::HotSpot{15, 15}));
  EXPECT_EQ(move->FrameCount, 2);
  EXPECT_EQ(move->Frames[1].at(0, 0), (image::RGBA8{80, 90, 100, 255}));
  ASSERT_NE(cursors.AttackPointer, nullptr);

  // HUD, panes and documents through the game's screen descriptions.
  const screens::Screens* screens = art.Descriptions;
  ASSERT_NE(screens, nullptr);
  EXPECT_EQ(screens->Name, game);
  auto hud = screens::LoadBottomHUDArt(src, screens);
  ASSERT_TRUE(hud.has_value()) << hud.error().message();
  EXPECT_EQ(hud->PackArrow[3]->width, 32);
  auto panel = screens::LoadCommandPanelArt(src, screens);
  ASSERT_TRUE(panel.has_value()) << panel.error().message();

  screens::CharacterPaneSlots panes;
  const screens::TownCharacterPaneArt figure = screens::characterPanes(panes, &art);
  ASSERT_NE(figure.Figure.Body, nullptr);
  EXPECT_EQ(figure.Stats.Seam->width, 16);
  const auto corners = screens::characterPaneCorners(panes, &art);
  ASSERT_NE(corners, nullptr);
  EXPECT_EQ(screens::characterPaneCorners(panes, &art), corners);
  EXPECT_EQ(screens::characterPaneFiller(panes, &art).Body->height, 46);

  screens::DocumentSlots docs;
  const auto sheet = screens::documentArt(docs, &art);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->Left[2]->width, 56);
  EXPECT_EQ(sheet->OK[3]->height, 32);
  const std::vector<screens::Document> town = {{7, 1}, {4, 0}, {5, 0}, {8, 1}, {4, 2}};
  const std::vector<screens::DocumentPage> pages = screens::documentPages(&art, town);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].Text, "Dear reader");
  EXPECT_EQ(pages[0].Picture, nullptr);
  ASSERT_NE(pages[1].Picture, nullptr);
  EXPECT_EQ(pages[1].Picture->width, 3);
  const text::FontPtr doc_font = screens::documentFont(docs, &art, nullptr);
  ASSERT_NE(doc_font, nullptr);
  EXPECT_TRUE(doc_font->Glyphs[0].CoverageLevels);
  EXPECT_EQ(doc_font->Selector, 1);
}

INSTANTIATE_TEST_SUITE_P(BothGames, ArtInstall, ::testing::Values("kes1", "kes2"));

}  // namespace
}  // namespace vellmark::game
