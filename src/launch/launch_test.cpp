#include "launch/launch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <thread>

#include "testkit/tempdir.h"

namespace vellmark::launch {
namespace {

using Texts = std::vector<std::string>;

Texts args(std::string_view key, std::string_view value) {
  const Setting* s = ByKey(key);
  EXPECT_NE(s, nullptr) << key;
  auto r = s->Args(value);
  EXPECT_TRUE(r) << key << " " << value << ": " << (r ? "" : r.error().message());
  return r ? *r : Texts{"<failed>"};
}

std::string refused(std::string_view key, std::string_view value) {
  auto r = ByKey(key)->Args(value);
  if (r) return "<accepted>";
  const Refusal* ref = r.error().as<Refusal>();
  EXPECT_NE(ref, nullptr);
  if (ref != nullptr) {
    EXPECT_EQ(ref->Setting.Key, key);
  }
  return r.error().message();
}

TEST(LaunchRows, TableShape) {
  const Rows& rows = LaunchRows();
  Texts keys;
  for (const Setting& s : rows) keys.push_back(s.Key);
  EXPECT_EQ(keys, (Texts{"assets",
                         "base",
                         "mods",
                         "mods-dir",
                         "mod-setting",
                         "mods-accept-unmarked",
                         "hero",
                         "sound",
                         "volume",
                         "movies",
                         "video",
                         "window-filter",
                         "markers",
                         "chicken",
                         "smooth-regen",
                         "window",
                         "cursor-in-window",
                         "saves",
                         "mission",
                         "picker",
                         "skill",
                         "shop-stock-multiplier",
                         "extra",
                         "check",
                         "version"}));
  ASSERT_EQ(GameRows().size(), 16u);
  EXPECT_EQ(GameRows().front().Key, "sound");
  EXPECT_EQ(GameRows().back().Key, "extra");
  EXPECT_EQ(ByKey("volume")->Usage,
            "sound and music master volume, 0-100 (overrides the saved preference)");
  EXPECT_EQ(ByKey("shop-stock-multiplier")->Usage,
            "roll every shop shelf a whole number of times from 1 to 1000");
  EXPECT_EQ(ByKey("volume")->GameInt(), 100);
  EXPECT_TRUE(ByKey("sound")->GameBool());
  EXPECT_TRUE(ByKey("movies")->GameBool());
  EXPECT_FALSE(ByKey("window")->GameBool());
  EXPECT_EQ(ByKey("mission")->GameInt(), 0);
  EXPECT_EQ(ByKey("shop-stock-multiplier")->GameInt(), 1);
  EXPECT_EQ(ByKey("video")->Flag, "");
  EXPECT_EQ(ByKey("nothing"), nullptr);
  EXPECT_EQ(EditorRow().Usage,
            "run the map editor; the arguments after this flag are the map editor's own");
  EXPECT_EQ(EditorListRow().Key, "list");
}

TEST(Setting, ArgsByKind) {
  struct Case {
    const char* key;
    const char* value;
    Texts want;
  } cases[] = {
      {"movies", "false", {"-movies=false"}},
      {"movies", "true", {}},
      {"movies", "yes", {}},
      {"movies", "on", {}},
      {"movies", "", {"-movies=false"}},
      {"markers", "1", {"-markers"}},
      {"sound", "default", {}},
      {"sound", "loud", {}},
      {"sound", "on", {"-sound=true"}},
      {"sound", "off", {"-sound=false"}},
      {"sound", "On", {}},
      {"video", "8x", {"-8x"}},
      {"video", "4x", {"-4x"}},
      {"video", "normal", {}},
      {"window-filter", "mitchell", {"-mitchell"}},
      {"shop-stock-multiplier", " 1 ", {}},
      {"shop-stock-multiplier", "7", {"-shop-stock-multiplier", "7"}},
      {"shop-stock-multiplier", "", {}},
      {"volume", "", {}},
      {"volume", "100", {"-volume", "100"}},
      {"volume", "+0", {"-volume", "0"}},
      {"mission", "25", {"-mission", "25"}},
      {"saves", "  /tmp/s  ", {"-saves", "/tmp/s"}},
      {"saves", "   ", {}},
      {"assets", " /a b ", {"-assets", " /a b "}},
      {"assets", "", {}},
      {"extra", "-a \"b c\" \"\"", {"-a", "b c", ""}},
      {"extra", "x\t\"y\"z  ", {"x", "yz"}},
      {"extra", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(args(c.key, c.value), c.want) << c.key << " " << c.value;
}

TEST(Setting, ArgsRefusals) {
  EXPECT_EQ(refused("shop-stock-multiplier", "0"), "shop-stock-multiplier \"0\" is refused");
  EXPECT_EQ(refused("shop-stock-multiplier", "1001"), "shop-stock-multiplier \"1001\" is refused");
  EXPECT_EQ(refused("mission", "0"), "mission \"0\" is refused");
  EXPECT_EQ(refused("volume", "0x10"), "volume \"0x10\" is refused");
  EXPECT_EQ(refused("extra", "a \"b"), "extra \"a \\\"b\" is refused");
}

TEST(Setting, WholeAndBounds) {
  const Setting& volume = *ByKey("volume");
  const Setting& mission = *ByKey("mission");
  EXPECT_EQ(volume.Whole("12x").error().message(), "-volume must be a whole number from 0 to 100");
  EXPECT_EQ(mission.Whole("12x").error().message(), "-mission must be a whole number from 1");
  for (const char* bad : {"", " 5", "5 ", "0x5", "1_0", "99999999999999999999", "-1", "101"}) {
    EXPECT_FALSE(volume.Whole(bad)) << bad;
  }
  EXPECT_EQ(volume.Whole("-0").value(), 0);
  EXPECT_EQ(volume.Whole("007").value(), 7);  // decimal only: a leading zero is not octal
  EXPECT_EQ(mission.Whole("123456").value(), 123456);
  EXPECT_TRUE(volume.Bounds(100));
  EXPECT_EQ(volume.Bounds(101).error().message(), "-volume must be between 0 and 100");
  EXPECT_EQ(volume.Bounds(-1).error().message(), "-volume must be between 0 and 100");
  EXPECT_TRUE(mission.InBounds(1'000'000));
  EXPECT_FALSE(mission.InBounds(0));
}

TEST(Setting, HelpLoadNextIndex) {
  EXPECT_EQ(ByKey("skill")->Help({"blade", "axe"}),
            "train the party's hero in this skill instead of the shipped default (one of: "
            "blade, axe)");
  EXPECT_EQ(ByKey("skill")->Help(), ByKey("skill")->Usage);

  const Setting& sound = *ByKey("sound");
  EXPECT_EQ(sound.Next("default"), "on");
  EXPECT_EQ(sound.Next("off"), "default");
  EXPECT_EQ(sound.Next("loud"), "default");
  EXPECT_EQ(sound.Index("On"), -1);
  EXPECT_EQ(sound.Index("off"), 2);

  EXPECT_EQ(sound.Load("OFF"), "off");
  EXPECT_EQ(sound.Load("loud"), "default");
  EXPECT_EQ(ByKey("movies")->Load("nonsense"), "true");
  EXPECT_EQ(ByKey("movies")->Load(" No "), "false");
  EXPECT_EQ(ByKey("markers")->Load("nonsense"), "false");
  EXPECT_EQ(ByKey("shop-stock-multiplier")->Load(""), "1");
  EXPECT_EQ(ByKey("shop-stock-multiplier")->Load("5"), "5");
  EXPECT_EQ(ByKey("saves")->Load(" x "), " x ");
}

TEST(ParseBool, SpellingsAndFallback) {
  EXPECT_TRUE(ParseBool("  YES ", false));
  EXPECT_TRUE(ParseBool("on", false));
  EXPECT_FALSE(ParseBool("Off", true));
  EXPECT_FALSE(ParseBool("0", true));
  EXPECT_TRUE(ParseBool("2", true));
  EXPECT_FALSE(ParseBool("2", false));
  EXPECT_TRUE(ParseBool("", true));
}

TEST(Split, QuotesAndBlanks) {
  Texts words;
  ASSERT_TRUE(Split("  ", &words));
  EXPECT_TRUE(words.empty());
  ASSERT_TRUE(Split("\"\"", &words));
  EXPECT_EQ(words, Texts{""});
  ASSERT_TRUE(Split("a\"b c\"d é", &words));
  EXPECT_EQ(words, (Texts{"ab cd", "é"}));
  EXPECT_FALSE(Split("\"open", &words));
}

// A values function over a map of key to values. Movies are on unless the map says otherwise:
// an unset bool row reads as false, and movies default to true.
Values from(std::map<std::string, Texts> m) {
  m.emplace("movies", Texts{"true"});
  return [m = std::move(m)](const Setting& s) {
    auto it = m.find(s.Key);
    return it == m.end() ? Texts{} : it->second;
  };
}

TEST(Build, NeedsRepeatsAndOrder) {
  auto without_mods = Build(LaunchRows(), from({{"mods-dir", {"/m"}},
                                                {"mod-setting", {"a.b=1"}},
                                                {"mods-accept-unmarked", {"true"}},
                                                {"mods", {"  "}},
                                                {"window", {"true"}}}));
  ASSERT_TRUE(without_mods);
  EXPECT_EQ(*without_mods, (Texts{"-mods", "  ", "-window"}));

  auto with_mods = Build(LaunchRows(), from({{"mod-setting", {"a.b=1", "a.c=2"}},
                                             {"mods", {"a"}},
                                             {"video", {"8x"}},
                                             {"assets", {"/g"}},
                                             {"hero", {"male-mage"}},
                                             {"mission", {"12"}},
                                             {"extra", {"-x \"y z\""}},
                                             {"version", {"yes"}}}));
  ASSERT_TRUE(with_mods) << with_mods.error().message();
  EXPECT_EQ(*with_mods,
            (Texts{"-assets", "/g", "-mods", "a", "-mod-setting", "a.b=1", "-mod-setting", "a.c=2",
                   "-hero", "male-mage", "-8x", "-mission", "12", "-x", "y z", "-version"}));

  // -hero needs -mission.
  auto no_mission = Build(LaunchRows(), from({{"hero", {"male-mage"}}}));
  ASSERT_TRUE(no_mission);
  EXPECT_TRUE(no_mission->empty());
}

TEST(Build, ClashAndFirstFailure) {
  auto clash = Build(LaunchRows(), from({{"mission", {"3"}}, {"picker", {"true"}}}));
  ASSERT_FALSE(clash);
  EXPECT_EQ(clash.error().message(), "picker and mission cannot both be set");
  const Refusal* r = clash.error().as<Refusal>();
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->Clash);
  EXPECT_EQ(r->Value, "3");

  auto ok = Build(LaunchRows(), from({{"mission", {"3"}}, {"picker", {"false"}}}));
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, (Texts{"-mission", "3"}));

  auto bad = Build(LaunchRows(), from({{"volume", {"500"}}, {"mission", {"0"}}}));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "volume \"500\" is refused");

  // A Needs or Excludes naming no row of the list does not apply.
  Rows only = {*ByKey("mods-dir"), *ByKey("mission")};
  auto partial = Build(only, from({{"mods-dir", {"/m"}}, {"mission", {"4"}}, {"picker", {"1"}}}));
  ASSERT_TRUE(partial);
  EXPECT_EQ(*partial, (Texts{"-mods-dir", "/m", "-mission", "4"}));
}

TEST(Beside, AddsExeOnlyOnWindows) {
  EXPECT_EQ(Beside("/opt/v/vellmark", "vellmark", "windows"), "/opt/v/vellmark.exe");
  EXPECT_EQ(Beside("/opt/v/vellmark", "cutscenehelper", "linux"), "/opt/v/cutscenehelper");
  EXPECT_EQ(Beside("vellmark", "x", "linux"), "x");
}

TEST(Program, StartReturnsAtOnceAndReportsStartFailures) {
  testkit::TempDir dir;
  std::string prog = dir.write("slow", "#!/bin/sh\nsleep 1; echo done > \"$1\"\n");
  ::chmod(prog.c_str(), 0755);
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE((Program{prog, {dir / "out"}, dir.path()}.Start()));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(900));
  for (int i = 0; i < 100; ++i) {
    struct stat st {};
    if (::stat((dir / "out").c_str(), &st) == 0 && st.st_size > 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  auto out = testkit::readFile(dir / "out");
  EXPECT_EQ(std::string(out.begin(), out.end()), "done\n");

  auto missing = Program{dir / "absent", {}, ""}.Start();
  ASSERT_FALSE(missing);
  EXPECT_TRUE(errs::is(missing.error(), errs::ErrNotExist));
}

}  // namespace
}  // namespace vellmark::launch
