// A synthetic install of each game, in each language, opened and read from end to end: the
// archives, the texts in the game's code page, the file profile, the class sets, the item
// names, the campaign's missions, the built-in descriptions and a mission's definition tables.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "campaignset/numbers.h"
#include "codepage/codepage.h"
#include "data/classes.h"
#include "formats/reg/reg.h"
#include "game/gamefiles.h"
#include "game/install.h"
#include "game/definitions.h"
#include "installinfo/archives.h"
#include "installtext/itemnames.h"
#include "render/terrain/loadunits.h"
#include "testkit/game_install.h"
#include "testkit/tempdir.h"
#include "ui/screens/generator.h"
#include "ui/screens/screens.h"

namespace vellmark::game {
namespace {

using ::testing::ElementsAre;

reg::Reg parseReg(const vfs::FS& fs, std::string_view name) {
  auto bytes = fs.ReadFile(name);
  EXPECT_TRUE(bytes) << name;
  auto r = reg::Parse(bytes ? *bytes : std::vector<std::uint8_t>{});
  EXPECT_TRUE(r) << name;
  return r ? *r : reg::Reg{};
}

TEST(InstallChain, EachGameInEachLanguage) {
  for (const std::string game : {"kes1", "kes2"}) {
    for (const bool russian : {false, true}) {
      SCOPED_TRACE(game + (russian ? " russian" : " english"));
      testkit::TempDir dir;
      testkit::GameInstall install(game);
      install.language(russian ? '1' : '0');
      install.archive("patch.res", {{"text/patch.txt", testkit::GameInstall::Bytes{'p'}}});
      auto opened = installinfo::OpenArchives(install.writeTo(dir));
      ASSERT_TRUE(opened) << opened.error().message();
      const installinfo::Archives& arc = **opened;
      const vfs::FS& src = arc.Containers;
      EXPECT_EQ(arc.Game(), game);
      EXPECT_EQ(arc.Base.Profile.Language, russian ? "russian" : "english");
      ASSERT_TRUE(installinfo::openInstallContainers(arc, "patch.res"));

      // Texts: the font's bytes are CP866 in Russian, whatever page the files are in.
      const installtext::TextCode code = installtext::textCodeOf(&arc);
      const auto table = installtext::LoadTextTable(&src, "main/text/npcnames.txt", code);
      ASSERT_TRUE(table);
      const std::string male_fighter =
          testkit::GameInstall::NamesTable(game == "kes2", russian)[game == "kes2" ? 23 : 20];
      EXPECT_EQ(table->At(game == "kes2" ? 23 : 20),
                russian ? *codepage::encode(codepage::Page::CP866, male_fighter) : male_fighter);

      // The file profile and its per-game names.
      const GameFiles& files = filesOf(arc.Game());
      auto names = installtext::readItemNamesAt(&src, files.itemNameKeys, code);
      ASSERT_TRUE(names);
      EXPECT_EQ(names->size(), 3u);
      if (game == "kes1") {
        auto brief = files.briefing(&src, arc.Base.Profile.Edition(), 10);
        ASSERT_TRUE(brief);
        EXPECT_EQ(*brief, (russian ? "\u0417\u0430\u0434\u0430\u043d\u0438\u0435" : "Briefing") +
                              std::string(" 10"));
      }
      // The second game's mission text holds "#event10" before "#event1".
      auto event = files.eventText(&src, arc.Base.Profile.Edition(), 10, 1);
      ASSERT_TRUE(event);
      EXPECT_EQ(std::string(event->begin(), event->end()), "One\r\n");

      // The class sets.
      auto units = terrain::loadUnitClasses(&src);
      ASSERT_TRUE(units) << units.error().message();
      ASSERT_TRUE(units->ByID(6));
      EXPECT_EQ(units->ByID(6)->Dying, 6);  // inherited from its parent
      EXPECT_EQ(units->ByID(6)->Base(), "units/Monsters/Wolf/wolf");
      auto objects =
          data::LoadObjectClasses(parseReg(arc.Containers, "graphics/objects/objects.reg"));
      ASSERT_TRUE(objects);
      EXPECT_EQ(objects->Len(), 1u);
      auto structures = data::LoadStructureClasses(
          parseReg(arc.Containers, "graphics/structures/structures.reg"));
      ASSERT_TRUE(structures) << structures.error().message();
      EXPECT_EQ(structures->ByID(1)->Base(), "structures/Houses/inn");

      // The campaign's missions.
      const reg::Reg campaign = parseReg(arc.Containers, campaignset::RegistryAddress());
      const campaignset::Numbers numbers = campaignset::Read(&campaign);
      EXPECT_THAT(numbers.Main, ElementsAre(10, 20));
      EXPECT_THAT(numbers.Side, ElementsAre(11));
      EXPECT_THAT(numbers.Offered, ElementsAre(11, 12, 21));
      EXPECT_TRUE(numbers.Check(arc.Containers, 20, "scenario/20.zmp"));
      EXPECT_EQ(numbers.Check(arc.Containers, 12, "scenario/12.zmp").error().message(),
                "the install holds no map for mission 12 (scenario/12.zmp)");

      // The built-in descriptions of the edition.
      const base::Edition& edition = arc.Base.Profile.Edition();
      ASSERT_TRUE(screens::generatorNamed(edition.Generator));
      EXPECT_EQ(screens::generatorNamed(edition.Generator)->Generator, game);
      auto menu =
          screens::loadScreen(&arc.Containers, screens::screensNamed(edition.Screens), "main-menu");
      ASSERT_TRUE(menu) << menu.error().message();

      // A mission's definition tables.
      auto defs = LoadDefinitionsOf(&src, arc.Base.Profile);
      ASSERT_TRUE(defs) << defs.error().message();
      EXPECT_EQ(defs->Table->Edition->Game, game);
      EXPECT_EQ(defs->Table->HeroNames[1], table->At(game == "kes2" ? 25 : 22).value_or("missing"));
      EXPECT_EQ(*defs->Table->Names, *names);
    }
  }
}

}  // namespace
}  // namespace vellmark::game
