#include "ui/screens/characterpane.h"

#include <gtest/gtest.h>

#include "installinfo/archives.h"
#include "testkit/art_builder.h"
#include "testkit/mem_source.h"
#include "testkit/res_builder.h"

namespace vellmark::screens {
namespace {

using testkit::MemSource;

void putPanes(MemSource& src) {
  const std::vector<std::tuple<std::string, int, int>> pictures = {
      {"humanbackr", 160, 242}, {"humanbackl", 16, 242}, {"textbackr", 160, 242},
      {"textbackl", 16, 242},   {"extra1024r", 160, 46}, {"extra1024l", 16, 46},
      {"backpackop", 2, 2},     {"backpackcl", 3, 2},    {"bookopened", 4, 2},
      {"bookclosed", 5, 2},     {"humanmode", 6, 2},     {"textmode", 7, 2},
      {"diskette", 8, 2},       {"ar1", 9, 2},           {"ar2", 10, 2},
  };
  for (const auto& [name, w, h] : pictures) {
    src.put("graphics/interface/" + name + ".bmp", testkit::bmp24(w, h, {1, 2, 3}));
  }
}

TEST(CharacterPanes, LoadersFillEveryField) {
  MemSource src;
  putPanes(src);
  const Screens* screens = screensNamed("kes2");
  auto panes = LoadTownCharacterPaneArt(&src, screens);
  ASSERT_TRUE(panes.has_value()) << panes.error().message();
  EXPECT_EQ(panes->Figure.Body->width, 160);
  EXPECT_EQ(panes->Figure.Seam->width, 16);
  EXPECT_EQ(panes->Stats.Body->height, 242);
  EXPECT_NE(panes->Stats.Seam, nullptr);
  auto corners = LoadCharacterPaneCornerArt(&src, screens);
  ASSERT_TRUE(corners.has_value()) << corners.error().message();
  const std::vector<std::pair<screenart::PicturePtr, int>> widths = {
      {corners->BackpackOpen, 2}, {corners->BackpackClosed, 3},
      {corners->BookOpened, 4},   {corners->BookClosed, 5},
      {corners->HumanMode, 6},    {corners->TextMode, 7},
      {corners->Diskette, 8},     {corners->Ar1, 9},
      {corners->Ar2, 10}};
  for (const auto& [p, w] : widths) {
    ASSERT_NE(p, nullptr) << w;
    EXPECT_EQ(p->width, w);
  }
  auto filler = LoadCharacterPaneFillerArt(&src, screens);
  ASSERT_TRUE(filler.has_value()) << filler.error().message();
  EXPECT_EQ(filler->Body->width, 160);
  EXPECT_EQ(filler->Seam->width, 16);
}

TEST(CharacterPanes, GettersLoadOnceAndForgetFailures) {
  // Without archives the slot is tried and stays empty.
  CharacterPaneSlots none;
  EXPECT_EQ(characterPanes(none, nullptr).Figure.Body, nullptr);
  EXPECT_TRUE(none.characterPaneCache.Tried());

  // With the filler's seam missing the filler getter gives nothing and never reads again.
  int reads = 0;
  MemSource src;
  putPanes(src);
  src.files.erase("graphics/interface/extra1024l.bmp");
  vfs::FS fs;
  for (const auto& [name, bytes] : src.files) {
    fs.Overlay(name, [&reads, bytes]() -> Result<vfs::Bytes> {
      ++reads;
      return bytes;
    });
  }
  const InstallArt art =
      NewInstallArt(std::make_shared<vfs::FS>(fs), screensNamed("kes1"), installtext::TextCode{});

  CharacterPaneSlots slots;
  EXPECT_EQ(characterPaneFiller(slots, &art).Body, nullptr);
  const int after_first = reads;
  EXPECT_EQ(characterPaneFiller(slots, &art).Body, nullptr);
  EXPECT_EQ(reads, after_first);

  const auto corners = characterPaneCorners(slots, &art);
  ASSERT_NE(corners, nullptr);
  const int after_corners = reads;
  EXPECT_EQ(characterPaneCorners(slots, &art), corners);
  EXPECT_EQ(reads, after_corners);
  EXPECT_NE(characterPanes(slots, &art).Stats.Body, nullptr);
}

}  // namespace
}  // namespace vellmark::screens
