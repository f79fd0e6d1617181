// A few runs of the built program itself, as a user starts it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "buildinfo/buildinfo.h"
#include "cli/options.h"
#include "lexpath/lexpath.h"
#include "platform/process.h"
#include "testkit/game_install.h"
#include "testkit/install_builder.h"
#include "testkit/tempdir.h"

namespace vellmark::cli {
namespace {

// The program sits at the top of the build tree, three levels above this test.
std::string programPath() {
  std::string exe = platform::ExecutablePath();
  return lexpath::join({lexpath::dir(lexpath::dir(lexpath::dir(exe))), "vellmark"});
}

// Runs the program from a folder, with VELLMARK_ASSETS removed from its environment.
platform::Output launch(const std::string& dir, std::vector<std::string> args) {
  std::string prog = programPath();
  EXPECT_TRUE(std::filesystem::exists(prog)) << prog << ": build the vellmark target first";
  args.insert(args.begin(), {"-u", "VELLMARK_ASSETS", prog});
  auto out = platform::Run(platform::Command{"/usr/bin/env", args, dir, false});
  EXPECT_TRUE(out) << (out ? "" : out.error().message());
  return out ? *out : platform::Output{-1, "", ""};
}

TEST(Program, UsageErrorAndVersion) {
  testkit::TempDir dir;
  platform::Output bad = launch(dir.path(), {"-volume", "101"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "vellmark: -volume must be between 0 and 100\n" + usageText() + "\n");

  platform::Output v = launch(dir.path(), {"-window", "-version", "-mission", "3"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, "vellmark 0.163.0 " + buildinfo::Revision() + "\n");
  EXPECT_EQ(v.err, "");
}

TEST(Program, FindsTheInstallItRunsIn) {
  testkit::TempDir dir;
  platform::Output none = launch(dir.path(), {"-check"});
  EXPECT_EQ(none.status, 2);
  EXPECT_TRUE(none.err.starts_with("vellmark: no asset root configured;")) << none.err;

  std::string root = testkit::InstallBuilder().writeTo(dir, "game");
  platform::Output in = launch(root, {"-check"});
  EXPECT_EQ(in.status, 1);
  EXPECT_EQ(in.err, "vellmark: no -assets and no VELLMARK_ASSETS; using the install found at " +
                        std::filesystem::canonical(root).string() +
                        "\nvellmark: the front end is not available yet\n");

  std::string ru = testkit::InstallBuilder().languageDigit('1').writeTo(dir, "ru");
  platform::Output wrong = launch(dir.path(), {"-assets", ru, "-base", "kes1-en"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.err,
            "vellmark: base kes1-en was requested but the root is kes1-ru (Thornvale, Russian; "
            "unrecognised build, matched by language)\n");
}

// A scenario on an installed campaign mission: the mission's map and tables come from the install
// and the default hero joins its units.
TEST(Program, RunsAnInstalledMission) {
  testkit::TempDir dir;
  const std::string root = testkit::GameInstall("kes1").writeTo(dir, "game");
  std::ofstream(dir.path() + "/mission.json")
      << R"({"version": 2, "stage": "mission", "mission": 10, "difficulty": "easy",
             "steps": [{"command": "wait_ticks", "ticks": 5},
                       {"command": "assert_unit", "unit": "p0", "expect": {"alive": true}}]})";
  platform::Output ok = launch(dir.path(), {"-assets", root, "-headless", "mission.json"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_TRUE(ok.err.starts_with(
      "vellmark: mission 10  scenario/10.zmp  0 unit(s), party of 1, 0 script arm(s) this build "
      "cannot run\n[1] wait_ticks   tick=5 outcome=undecided alive=1 fallen=0 "))
      << ok.err;
  EXPECT_EQ(std::count(ok.out.begin(), ok.out.end(), '\n'), 2);

  std::ofstream(dir.path() + "/missing.json")
      << R"({"version": 2, "stage": "mission", "mission": 30,
             "steps": [{"command": "report", "name": "r"}]})";
  platform::Output missing = launch(dir.path(), {"-assets", root, "-headless", "missing.json"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.err.starts_with("vellmark: headless: read scenario/30.zmp: ")) << missing.err;
}

// A synthetic scenario runs with no install at all: its events on standard output, its lines on
// standard error, and the exit code telling a refused file (2) from a failed run (1).
TEST(Program, RunsSyntheticScenarios) {
  testkit::TempDir dir;
  auto write = [&](const std::string& name, const std::string& steps, const std::string& top) {
    std::ofstream(dir.path() + "/" + name)
        << R"({"version": 6, "stage": "mission", "assets": "synthetic", )" << top
        << R"("world": {"width": 8, "height": 8, "units": [
              {"ref": "p0", "x": 1, "y": 1, "owner": 1, "hp": 9}]}, "steps": [)"
        << steps << "]}";
  };
  write("ok.json",
        R"({"command": "order", "unit": "p0", "order": "move", "x": 3, "y": 1},
           {"command": "wait_until", "until": {"unit": "p0", "within": {"x": 3, "y": 1}}},
           {"command": "report", "name": "there"})",
        "");
  platform::Output ok = launch(dir.path(), {"-headless", "ok.json"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_TRUE(
      ok.err.starts_with("vellmark: synthetic world  8x8, 1 unit(s), party of 1\n"
                         "[1] order        tick=1 outcome=undecided alive=1 fallen=0 "))
      << ok.err;
  // The move order gathered the walker into command group 1.
  EXPECT_TRUE(ok.err.ends_with("  there\n    p0     entity=0 (3,1) hp=9/9 slot=1 group=1\n"))
      << ok.err;
  EXPECT_TRUE(ok.out.starts_with(R"({"step":1,"command":"order","world":{"tick":1,)")) << ok.out;
  EXPECT_EQ(std::count(ok.out.begin(), ok.out.end(), '\n'), 3);

  write("fails.json",
        R"({"command": "assert_unit", "unit": "p0", "expect": {"alive": true}},
           {"command": "assert_unit", "unit": "p0", "expect": {"x": 2}})",
        "");
  platform::Output failed = launch(dir.path(), {"-headless", "fails.json"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_TRUE(
      failed.err.ends_with("vellmark: headless: step 2 (assert_unit): unit p0 x = 1, "
                           "want 2\n"))
      << failed.err;
  EXPECT_EQ(std::count(failed.out.begin(), failed.out.end(), '\n'), 1);

  struct Refused {
    std::string steps;
    std::string top;
    std::string message;
  } refused[] = {
      {R"({"command": "report", "name": "r"})", R"("mission": 2, )",
       "assets \"synthetic\": mission, difficulty and mage name an installed map"},
      {R"({"command": "wait_ticks", "ticks": 20000000})", "",
       "step 1 (\"wait_ticks\"): wait_ticks of 20000000: at most 10000000 ticks a step"},
      {R"({"command": "order", "unit": "p0", "order": "move"})", "",
       "step 1 (\"order\"): order \"move\" takes x and y"},
      {R"({"command": "wait_until", "until": {"outcome": "won", "unit": "p0"}})", "",
       "step 1 (\"wait_until\"): until.within and until.dead require until.unit; until.outcome "
       "forbids it"},
      {R"({"command": "assert_unit", "unit": "p0", "expect": {"carries": [{"code": 0}]}})", "",
       "step 1 (\"assert_unit\"): expect.carries[0] names item code 0, which is not an item"},
      {R"({"command": "assert_world", "world": {"outcome": "tied"}})", "",
       "step 1 (\"assert_world\"): unknown outcome \"tied\": want won, lost, undecided or "
       "decided"},
      {R"({"command": "report", "name": "r", "colour": 1})", "",
       "decode scenario: scenario.steps[1]: unknown key \"colour\"; accepted keys: command, "
       "target, key, ticks, name, id, directory, path, scaled, unit, order, x, y, spell, player, "
       "character, action, at, member, state, until, expect, world, inventory, shop"},
  };
  // The front end's clause records are checked when the file is read, whatever stage runs.
  struct FrontRefused {
    std::string step;
    std::string message;
  } front[] = {
      {R"({"command": "wait_until", "until": {"control": " "}})",
       "step 1 (\"wait_until\"): until.control requires a nonempty label"},
      {R"({"command": "pointer", "action": "click", "at": {"doll_slot": 0}})",
       "step 1 (\"pointer\"): at.doll_slot 0: the doll has slots 1 to 12"},
      {R"({"command": "create_character", "character": {"stats": {"might": -2}}})",
       "step 1 (\"create_character\"): create_character: statistic \"might\" asks for -2"},
      {R"({"command": "assert_shop", "shop": {"doll": [{"slot": 13, "empty": true}]}})",
       "step 1 (\"assert_shop\"): slot 13: equipment has slots 1 to 12"},
  };
  for (const FrontRefused& r : front) {
    std::ofstream(dir.path() + "/front.json") << R"({"version": 9, "steps": [)" << r.step << "]}";
    platform::Output bad = launch(dir.path(), {"-headless", "front.json"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "vellmark: headless scenario: " + r.message + "\n");
  }
  for (const Refused& r : refused) {
    write("bad.json", r.steps, r.top);
    platform::Output bad = launch(dir.path(), {"-headless", "bad.json"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "vellmark: headless scenario: " + r.message + "\n");
    EXPECT_EQ(bad.out, "");
  }
  std::ofstream(dir.path() + "/world.json")
      << R"({"version": 2, "stage": "mission", "assets": "synthetic", "world": {"width": 4,
            "height": 4, "units": [{"ref": "p0", "hp": 3, "x": 4}]}, "steps": []})";
  platform::Output world = launch(dir.path(), {"-headless", "world.json"});
  EXPECT_EQ(world.status, 2);
  EXPECT_EQ(world.err,
            "vellmark: headless scenario: world.units[0] (p0): (4,0) is outside the world\n");
}

}  // namespace
}  // namespace vellmark::cli
