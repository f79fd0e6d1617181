// The sequence past the front end, driven with a stand-in front end and application object.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "base/profile.h"
#include "buildinfo/buildinfo.h"
#include "cli/modes.h"
#include "cli/options.h"
#include "cli/run.h"
#include "cli/sequence_test.h"
#include "game/install.h"
#include "game/launchconfig.h"
#include "testkit/counting_host.h"
#include "testkit/install_builder.h"
#include "testkit/tempdir.h"

namespace vellmark::cli {
namespace {

using Texts = std::vector<std::string>;
using testfixture::kVersion;
using testfixture::Outcome;

struct Log {
  Texts calls;
  void add(std::string s) { calls.push_back(std::move(s)); }
  bool has(const std::string& s) const {
    return std::find(calls.begin(), calls.end(), s) != calls.end();
  }
};

class FakeApp : public ui::App {
 public:
  explicit FakeApp(Log& log) : log_(log) {}
  void SetMenuLabel(std::string label) override { log_.add("menu " + label); }
  void SetWindowed(bool w) override { log_.add(w ? "windowed" : "fullscreen"); }
  void SetCursorInWindow(bool c) override { log_.add(c ? "confine" : "free"); }
  Status SetModScreens(const std::vector<std::shared_ptr<const ui::ModScreen>>& s) override {
    log_.add("screens " + std::to_string(s.size()));
    return {};
  }
  void SetCharacterFiles(std::shared_ptr<const ui::CharacterFiles>) override {}
  void SetNewGameDirect(std::nullptr_t) override { log_.add("picker"); }
  void SetNewGameChargen(ui::NewGameChargen) override { log_.add("new game chargen"); }
  Status OpenChargen(ui::ChargenPtr, ui::BeginPtr) override {
    log_.add("open chargen");
    return {};
  }
  void AcceptChargenHero(bool female, bool mage) override {
    log_.add(std::string("accept ") + (female ? "female" : "male") + (mage ? " mage" : " fighter"));
  }
  void FlushBackground() override { log_.add("flush"); }
  void StopAudio() override { log_.add("stop audio"); }
  Status Run() override { return {}; }

 private:
  Log& log_;
};

// Failures a test asks the stand-in front end for; empty texts mean success.
struct Faults {
  std::string dump;      // WriteBaseDump
  std::string mods;      // applying the mods' rules
  std::string mod_data;  // applying the mods' data, after its report
};

class FakeFrontEnd : public game::FrontEnd {
 public:
  FakeFrontEnd(Log& log, base::Match match, const Faults& faults)
      : log_(log), match_(std::move(match)), faults_(faults) {}
  base::Match Base() const override { return match_; }
  bool HasArchives() const override { return true; }
  std::vector<std::string> ModFileOverrides() const override { return {"graphics/x.bmp"}; }
  std::unique_ptr<ui::App> App(const std::string& title) override {
    log_.add("app " + title);
    return std::make_unique<FakeApp>(log_);
  }
  void ConfigureCharacters(ui::App&, const game::RuntimeProfile&) override {}
  void ConfigureSaveSeams(ui::App&, const game::SaveStore&,
                          const std::shared_ptr<const game::ProfileAccess>&,
                          const std::string& install_saves, int) override {
    log_.add("install saves " + install_saves);
  }
  std::string CheckLine() const override { return "vellmark: check ok"; }
  std::vector<std::string> BaseLines() const override { return {"vellmark: base kes1-en"}; }
  std::int64_t NewGameMission() const override { return 10; }
  Result<std::string> MissionLine(std::int64_t m) const override {
    return "vellmark: mission " + std::to_string(m);
  }
  Result<std::string> AdvanceLine(std::int64_t m) const override {
    if (m == 99) return errs::fail("mission 99 has no advance");
    return "vellmark: advance " + std::to_string(m);
  }
  ui::ChargenSetup ChargenSetup() const override {
    return ui::ChargenSetup{"", "", {{"Fighter"}, {"Mage"}}, {{"Body", 15, 45, 20}}, 0, 140};
  }
  ui::BeginPtr NewGameBegin(std::int64_t) override { return nullptr; }
  ui::BeginPtr MissionBegin(std::int64_t) override { return nullptr; }
  Result<game::BaseDumpReport> WriteBaseDump(const std::string& folder) override {
    if (!faults_.dump.empty()) return errs::fail(faults_.dump);
    return game::BaseDumpReport{"kes1-en", folder, {"mod.toml"}, {"towns only"}};
  }
  Status WitnessOwnerFidelity(const std::string&, const std::string&, std::ostream&) override {
    return errs::fail("owner check failed");
  }
  Status WitnessSoundOptions(const std::string&, const std::string&, std::ostream&) override {
    return {};
  }
  Status WitnessMedia(std::ostream&) override { return {}; }
  Status WitnessCutscene(const std::string& root, const std::string& helper,
                         const std::string& folder, std::ostream&) override {
    log_.add("cutscene check " + root + " " + helper + " " + folder);
    return {};
  }

 private:
  Log& log_;
  base::Match match_;
  const Faults& faults_;
};

struct Harness {
  testkit::TempDir dir;
  std::string root;
  Log log;
  base::Match match;
  Faults faults;
  Services services = defaultServices();
  bool profile_asked = false;
  std::string exe;            // empty: unknown
  game::LaunchConfig config;  // the front end's, when one was built

  Harness() {
    root = testkit::InstallBuilder().writeTo(dir, "game");
    exe = dir / "bin/vellmark";
    match.Profile = *base::Find("kes1-en");
    services.newFrontEnd = [this](
                               const game::LaunchConfig& c,
                               game::ModDataReport* r) -> Result<std::unique_ptr<game::FrontEnd>> {
      config = c;
      log.add("front end with " + std::to_string(c.ModFiles.size()) + " mod file(s)");
      if (c.Mods) {
        if (!faults.mods.empty()) return errs::fail(faults.mods);
        *r = game::ModDataReport{{"items.toml row 3"}, {"odd row"}, {"applied items"}};
        if (!faults.mod_data.empty()) return errs::fail(Error(faults.mod_data, game::ErrModData));
      }
      return std::unique_ptr<game::FrontEnd>(std::make_unique<FakeFrontEnd>(log, match, faults));
    };
    services.windowIcon = [this](const std::vector<image::NRGBA>& icons) {
      if (!icons.empty()) log.add("icons");
    };
    services.resolveProfile = [this](const std::string&, const std::string&, const std::string&,
                                     const std::string&) -> Result<game::RuntimeProfile> {
      profile_asked = true;
      game::RuntimeProfile p;
      p.Directory = "/profile";
      p.Saves.Folder = "/profile/saves";
      return p;
    };
  }

  Outcome operator()(Texts args) {
    args.insert(args.begin(), {"-assets", root});
    std::ostringstream out, err;
    Outcome o;
    o.code = runWithProfilePaths(
        kVersion, args, [](std::string_view) { return std::string(); }, out, err, exe,
        dir / "config", services);
    o.out = out.str();
    o.err = err.str();
    return o;
  }
};

TEST(Sequence, CheckPrintsItsLinesInOrder) {
  Harness h;
  Outcome o = h({"-check", "-mission", "12", "-shop-stock-multiplier", "3", "-seed", "5"});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out,
            "vellmark: check ok\nvellmark: base kes1-en\nvellmark: mission 12\n"
            "vellmark: advance 12\nvellmark: chargen offers Fighter, Mage, Body; budget 140\n");
  EXPECT_EQ(o.err, "");
  EXPECT_FALSE(h.profile_asked);  // -check without -saves resolves no profile
  EXPECT_EQ(h.config.Install.Root, h.root);
  EXPECT_EQ(h.config.Install.BaseID(), "kes1-en");
  EXPECT_EQ(h.config.ShopStockMultiplier, 3);
  EXPECT_EQ(h.config.Random.Seed, 5u);
  EXPECT_TRUE(h.config.Random.SeedSet);
  EXPECT_FALSE(h.config.Markers.Units);
  EXPECT_TRUE(h.config.Music);
  EXPECT_EQ(h.config.Cutscenes, "");  // -check plays no movie
  EXPECT_DOUBLE_EQ(h.config.Kernel.B, 0);
  EXPECT_DOUBLE_EQ(h.config.Kernel.C, 0.5);

  Harness picker;
  Outcome p = picker({"-check", "-picker", "-markers", "-nomusic", "-mitchell", "-skill", "pike"});
  EXPECT_EQ(p.out, "vellmark: check ok\nvellmark: base kes1-en\n");
  EXPECT_TRUE(picker.config.Markers.Structures && picker.config.Markers.Units &&
              picker.config.Markers.Statics);
  EXPECT_FALSE(picker.config.Music);
  EXPECT_EQ(picker.config.PartySkill, 4);
  EXPECT_DOUBLE_EQ(picker.config.Kernel.B, 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(picker.config.Kernel.C, 1.0 / 3.0);

  Harness bad;
  Outcome b = bad({"-check", "-mission", "99"});
  EXPECT_EQ(b.code, 1);
  EXPECT_EQ(b.out, "vellmark: check ok\nvellmark: base kes1-en\nvellmark: mission 99\n");
  EXPECT_EQ(b.err, "vellmark: mission 99 has no advance\n");
}

TEST(Sequence, ModsReachTheFrontEndAndTheCheck) {
  Harness h;
  h.services.resolveMods = [](const std::string&,
                              const Texts& names) -> Result<std::vector<mod::Entry>> {
    return std::vector<mod::Entry>{{names[0], "/mods/" + names[0], false}};
  };
  std::string base_id;
  h.services.loadMods = [&base_id](const std::vector<mod::Entry>& e, const std::string& id,
                                   const std::vector<mod::SettingFlag>&) -> Result<modrt::Result> {
    base_id = id;
    modrt::Result r;
    r.Ordered = e;
    r.Files = {"a", "b"};
    return r;
  };
  Outcome o = h({"-check", "-picker", "-mods", "core"});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(base_id, "kes1-en");
  EXPECT_TRUE(h.log.has("front end with 2 mod file(s)"));
  ASSERT_TRUE(h.config.Mods.has_value());
  EXPECT_FALSE(h.config.Mods->AcceptUnmarked);
  EXPECT_EQ(o.err,
            "vellmark: warning: odd row\nvellmark: override: items.toml row 3\n"
            "vellmark: override: graphics/x.bmp\n");
  EXPECT_EQ(o.out, "vellmark: check ok\nvellmark: base kes1-en\nvellmark: applied items\n");
}

TEST(Sequence, CheckModesAndBaseDump) {
  Harness h;
  Outcome dump = h({"-dump-base", "/out/dump"});
  EXPECT_EQ(dump.code, 0);
  EXPECT_EQ(dump.out,
            "vellmark: base dump of kes1-en in /out/dump\nvellmark: wrote mod.toml\n"
            "vellmark: note: towns only\n");

  Outcome owner = h({"-owner-fidelity-check", "/p", "-saves", "/s"});
  EXPECT_EQ(owner.code, 1);
  EXPECT_EQ(owner.out, "vellmark: owner fidelity witness build=" + buildinfo::Revision() +
                           " assets=" + h.root + "\n");
  EXPECT_EQ(owner.err, "owner check failed\n");

  Outcome media = h({"-media-check", "-8x"});
  EXPECT_EQ(media.code, 0);
  EXPECT_EQ(h.config.Cutscenes, "video8");
  EXPECT_EQ(media.out, "vellmark: media witness build=" + buildinfo::Revision() +
                           " assets=" + h.root + " files=read-only\n");
}

TEST(Sequence, CheckModeWitnessLinesAndFailures) {
  const std::string build = buildinfo::Revision();
  Harness h;
  Outcome sound = h({"-sound-options-check", "/p", "-saves", "/s"});
  EXPECT_EQ(sound.code, 0);
  EXPECT_EQ(sound.out,
            "vellmark: sound options witness build=" + build + " assets=" + h.root + "\n");
  EXPECT_EQ(sound.err, "");

  // The helper program sits beside the executable.
  const std::string helper = h.dir / "bin/cutscenehelper.exe";
  Outcome cut = h({"-cutscene-check", "/frames", "-8x"});
  EXPECT_EQ(cut.code, 0) << cut.err;
  EXPECT_EQ(cut.out, "vellmark: cutscene witness build=" + build + " helper=" + helper +
                         " assets=" + h.root + "\n");
  EXPECT_EQ(h.config.Cutscenes, "video8");
  EXPECT_TRUE(h.log.has("cutscene check " + h.root + " " + helper + " /frames"));

  Harness unknown;
  unknown.exe = "";
  Outcome no_exe = unknown({"-cutscene-check", "/frames"});
  EXPECT_EQ(no_exe.code, 1);
  EXPECT_EQ(no_exe.out, "");
  EXPECT_EQ(no_exe.err, "vellmark: executable path unavailable\n");

  Harness broken;
  broken.faults.dump = "mkdir /out/dump: permission denied";
  Outcome dump = broken({"-dump-base", "/out/dump"});
  EXPECT_EQ(dump.code, 1);
  EXPECT_EQ(dump.out, "");
  EXPECT_EQ(dump.err, "vellmark: -dump-base: mkdir /out/dump: permission denied\n");
}

TEST(Sequence, ModFailuresAndTheWindowsModLine) {
  auto withMods = [](Harness& h) {
    h.services.resolveMods = [](const std::string&,
                                const Texts& names) -> Result<std::vector<mod::Entry>> {
      return std::vector<mod::Entry>{{names[0], "/mods/" + names[0], false}};
    };
    h.services.loadMods = [](const std::vector<mod::Entry>& e, const std::string&,
                             const std::vector<mod::SettingFlag>&) -> Result<modrt::Result> {
      modrt::Result r;
      r.Ordered = e;
      return r;
    };
  };

  Harness inactive;
  withMods(inactive);
  inactive.services.loadMods = [](const std::vector<mod::Entry>&, const std::string&,
                                  const std::vector<mod::SettingFlag>&) -> Result<modrt::Result> {
    return errs::fail("mod core: requires a missing mod");
  };
  Outcome load = inactive({"-check", "-mods", "core"});
  EXPECT_EQ(load.code, 2);
  EXPECT_EQ(load.err, "vellmark: mod core: requires a missing mod\n");
  EXPECT_EQ(load.out, "");

  Harness rules;
  withMods(rules);
  rules.faults.mods = "mod rules refused";
  Outcome set = rules({"-check", "-mods", "core"});
  EXPECT_EQ(set.code, 1);
  EXPECT_EQ(set.err, "vellmark: mod rules refused\n");

  // The warnings come out before the failure; the overrides never do.
  Harness data;
  withMods(data);
  data.faults.mod_data = "items.toml: row 3 names no item";
  Outcome applied = data({"-check", "-mods", "core"});
  EXPECT_EQ(applied.code, 2);
  EXPECT_EQ(applied.err, "vellmark: warning: odd row\nvellmark: items.toml: row 3 names no item\n");
  EXPECT_EQ(applied.out, "");

  Harness window;
  withMods(window);
  Outcome o = window({"-picker", "-mods", "core"});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_NE(o.err.find("\nvellmark: 1 mod(s) active, mod-set " + mod::Set{}.Digest() + "\n"),
            std::string::npos)
      << o.err;
}

TEST(Sequence, WindowRefusesAStartMissionThatNamesNone) {
  Harness h;
  Outcome o = h({"-mission", "0"});
  EXPECT_EQ(o.code, 2);
  EXPECT_TRUE(o.err.ends_with("vellmark: 0 names no mission\n" + usageText() + "\n")) << o.err;
  EXPECT_TRUE(o.err.starts_with("vellmark: base kes1-en\nvellmark: launch source=")) << o.err;
  EXPECT_NE(o.err.find("vellmark: saves in /profile/saves\n"), std::string::npos);
}

TEST(Sequence, WindowRunsTheLoopWithTheConfiguredApp) {
  Harness h;
  bool ran = false;
  h.services.runGame = [&ran](ui::App&) -> Status {
    ran = true;
    return {};
  };
  Outcome o = h({"-picker", "-window", "-movies=false"});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_TRUE(ran);
  EXPECT_TRUE(h.log.has("icons"));
  EXPECT_TRUE(h.log.has("menu Vellmark 0.163.0 (" + buildinfo::Short(7) + ")"));
  EXPECT_TRUE(h.log.has("windowed"));
  EXPECT_TRUE(h.log.has("picker"));
  EXPECT_TRUE(h.log.has("screens 0"));
  EXPECT_TRUE(h.log.has("install saves " + h.root));
  EXPECT_EQ(h.config.Cutscenes, "");  // -movies=false

  Harness hero;
  hero.services.runGame = [](ui::App&) -> Status { return errs::fail("window closed badly"); };
  Outcome e = hero({"-mission", "12", "-hero", "female-mage"});
  EXPECT_EQ(e.code, 1);
  EXPECT_TRUE(e.err.ends_with("vellmark: window closed badly\n")) << e.err;
  EXPECT_TRUE(hero.log.has("open chargen"));
  EXPECT_TRUE(hero.log.has("accept female mage"));
  EXPECT_EQ(hero.config.Cutscenes, "video4");
}

TEST(Sequence, DemoShipsNoCharacterGeneration) {
  Harness h;
  h.match.Profile = *base::Find("kes1-demo");
  Outcome o = h({"-mission", "12"});
  EXPECT_EQ(o.code, 1);
  EXPECT_TRUE(o.err.ends_with(
      "vellmark: -mission opens character generation, which base kes1-demo does not ship; start "
      "New Game from the menu, it opens mission 41\n"))
      << o.err;
}

TEST(Sequence, HeadlessFrontEndStageCleansUpInOrder) {
  Harness h;
  h.services.readScenario = [](const std::string&) -> Result<game::HeadlessScenario> {
    game::HeadlessScenario s;
    s.Version = 1;
    s.OriginalSaves = "/orig";
    s.Steps = {game::HeadlessStep{.Command = "save"}};
    return s;
  };
  Outcome o = h({"--headless", "s.json", "-sound=true"});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err,
            "vellmark: headless saves in /profile/saves\n"
            "vellmark: headless: front-end run: driving the front end without a window is not "
            "available in this build; mission-stage scenarios run\n");
  EXPECT_FALSE(h.config.Sound.On);  // a scenario is always silent
  auto flush = std::find(h.log.calls.begin(), h.log.calls.end(), "flush");
  auto stop = std::find(h.log.calls.begin(), h.log.calls.end(), "stop audio");
  ASSERT_NE(flush, h.log.calls.end());
  ASSERT_NE(stop, h.log.calls.end());
  EXPECT_LT(flush, stop);
  EXPECT_TRUE(h.config.DeterministicFrames);
  EXPECT_TRUE(h.log.has("app vellmark-headless"));
  EXPECT_TRUE(h.log.has("install saves /orig"));

  Harness mission;
  mission.services.readScenario = [](const std::string&) -> Result<game::HeadlessScenario> {
    game::HeadlessScenario s;
    s.Stage = " Mission ";
    return s;
  };
  mission.services.resolveMods = [](const std::string&,
                                    const Texts& names) -> Result<std::vector<mod::Entry>> {
    return std::vector<mod::Entry>{{names[0], "", false}};
  };
  Outcome m = mission({"--headless", "s.json", "-mods", "core"});
  EXPECT_EQ(m.code, 2);
  EXPECT_EQ(m.err, "vellmark: -mods does not apply to a mission-stage scenario\n");
}

TEST(Sequence, StartUpDetectsTheEditionOnce) {
  // The mods step, the front end and the mission stage all take the install value start-up
  // made; detection describes main.res once, so one description means one detection.
  struct Case {
    const char* name;
    Texts args;
    bool mission;
  };
  const Case cases[] = {
      {"mods and front end", {"-check", "-mods", "core"}, false},
      {"mission stage", {"--headless", "s.json"}, true},
  };
  for (const Case& c : cases) {
    Harness h;
    const testkit::CountingHost host(h.root);
    h.services.openInstall = [&host](const std::string&) {
      return game::OpenInstallWith(host.resolver());
    };
    h.services.resolveMods = [](const std::string&,
                                const Texts& names) -> Result<std::vector<mod::Entry>> {
      return std::vector<mod::Entry>{{names[0], "/mods/" + names[0], false}};
    };
    std::string base_id;
    h.services.loadMods = [&base_id](
                              const std::vector<mod::Entry>&, const std::string& id,
                              const std::vector<mod::SettingFlag>&) -> Result<modrt::Result> {
      base_id = id;
      return modrt::Result{};
    };
    h.services.readScenario = [](const std::string&) -> Result<game::HeadlessScenario> {
      game::HeadlessScenario s;
      s.Stage = "mission";
      return s;
    };
    const Outcome o = h(c.args);
    EXPECT_EQ(host.stats("main.res"), 1) << c.name << ": " << o.err;
    if (c.mission) {
      EXPECT_THAT(o.err, ::testing::HasSubstr("vellmark: headless: ")) << c.name;
    } else {
      EXPECT_EQ(o.code, 0) << c.name << ": " << o.err;
      EXPECT_EQ(base_id, "kes1-en") << c.name;
    }
  }
}

TEST(Sequence, ProfileFailureDoesNotStopTheRun) {
  Harness h;
  h.services.resolveProfile = [](const std::string&, const std::string&, const std::string&,
                                 const std::string&) -> Result<game::RuntimeProfile> {
    return errs::fail("VELLMARK_PROFILE must be an absolute directory");
  };
  Outcome o = h({"-dump-base", "/d", "-saves", "/s"});
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.err,
            "vellmark: profile unavailable: VELLMARK_PROFILE must be an absolute directory\n");
}

}  // namespace
}  // namespace vellmark::cli
