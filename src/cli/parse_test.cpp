#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"
#include "launch/launch.h"

namespace vellmark::cli {
namespace {

using Texts = std::vector<std::string>;

Options parsed(const Texts& args) {
  Options o;
  auto st = parse(args, o);
  EXPECT_TRUE(st) << (args.empty() ? "" : args[0]) << ": " << (st ? "" : st.error().message());
  return o;
}

std::string refused(const Texts& args) {
  Options o;
  auto st = parse(args, o);
  return st ? "<accepted>" : st.error().message();
}

TEST(Parse, Defaults) {
  Options o = parsed({});
  EXPECT_TRUE(o.sound);
  EXPECT_EQ(o.volume, 100);
  EXPECT_TRUE(o.movies);
  EXPECT_EQ(o.shopStockMultiplier, 1);
  EXPECT_EQ(o.mission, 0);
  EXPECT_FALSE(o.missionSet || o.soundSet || o.volumeSet || o.heroSet || o.seedSet);
  EXPECT_EQ(o.skill, 0);
  EXPECT_TRUE(o.mods.empty());
}

TEST(Parse, ReadsEveryKindOfFlag) {
  Options o = parsed({"--assets=/g",
                      "-base",
                      "kes2",
                      "-mods",
                      " a ,, b",
                      "-mods-dir",
                      "/m",
                      "-mod-setting",
                      "a.level=3",
                      "-mod-setting=b.x=",
                      "-mods-accept-unmarked",
                      "-mission",
                      "010",
                      "-hero",
                      "female-mage",
                      "-sound=false",
                      "-volume",
                      "0x20",
                      "-movies=F",
                      "-4x",
                      "-8x",
                      "-mitchell",
                      "-markers",
                      "-chicken",
                      "-smooth-regen",
                      "-window",
                      "-cursor-in-window",
                      "-saves",
                      "/s",
                      "-skill",
                      "PIKE",
                      "-shop-stock-multiplier",
                      "7",
                      "-seed",
                      "0x10",
                      "-original-random",
                      "-chargen",
                      "-nomusic"});
  EXPECT_EQ(o.assets, "/g");
  EXPECT_EQ(o.base, "kes2");
  EXPECT_EQ(o.mods, (Texts{"a", "", "b"}));
  EXPECT_EQ(o.modsDir, "/m");
  ASSERT_EQ(o.modSettings.size(), 2u);
  EXPECT_EQ(o.modSettings[0], (mod::SettingFlag{"a", "level", "3"}));
  EXPECT_EQ(o.modSettings[1], (mod::SettingFlag{"b", "x", ""}));
  EXPECT_TRUE(o.modsAcceptUnmarked);
  EXPECT_EQ(o.mission, 8);  // a leading 0 reads as octal
  EXPECT_TRUE(o.missionSet);
  EXPECT_TRUE(o.heroSet);
  EXPECT_EQ(o.hero, herokind::FemaleMage);
  EXPECT_FALSE(o.sound);
  EXPECT_TRUE(o.soundSet);
  EXPECT_EQ(o.volume, 32);
  EXPECT_TRUE(o.volumeSet);
  EXPECT_FALSE(o.movies);
  EXPECT_TRUE(o.fourX && o.eightX && o.mitchell && o.markers && o.chicken && o.smoothRegen);
  EXPECT_TRUE(o.window && o.cursorInWindow && o.originalRandom && o.noMusic);
  EXPECT_EQ(o.saves, "/s");
  EXPECT_EQ(o.skill, 4);
  EXPECT_EQ(o.shopStockMultiplier, 7);
  EXPECT_EQ(o.seed, 16u);
  EXPECT_TRUE(o.seedSet);
  EXPECT_EQ(parsed({"-dump-base", "/d", "-pack-replace=false"}).dumpBase, "/d");
}

TEST(Parse, EditorTakesTheRest) {
  Options o = parsed({"--editor", "-map", "x", "-version"});
  EXPECT_TRUE(o.editor);
  EXPECT_EQ(o.editorArgs, (Texts{"-map", "x", "-version"}));
  EXPECT_FALSE(o.version);

  Options alone = parsed({"-editor=true"});
  EXPECT_TRUE(alone.editor);
  EXPECT_TRUE(alone.editorArgs.empty());

  Options off = parsed({"-editor=false", "-window"});
  EXPECT_FALSE(off.editor);
  EXPECT_TRUE(off.window);

  Options map = parsed({"maps/Big.ZmP"});
  EXPECT_TRUE(map.editor);
  EXPECT_EQ(map.editorArgs, Texts{"maps/Big.ZmP"});

  // Beside a flag, a map file is a positional argument the game ignores.
  Options beside = parsed({"-window", "maps/big.zmp"});
  EXPECT_FALSE(beside.editor);
  EXPECT_FALSE(parsed({"maps.zmp/file"}).editor);
  EXPECT_FALSE(parsed({"a\\b.zmp.bak"}).editor);
  EXPECT_TRUE(parsed({"dir.x\\m.zmp"}).editor);
}

TEST(Parse, MissionAndBaseAccepted) {
  EXPECT_EQ(parsed({"-mission", "0"}).mission, 0);  // no bounds check on the command line
  EXPECT_EQ(parsed({"-mission", "-0b11"}).mission, -3);
  EXPECT_EQ(parsed({"-base", "kes2-ru"}).base, "kes2-ru");
  EXPECT_EQ(parsed({"-skill", "Bludgen"}).skill, 3);
  EXPECT_EQ(parsed({"-volume", "100"}).volume, 100);
  EXPECT_EQ(parsed({"-mods", "  "}).mods, Texts{});
  EXPECT_FALSE(parsed({"-editor=0", "-media-check"}).editor);
}

TEST(Parse, Refusals) {
  struct Case {
    Texts args;
    std::string want;
  } cases[] = {
      {{"-volume", "101"}, "-volume must be between 0 and 100"},
      {{"-volume", "-1"}, "-volume must be between 0 and 100"},
      {{"-shop-stock-multiplier", "0"},
       "invalid value \"0\" for flag -shop-stock-multiplier: -shop-stock-multiplier must be a "
       "whole number from 1 to 1000"},
      {{"-shop-stock-multiplier", "0x10"},
       "invalid value \"0x10\" for flag -shop-stock-multiplier: -shop-stock-multiplier must be a "
       "whole number from 1 to 1000"},
      {{"-mission", "08"},
       "invalid value \"08\" for flag -mission: parsing \"08\": invalid syntax"},
      {{"-mission", "3", "-picker"}, "-picker and -mission are mutually exclusive"},
      {{"-picker", "-mission", "3"}, "-picker and -mission are mutually exclusive"},
      {{"-hero", "male-mage"}, "-hero needs -mission"},
      {{"-hero", "Male-Mage", "-mission", "2"},
       "unknown -hero \"Male-Mage\"; one of: male-fighter, female-fighter, male-mage, "
       "female-mage"},
      {{"-skill", "spear"},
       "unknown -skill \"spear\"; train the party's hero in this skill instead of the shipped "
       "default (one of: blade, axe, bludgen, pike, shooting)"},
      {{"-base", "kes1"},
       "unknown -base \"kes1\"; one of: kes1-demo, kes1-en, kes1-ru, kes2-en, kes2-ru"},
      {{"-base", "KES2-RU"},
       "unknown -base \"KES2-RU\"; one of: kes1-demo, kes1-en, kes1-ru, kes2-en, kes2-ru"},
      {{"-mod-setting", "a.b=c"}, "-mod-setting and -mods-accept-unmarked need -mods"},
      {{"-mods-accept-unmarked", "-mods", " "},
       "-mod-setting and -mods-accept-unmarked need -mods"},
      {{"-mod-setting", "A.b=c", "-mods", "a"},
       "invalid value \"A.b=c\" for flag -mod-setting: -mod-setting \"A.b=c\": \"A\" is not a "
       "valid mod id"},
      {{"-window", "--editor"}, "--editor must come first: the map editor's arguments follow it"},
      {{"-h"}, "flag: help requested"},
      {{"-help"}, "flag: help requested"},
      {{"-video", "4x"}, "flag provided but not defined: -video"},
      {{"-check", "--headless", "s.json"}, "-check and -headless are mutually exclusive"},
      {{"-dump-base", "d", "-mods", "a"},
       "-dump-base excludes -check, -headless, -mods and the other check modes"},
      {{"-dump-base", "d", "-media-check"},
       "-dump-base excludes -check, -headless, -mods and the other check modes"},
      {{"-pack-out", "d"}, "-pack-out and -pack-replace need -pack-mod"},
      {{"-pack-replace"}, "-pack-out and -pack-replace need -pack-mod"},
      {{"-pack-mod", "m"}, "-pack-mod needs -pack-out, the folder the packed file is written into"},
      {{"-pack-mod", "m", "-pack-out", "d", "-sound-options-check", "p", "-saves", "s"},
       "-pack-mod excludes -check, -headless, -dump-base, -mods and the other check modes"},
      {{"-media-check", "-movies=false"},
       "media checks require movies and exclude -check/-headless"},
      {{"-cutscene-check", "d", "-check"},
       "media checks require movies and exclude -check/-headless"},
      {{"-media-check", "-cutscene-check", "d"}, "choose either -media-check or -cutscene-check"},
      {{"-sound-options-check", "p"},
       "-sound-options-check requires an explicit -saves directory and excludes other check "
       "modes"},
      {{"-owner-fidelity-check", "p", "-saves", "s", "-sound-options-check", "q"},
       "-owner-fidelity-check requires an explicit -saves directory and excludes other check "
       "modes"},
      {{"-seed", "-1"},
       "invalid value \"-1\" for flag -seed: -seed must be an unsigned integer: parsing \"-1\": "
       "invalid syntax"},
  };
  for (const Case& c : cases) EXPECT_EQ(refused(c.args), c.want) << c.args[0];
}

TEST(Parse, TableAndTargetsAgree) {
  // Every table flag has a target of its kind; a missing one would stop the program at start.
  Options o;
  std::string skill, mods;
  LaunchTargets t = launchFlags(o, skill, mods);
  for (const launch::Setting& row : launch::LaunchRows()) {
    if (row.Kind == launch::KindExtra) continue;
    if (row.Kind == launch::KindChoice) {
      for (std::size_t i = 1; i < row.Options.size(); ++i) {
        EXPECT_TRUE(t.contains(row.Options[i].Flag)) << row.Options[i].Flag;
      }
      continue;
    }
    EXPECT_TRUE(t.contains(row.Flag)) << row.Flag;
  }
  EXPECT_EQ(t.size(), 25u);
  flags::Set set("vellmark");
  registerLaunchFlags(set, o, skill, mods);
  EXPECT_EQ(set.Usage("base"),
            "refuse to run unless the asset root is detected as this base profile (one of: "
            "kes1-demo, kes1-en, kes1-ru, kes2-en, kes2-ru); -check names the detected profile "
            "either way");
  EXPECT_EQ(set.Usage("hero"),
            "with -mission, skip the character generation screen: the hero is the one it makes "
            "for this kind when nothing on it is changed (one of: male-fighter, female-fighter, "
            "male-mage, female-mage)");
  EXPECT_EQ(set.Usage("8x"), "select VIDEO8 mission movies");
}

TEST(Usage, ThreeLines) {
  const std::string& u = usageText();
  EXPECT_EQ(std::count(u.begin(), u.end(), '\n'), 2);
  EXPECT_NE(u.find("[-shop-stock-multiplier <1..1000>]"), std::string::npos);
  EXPECT_TRUE(u.ends_with("searched for an install"));
  EXPECT_NE(u.find("\n       vellmark --editor <map editor arguments>\n"), std::string::npos);
}

}  // namespace
}  // namespace vellmark::cli
