#include "ui/screens/bottomhud.h"

#include <gtest/gtest.h>

#include "testkit/art_builder.h"
#include "testkit/mem_source.h"
#include "testkit/res_builder.h"
#include "ui/screens/commandpanelart.h"

namespace vellmark::screens {
namespace {

using testkit::MemSource;

struct Picture {
  std::string file;
  int width = 0, height = 0;
};

// The HUD's install pictures, each filled with its own red level (10 + its position) and a
// black top-left pixel.
const std::vector<Picture> kHUD = {
    {"spellbook", 480, 85},   {"spellback", 36, 36},    {"spb800l", 80, 85},
    {"spb800r", 96, 85},      {"spb1024l", 192, 85},    {"spb1024r", 208, 85},
    {"invframe", 480, 90},    {"backinv", 80, 80},      {"inv1024l", 32, 90},
    {"inv1024r", 48, 90},     {"invarrow1", 32, 88},    {"invarrow2", 32, 88},
    {"invarrow3", 32, 88},    {"invarrow4", 32, 88},    {"headsr", 160, 80},
    {"headsl", 16, 80},       {"commandbarr", 160, 80}, {"commandbarl", 16, 80},
    {"commandempr", 160, 80}, {"commanddnr", 160, 80},
};

std::uint8_t redOf(const std::string& file) {
  for (std::size_t i = 0; i < kHUD.size(); ++i) {
    if (kHUD[i].file == file) return static_cast<std::uint8_t>(10 + i);
  }
  return 0;
}

MemSource hudInstall() {
  MemSource src;
  for (const Picture& p : kHUD) {
    src.put("graphics/interface/" + p.file + ".bmp",
            testkit::bmp24(p.width, p.height, {redOf(p.file), 1, 2}, testkit::Rgb{0, 0, 0}));
  }
  return src;
}

// The picture came from that file, and its black corner is see-through or not.
void expectFrom(const screenart::PicturePtr& p, const std::string& file, bool black_clear) {
  ASSERT_NE(p, nullptr) << file;
  EXPECT_EQ(p->at(1, 1), (image::RGBA8{redOf(file), 1, 2, 255})) << file;
  EXPECT_EQ(p->at(0, 0).a, black_clear ? 0 : 255) << file;
}

TEST(HUDArt, BottomBarsOfBothGames) {
  MemSource src = hudInstall();
  for (const char* game : {"kes1", "kes2"}) {
    const Screens* screens = screensNamed(game);
    ASSERT_NE(screens, nullptr) << game;
    auto art = LoadBottomHUDArt(&src, screens);
    ASSERT_TRUE(art.has_value()) << art.error().message();
    expectFrom(art->Book, "spellbook", true);
    expectFrom(art->UnknownSpell, "spellback", true);
    expectFrom(art->BookLeft[0], "spb800l", true);
    expectFrom(art->BookLeft[1], "spb1024l", true);
    expectFrom(art->BookRight[0], "spb800r", true);
    expectFrom(art->BookRight[1], "spb1024r", true);
    expectFrom(art->Pack, "invframe", true);
    expectFrom(art->PackItem, "backinv", true);
    expectFrom(art->PackLeft, "inv1024l", true);
    expectFrom(art->PackRight, "inv1024r", true);
    for (int i = 0; i < 4; ++i) {
      expectFrom(art->PackArrow[static_cast<std::size_t>(i)], "invarrow" + std::to_string(i + 1),
                 true);
    }

    auto panel = LoadCommandPanelArt(&src, screens);
    ASSERT_TRUE(panel.has_value()) << panel.error().message();
    expectFrom(panel->Heads, "headsr", false);
    expectFrom(panel->HeadsSeam, "headsl", true);
    expectFrom(panel->Active, "commandbarr", false);
    expectFrom(panel->ActiveSeam, "commandbarl", true);
    expectFrom(panel->Disabled, "commandempr", false);
    expectFrom(panel->Selected, "commanddnr", false);
  }
}

TEST(HUDArt, Failures) {
  const Screens* screens = screensNamed("kes1");
  EXPECT_EQ(LoadBottomHUDArt(nullptr, screens).error().message(),
            "bottom HUD: no graphics archive");
  EXPECT_EQ(LoadCommandPanelArt(nullptr, screens).error().message(),
            "command panel: no graphics archive");

  MemSource src = hudInstall();
  EXPECT_EQ(LoadBottomHUDArt(&src, nullptr).error().message(),
            "screen bottom-hud: no art manifest");

  // A missing required picture fails the whole record.
  src.files.erase("graphics/interface/invarrow3.bmp");
  src.files.erase("graphics/interface/commanddnr.bmp");
  auto art = LoadBottomHUDArt(&src, screens);
  ASSERT_FALSE(art.has_value());
  EXPECT_NE(art.error().message().find("graphics/interface/invarrow3.bmp"), std::string::npos)
      << art.error().message();
  auto panel = LoadCommandPanelArt(&src, screens);
  ASSERT_FALSE(panel.has_value());
  EXPECT_NE(panel.error().message().find("graphics/interface/commanddnr.bmp"), std::string::npos)
      << panel.error().message();
}

}  // namespace
}  // namespace vellmark::screens
