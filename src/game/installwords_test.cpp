#include "game/installwords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/install.h"
#include "testkit/install_builder.h"
#include "testkit/res_builder.h"
#include "testkit/tempdir.h"

namespace vellmark::game {
namespace {

using testkit::InstallBuilder;

// A table file: every line ends in CR LF.
std::string table(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// n lines "<prefix><k>", with chosen lines replaced.
std::vector<std::string> numbered(const std::string& prefix, int n,
                                  std::vector<std::pair<int, std::string>> set = {}) {
  std::vector<std::string> out;
  for (int k = 0; k < n; ++k) out.push_back(prefix + std::to_string(k));
  for (auto& [k, v] : set) out[static_cast<std::size_t>(k)] = v;
  return out;
}

struct Install {
  testkit::TempDir dir;
  InstallBuilder b;
  std::string root;
  std::shared_ptr<const installinfo::Archives> archives;

  Install& text(const std::string& name, const std::vector<std::string>& lines) {
    b.mainFile("text/" + name, table(lines));
    return *this;
  }
  InstallWords load() {
    root = b.writeTo(dir);
    auto a = installinfo::OpenArchives(root);
    EXPECT_TRUE(a) << a.error().message();
    archives = *a;
    vfs::FS src = archives->Containers;
    return LoadInstallWords(&src, installtext::TextCode{});
  }
};

TEST(InstallWords, FullInstall) {
  Install in;
  in.text("main.txt", numbered("m", 274, {{77, ""}, {232, "Leave"}, {258, "Take on"}}))
      .text("dialogs.txt", numbered("d", 160))
      .text("stats.txt", numbered("s", 50))
      .text("unitname.txt", {"Orc", "", "Troll"})
      .text("npcnames.txt", {"Ann", "Bob"})
      .text("building.txt", numbered("b", 66))
      .text("sites.txt", numbered("t", 19))
      .b.mainFile("text/help.txt", "Help\r\nbody");
  InstallWords iw = in.load();
  ASSERT_TRUE(iw.main);
  EXPECT_EQ(iw.Selector, 0);
  EXPECT_EQ(iw.help, "Help\r\nbody");
  iw.Language = "english";
  ui::Words w = iw.Words();
  const ui::Words def = ui::AuthoredWords();

  EXPECT_EQ(w.Hover[0], "m0");
  EXPECT_EQ(w.Hover[273], "m273");
  EXPECT_EQ(w.NoticeButton, def.NoticeButton) << "an empty line keeps the default";
  EXPECT_EQ(w.Hover[77], def.Hover[77]);
  EXPECT_EQ(w.ItemMagic, "m189") << "the main table overrides the book word";
  EXPECT_EQ(w.TavernExit, "Leave");
  EXPECT_EQ(w.TavernHire, "Take on");
  EXPECT_EQ(w.SchoolExit, "Leave");
  EXPECT_EQ(w.Command[7], "m7");
  EXPECT_EQ(w.SettingNotice[94], "m94");
  EXPECT_EQ(w.SettingNotice[117], def.SettingNotice[117]);
  EXPECT_EQ(w.SettingNotice[220], "m220");
  EXPECT_EQ(w.PanelCaptions[29], def.PanelCaptions[29]);
  EXPECT_EQ(w.PanelCaptions[30], "m30");
  EXPECT_EQ(w.PanelCaptions[191], "m191");
  EXPECT_EQ(w.SelectionStatus[3], "m50");
  EXPECT_EQ(w.SkillRaised[9], "m139");
  EXPECT_EQ(w.MenuSave, "d34");
  EXPECT_EQ(w.MenuAbort, "d77");
  EXPECT_EQ(w.OutcomeContinue, "d154");
  EXPECT_EQ(w.MapListColumns[1], "d136");
  EXPECT_EQ(w.BuildingNames[0], def.BuildingNames[0]);
  EXPECT_EQ(w.BuildingNames[1], "b0");
  EXPECT_EQ(w.BuildingNames[66], "b65");
  EXPECT_EQ(w.UnitNames, (std::vector<std::string>{"Orc", "", "Troll"}));
  EXPECT_EQ(w.NPCNames, (std::vector<std::string>{"Ann", "Bob"}));
  EXPECT_EQ(w.ItemStats[49], "s49");
  EXPECT_EQ(w.WorldHomeTitle, "t0");
  EXPECT_EQ(w.SiteHints[18], "t18");
  EXPECT_EQ(w.HelpText, "Help\r\nbody");
  // An English book takes no item words from the stats table.
  EXPECT_EQ(w.ItemDamage, def.ItemDamage);
  EXPECT_EQ(w.ItemRange, def.ItemRange);
  EXPECT_EQ(w.ItemCasts, "m92");
  EXPECT_TRUE(w.Engine.empty());
  // Without patch.res the new-mission notice keeps its default.
  EXPECT_FALSE(loadPatchWords(*in.archives, installtext::TextCode{}));
  EXPECT_EQ(w.NewMission, def.NewMission);

  EXPECT_EQ(mainWord(w, 232, true), "Leave");
  EXPECT_EQ(mainWord(w, 232, false), w.Hover[232]);
  EXPECT_EQ(mainWord(w, 5, true), "m5");
  EXPECT_EQ(mainWord(w, 300, false), std::nullopt);
  EXPECT_EQ(mainWord(w, -1, true), std::nullopt);
}

TEST(InstallWords, WithoutMainTable) {
  Install in;
  in.text("stats.txt", numbered("s", 50))
      .text("dialogs.txt", numbered("d", 50))
      .text("sites.txt", {"Home"});
  InstallWords iw = in.load();
  EXPECT_FALSE(iw.main);
  EXPECT_FALSE(iw.unitNames);
  ui::Words w = iw.Words();
  const ui::Words def = ui::AuthoredWords();
  EXPECT_EQ(w.Hover, def.Hover);
  EXPECT_EQ(w.PanelCaptions, def.PanelCaptions);
  EXPECT_EQ(w.SettingNotice, def.SettingNotice);
  EXPECT_EQ(w.TavernSleep, "Sleep") << "book words come anyway";
  EXPECT_EQ(w.ZoomNotice, "Zoom: %d%%");
  EXPECT_EQ(w.ItemStats[3], "s3");
  EXPECT_EQ(w.MenuLoad, "d35");
  EXPECT_EQ(w.WorldHomeTitle, "Home");
  EXPECT_EQ(w.HelpText, "");
  EXPECT_EQ(w.UnitNames, def.UnitNames);
}

TEST(InstallWords, ShortMainTable) {
  Install in;
  in.text("main.txt", numbered("m", 200));
  ui::Words w = in.load().Words();
  const ui::Words def = ui::AuthoredWords();
  EXPECT_EQ(w.Hover[199], "m199");
  EXPECT_EQ(w.Hover[200], def.Hover[200]);
  EXPECT_EQ(w.WorldHomeDetail, def.WorldHomeDetail);
  EXPECT_EQ(w.WorldPayment, def.WorldPayment);
}

TEST(InstallWords, RussianBookAndStats) {
  InstallWords iw;
  iw.Language = "russian";
  iw.Selector = 1;
  iw.stats = installtext::TextTable{numbered("s", 50)};
  ui::Words w = iw.Words();
  EXPECT_EQ(w.Engine.Lang(), "ru");
  EXPECT_EQ(w.ItemDamage, "s43");
  EXPECT_EQ(w.ItemRange, "s38");
  EXPECT_EQ(w.ItemCasts, "s42");
  // Book words in the font's bytes: the Cyrillic letters at their DOS positions.
  EXPECT_EQ(w.TavernSleep, "\x91\xAF\xA0\xE2\xEC");
  EXPECT_EQ(w.ZoomNotice, "\x8C\xA0\xE1\xE8\xE2\xA0\xA1: %d%%");
}

TEST(InstallWords, SpellNames) {
  InstallWords iw;
  iw.spellNames = installtext::TextTable{numbered("spell", 40, {{2, ""}})};
  iw.spellBookNames = installtext::TextTable{{"Fireball#12", "", "Heal"}};
  iw.Spells = SpellNaming{28, {4, 7, 0}, 6};
  ui::Words w = iw.Words();
  const ui::Words def = ui::AuthoredWords();
  EXPECT_EQ(w.ItemSpellNames[0], def.ItemSpellNames[0]);
  EXPECT_EQ(w.ItemSpellNames[1], "spell0");
  EXPECT_EQ(w.ItemSpellNames[3], def.ItemSpellNames[3]) << "an empty line keeps the default";
  EXPECT_EQ(w.ItemSpellNames[28], "spell27");
  EXPECT_EQ(w.ItemSpellNames[29], def.ItemSpellNames[29]) << "only the named rows";
  EXPECT_EQ(w.ItemSpellNames[6], "Drain Life") << "the alias row takes the book word";
  EXPECT_EQ(w.SpellBookNames[4], "Fireball");
  EXPECT_EQ(w.SpellBookNames[7], def.SpellBookNames[7]);
  EXPECT_EQ(w.SpellBookNames[0], "Heal");

  // One line more than the book rows changes no spell-book name.
  iw.spellBookNames = installtext::TextTable{{"Fireball", "Ice", "Heal", "Extra"}};
  EXPECT_EQ(iw.Words().SpellBookNames, def.SpellBookNames);
  EXPECT_EQ(spellBookRowName("Name#3#4"), "Name");
  EXPECT_EQ(spellBookRowName("Plain"), "Plain");
}

TEST(InstallWords, PatchTable) {
  Install in;
  std::string patch = table(numbered("p", 98, {{97, "A new task!"}}));
  in.b.file("patch.res", testkit::resArchive({{"patch.txt", testkit::bytesOf(patch)}}));
  InstallWords iw = in.load();
  iw.patch = loadPatchWords(*in.archives, installtext::TextCode{});
  ASSERT_TRUE(iw.patch);
  EXPECT_EQ(iw.Words().NewMission, "A new task!");
}

TEST(InstallWords, AbsentGivesTheAuthoredDefaults) {
  ui::Words w = WordsOf(nullptr);
  const ui::Words def = ui::AuthoredWords();
  EXPECT_EQ(w.Hover, def.Hover);
  EXPECT_EQ(w.NoticeButton, "OK");
  EXPECT_EQ(w.TavernSleep, "Sleep");
  EXPECT_EQ(w.ItemStats[1], "Value");
  EXPECT_EQ(w.PanelCaptions[191], "ARMOR PIERCING");
}

}  // namespace
}  // namespace vellmark::game
