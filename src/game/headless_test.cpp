#include "game/headless.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "game/scenariomission.h"
#include "gofmt/gofmt.h"
#include "sim/headlessops.h"
#include "sim/script.h"
#include "testkit/simworld.h"
#include "testkit/tempdir.h"

namespace vellmark::game {
namespace {

// A mission-stage scenario over a small synthetic world, with `steps` as its step list.
std::string missionScenario(const std::string& steps, int version = 6,
                            const std::string& units = "") {
  return R"({"version": )" + std::to_string(version) +
         R"(, "stage": "mission", "assets": "synthetic",
  "world": {"width": 12, "height": 10, "seed": 5, "units": [)" +
         (units.empty() ? R"({"ref": "p0", "x": 1, "y": 1, "owner": 1, "hp": 20, "max_hp": 30},
     {"ref": "u4", "x": 8, "y": 8, "owner": 2, "hp": 10}, {"ref": "e2", "x": 5, "y": 1, "owner": 2, "hp": 7})"
                        : units) +
         R"(]}, "steps": [)" + steps + "]}";
}

std::string decodeError(const std::string& text) {
  auto sc = DecodeHeadlessScenario(text, "/a/b");
  return sc ? std::string("(read)") : sc.error().message();
}

TEST(HeadlessScenario, KeyCheckNamesTheUnknownKeyAndTheRecordsKeys) {
  // Keys match without regard to case.
  auto ok = DecodeHeadlessScenario(R"({"Version": 1, "STEPS": [{"Command": "save"}]})", "/a");
  ASSERT_TRUE(ok) << ok.error().message();
  EXPECT_EQ(ok->Version, 1);
  ASSERT_EQ(ok->Steps.size(), 1u);
  EXPECT_EQ(ok->Steps[0].Command, "save");

  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"({"version": 8, "steps": [{"command": "save"}, {"command": "save"},
          {"command": "pointer", "action": "click", "at": {"spel": 3}}]})",
       "decode scenario: scenario.steps[3].at: unknown key \"spel\"; accepted keys: spell, "
       "doll_slot, doll_box, pack_cell, pack_code, ground, shop, shop_idle, world_map_mission, "
       "world_map_town, world_map_miss, document, tip_close, offset_x, offset_y"},
      {R"({"version": 1, "zz": 1, "aa": 2, "steps": []})",
       "decode scenario: scenario: unknown key \"aa\"; accepted keys: version, stage, assets, "
       "mission, difficulty, mage, world, window, original_saves, saves, steps"},
      {R"({"version": 2, "stage": "mission", "assets": "synthetic", "world": {"width": 1,
          "height": 1, "units": [{"ref": "p0", "hp": 1, "colour": 3}]}, "steps": []})",
       "decode scenario: scenario.world.units[1]: unknown key \"colour\"; accepted keys: ref, x, "
       "y, owner, group, hp, max_hp, damage, scan_range, always_hits, mana, max_mana, mind, "
       "known_spells, autocast, rotation_speed"},
      {R"({"version": 8, "steps": [{"command": "assert_state",
          "state": {"quick_spells": [4, {"Spell": 2, "item": 9, "x": 1}]}}]})",
       "decode scenario: scenario.steps[1].state.quick_spells[2]: unknown key \"x\"; accepted "
       "keys: Spell, Item"},
      {R"({"version": 1, "steps": [{"command": "save"}]} {"version": 1})",
       "decode scenario: trailing JSON value"},
      {R"({"version": 1, "steps": [{"command": "save"}]} x)", "decode scenario: json: "},
      {R"({"version": 1, "steps": [{"command": "save"},]})", "decode scenario: json: "},
      {R"({"version": "1", "steps": []})", "decode scenario: json: cannot unmarshal string"},
      {R"({"version": 2, "stage": "mission", "assets": "synthetic", "world": {"width": 1,
          "height": 1, "units": [{"ref": "p0", "hp": 1, "scan_range": 300}]}, "steps": []})",
       "decode scenario: json: cannot unmarshal number"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(decodeError(c.text).starts_with(c.want)) << decodeError(c.text);
  }
  // White space after the one value is fine.
  EXPECT_TRUE(
      DecodeHeadlessScenario("{\"version\": 1, \"steps\": [{\"command\": \"save\"}]}\n \n", "/a"));
}

TEST(HeadlessScenario, RelativePathsResolveAgainstTheFilesFolder) {
  auto sc = DecodeHeadlessScenario(
      R"({"version": 10, "saves": "out", "original_saves": "../s",
          "steps": [{"command": "frame", "path": "shots/x.png"},
                    {"command": "frame", "path": "/abs/y.png"}]})",
      "/a/b");
  ASSERT_TRUE(sc) << sc.error().message();
  EXPECT_EQ(sc->Saves, "/a/b/out");
  EXPECT_EQ(sc->OriginalSaves, "/a/s");
  EXPECT_EQ(sc->Steps[0].Path, "/a/b/shots/x.png");
  EXPECT_EQ(sc->Steps[1].Path, "/abs/y.png");

  testkit::TempDir dir;
  const std::string file = dir.path() + "/run.json";
  std::ofstream(file) << R"({"version": 1, "saves": "s", "steps": [{"command": "save"}]})";
  auto read = ReadHeadlessScenario(file);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->Saves, std::filesystem::canonical(dir.path()).string() + "/s");
  EXPECT_FALSE(ReadHeadlessScenario(dir.path() + "/missing.json"));
}

struct Refusal {
  std::string text;
  std::string want;
};

void expectRefusals(const std::vector<Refusal>& cases) {
  for (const Refusal& c : cases) EXPECT_EQ(decodeError(c.text), c.want) << c.text;
}

TEST(HeadlessScenario, TopLevelValidation) {
  const std::string save = R"([{"command": "save"}])";
  expectRefusals({
      {R"({"steps": [{"command": "save"}]})",
       "scenario version 0: this build reads versions 1 to 10"},
      {R"({"version": 11, "steps": []})", "scenario version 11: this build reads versions 1 to 10"},
      {R"({"version": 1, "stage": "frontend", "steps": []})",
       "version 1 scenario: stage, assets, mission, difficulty, mage and world were introduced "
       "in version 2"},
      {R"({"version": 3, "stage": "mission", "mission": 2, "window": {"w": 1, "h": 1},
           "steps": []})",
       "version 3 scenario: window was introduced in version 4"},
      {R"({"version": 4, "window": {"w": 640, "h": 0}, "steps": []})",
       "window 640x0: both sides must be positive"},
      {R"({"version": 2, "stage": "mission", "mission": 3, "world": {}, "steps": []})",
       "assets \"install\": world is the authored world of an \"synthetic\" scenario"},
      {R"({"version": 2, "stage": "mission", "steps": []})",
       "stage \"mission\" requires a positive mission number"},
      {R"({"version": 2, "stage": "mission", "assets": "synthetic", "mage": true, "steps": []})",
       "assets \"synthetic\": mission, difficulty and mage name an installed map"},
      {R"({"version": 2, "stage": "mission", "assets": " Disk ", "steps": []})",
       "unknown assets \" Disk \": want \"install\" or \"synthetic\""},
      {R"({"version": 2, "stage": "mission", "mission": 1, "saves": "s", "steps": []})",
       "stage \"mission\": original_saves and saves belong to stage \"frontend\""},
      {R"({"version": 4, "stage": "mission", "mission": 1, "window": {"w": 1, "h": 1},
           "steps": []})",
       "stage \"mission\": window is the front-end stage's own, since only it has a screen"},
      {R"({"version": 2, "stage": "mission", "mission": 1, "difficulty": "brutal", "steps": []})",
       "unknown difficulty \"brutal\": want easy, normal or hard"},
      {R"({"version": 2, "mission": 4, "steps": []})",
       "stage \"frontend\": mission, difficulty, mage and world belong to stage \"mission\""},
      {R"({"version": 2, "assets": "synthetic", "steps": []})",
       "stage \"frontend\" runs on assets \"install\" only"},
      {R"({"version": 2, "stage": "menu", "steps": []})",
       "unknown stage \"menu\"; accepted stages: frontend, mission"},
      {R"({"version": 2, "stage": " Mission ", "mission": 1, "steps": []})",
       "scenario has no steps"},
      {R"({"version": 1, "steps": )" + save.substr(0, save.size() - 1) +
           R"(, {"command": "Jump"}]})",
       "step 2 (\"Jump\"): unknown command \"Jump\"; accepted commands on stage \"frontend\" at "
       "version 1: activate, assert_member, assert_state, capture, key, load, open_menu, save, "
       "select_control, select_member, wait_ticks"},
  });
  EXPECT_EQ(decodeError(R"({"version": 2, "stage": "mission", "mission": 2, "difficulty": " HARD ",
                            "steps": [{"command": "report", "name": "r"}]})"),
            "(read)");
}

TEST(HeadlessScenario, StepValidationAgainstTheCatalogue) {
  auto step = [](const std::string& s, int version = 6) { return missionScenario(s, version); };
  auto front = [](const std::string& s, int version = 9) {
    return R"({"version": )" + std::to_string(version) + R"(, "steps": [)" + s + "]}";
  };
  expectRefusals({
      {step(R"({"command": " "})"), "step 1 (\" \"): missing command"},
      {missionScenario(R"({"command": "jump"})", 2),
       "step 1 (\"jump\"): unknown command \"jump\"; accepted commands on stage \"mission\" at "
       "version 2: assert_unit, assert_world, order, report, wait_ticks, wait_until"},
      {step(R"({"command": "key", "key": "a"})"),
       "step 1 (\"key\"): command belongs to stage \"frontend\"; this file is on stage "
       "\"mission\""},
      {front(R"({"command": "kill", "unit": "p0"})"),
       "step 1 (\"kill\"): command belongs to stage \"mission\"; this file is on stage "
       "\"frontend\""},
      {front(R"({"command": "frame", "path": "a.png"})"),
       "step 1 (\"frame\"): command reached stage \"frontend\" in scenario version 10; this file "
       "declares version 9"},
      {step(R"({"command": "wait_ticks"})"),
       "step 1 (\"wait_ticks\"): missing parameter(s): ticks"},
      {step(R"({"command": "wait_ticks", "ticks": -5})"),
       "step 1 (\"wait_ticks\"): ticks must be positive"},
      {step(R"({"command": "wait_ticks", "ticks": 10000001})"),
       "step 1 (\"wait_ticks\"): wait_ticks of 10000001: at most 10000000 ticks a step"},
      {front(R"({"command": "key", "key": "a", "target": "t", "name": "n"})"),
       "step 1 (\"key\"): unexpected parameter(s): name, target"},
      {step(R"({"command": "place", "unit": "p0"})"),
       "step 1 (\"place\"): missing parameter(s): x, y"},
      {front(R"({"command": "frame", "path": "shots.png/x"})", 10),
       "step 1 (\"frame\"): frame path \"shots.png/x\": the file must end in .png"},
      {front(R"({"command": "frame", "path": "x.png.txt"})", 10),
       "step 1 (\"frame\"): frame path \"x.png.txt\": the file must end in .png"},
      {front(R"({"command": "pointer", "action": " HOVER ", "at": {"ground": true}})", 7),
       "step 1 (\"pointer\"): pointer hover requires scenario version 8"},
      {front(R"({"command": "pointer", "action": "click", "at": {"spell": 3}})", 7),
       "step 1 (\"pointer\"): at.spell requires scenario version 8"},
      {front(R"({"command": "wait_until", "until": {"control": "Start"}})", 6),
       "step 1 (\"wait_until\"): until.control requires scenario version 7"},
      {front(R"({"command": "assert_state", "state": {"spell_armed": false}})", 7),
       "step 1 (\"assert_state\"): quick-spell state assertions require scenario version 8"},
      {front(R"({"command": "assert_state", "state": {"mission": 0}})", 6),
       "step 1 (\"assert_state\"): state.mission, state.notice and state.town_place require "
       "scenario version 7"},
      {front(R"({"command": "assert_member", "member": {"xp": 4}})"),
       "step 1 (\"assert_member\"): assert_member requires member.id"},
  });
  // Accepted: both stages list wait_until, spell rides on any command, 0 counts as given.
  for (const std::string& ok :
       {step(R"({"command": "place", "unit": "p0", "x": 0, "y": 0})"),
        step(R"({"command": " Wait_Until ", "until": {"outcome": "decided"}})"),
        front(R"({"command": "save_edit"})"),
        front(R"({"command": "key", "key": "a", "spell": 4})"),
        front(R"({"command": "frame", "path": "shot.PNG"})", 10)}) {
    EXPECT_EQ(decodeError(ok), "(read)") << ok;
  }
}

TEST(HeadlessScenario, ClauseValidation) {
  auto step = [](const std::string& s) { return missionScenario(s); };
  auto front = [](const std::string& s) { return R"({"version": 9, "steps": [)" + s + "]}"; };
  auto pointer = [&](const std::string& at) {
    return front(R"({"command": "pointer", "action": "click", "at": )" + at + "}");
  };
  const std::string forms =
      "spell, doll_slot, doll_box, pack_cell, pack_code, ground, shop, shop_idle, "
      "world_map_mission, world_map_town, world_map_miss, document, tip_close";
  expectRefusals({
      // Orders.
      {step(R"({"command": "order", "unit": "p0", "order": "cast", "target": "u4", "spell": 0})"),
       "step 1 (\"order\"): order \"cast\" takes a spell, and 0 names no row"},
      {step(R"({"command": "order", "unit": "p0", "order": "autocast"})"),
       "step 1 (\"order\"): order \"autocast\" takes a spell, 0 clearing it"},
      {step(R"({"command": "order", "unit": "p0", "order": "Dance"})"),
       "step 1 (\"order\"): unknown order \"Dance\": want move, attack, cast, autocast, patrol, "
       "march, guard or stand"},
      {step(R"({"command": "order", "unit": "p0", "order": "Move", "x": 3})"),
       "step 1 (\"order\"): order \"move\" takes x and y"},
      {step(R"({"command": "order", "unit": "p0", "order": "attack", "target": "u4", "x": 1,
                "y": 2})"),
       "step 1 (\"order\"): order \"attack\" takes x and y"},
      {step(R"({"command": "order", "unit": "p0", "order": "guard", "y": 2})"),
       "step 1 (\"order\"): x and y are given together"},
      {step(R"({"command": "order", "unit": "p0", "order": "attack"})"),
       "step 1 (\"order\"): order \"attack\" takes target"},
      // Waits.
      {step(R"({"command": "wait_until", "until": {"dead": null}})"),
       "step 1 (\"wait_until\"): until is empty"},
      {step(R"({"command": "wait_until", "until": {"screen": "map"}})"),
       "step 1 (\"wait_until\"): until.screen, until.notice and until.control belong to stage "
       "\"frontend\""},
      {step(R"({"command": "wait_until", "until": {"unit": "p0", "within": {"radius": -1}}})"),
       "step 1 (\"wait_until\"): until.within.radius must not be negative"},
      {step(R"({"command": "wait_until", "until": {"outcome": "drawn"}})"),
       "step 1 (\"wait_until\"): unknown outcome \"drawn\": want won, lost, undecided or decided"},
      {step(
           R"({"command": "wait_until", "until": {"unit": "p0", "dead": true, "outcome": "won"}})"),
       "step 1 (\"wait_until\"): until names exactly one of within, dead or outcome"},
      {step(R"({"command": "wait_until", "until": {"dead": false}})"),
       "step 1 (\"wait_until\"): until.within and until.dead require until.unit; until.outcome "
       "forbids it"},
      {front(R"({"command": "wait_until", "until": {"unit": "p0"}})"),
       "step 1 (\"wait_until\"): until.unit, until.within, until.dead and until.outcome belong to "
       "stage \"mission\""},
      {front(R"({"command": "wait_until", "until": {"screen": "Shop"}})"),
       "step 1 (\"wait_until\"): unknown screen \"Shop\"; accepted screens: menu, picker, map, "
       "chargen, town, gamemenu, load, documents, ending"},
      {front(R"({"command": "wait_until", "until": {"control": "  "}})"),
       "step 1 (\"wait_until\"): until.control requires a nonempty label"},
      {front(R"({"command": "wait_until", "until": {"screen": "map", "notice": false}})"),
       "step 1 (\"wait_until\"): until names exactly one of screen, notice or control"},
      // Unit and world expectations.
      {step(R"({"command": "assert_unit", "unit": "p0", "expect": {"carries": []}})"),
       "step 1 (\"assert_unit\"): expect states nothing"},
      {step(R"({"command": "assert_unit", "unit": "p0", "expect": {"within": {"radius": -2}}})"),
       "step 1 (\"assert_unit\"): expect.within.radius must not be negative"},
      {step(R"({"command": "assert_unit", "unit": "p0", "expect": {"carries": [{"code": 0}]}})"),
       "step 1 (\"assert_unit\"): expect.carries[0] names item code 0, which is not an item"},
      {step(R"({"command": "assert_unit", "unit": "p0",
                "expect": {"carries": [{"code": 5, "absent": true, "count": 0}]}})"),
       "step 1 (\"assert_unit\"): expect.carries[0] states both absent and a count"},
      {step(R"({"command": "assert_world", "world": {"announced": []}})"),
       "step 1 (\"assert_world\"): world states nothing"},
      {step(R"({"command": "assert_world", "world": {"outcome": "tie"}})"),
       "step 1 (\"assert_world\"): unknown outcome \"tie\": want won, lost, undecided or decided"},
      // Pointer targets.
      {pointer(R"({"spell": 70000})"),
       "step 1 (\"pointer\"): at.spell 70000: expected a nonzero uint16 spell ID"},
      {pointer(R"({"doll_slot": 13})"),
       "step 1 (\"pointer\"): at.doll_slot 13: the doll has slots 1 to 12"},
      {pointer(R"({"pack_cell": -1})"),
       "step 1 (\"pointer\"): at.pack_cell -1: cells are counted from zero"},
      {pointer(R"({"document": "Up"})"),
       "step 1 (\"pointer\"): at.document \"Up\": left, right and ok are the three"},
      {pointer(R"({"shop": {"surface": "floor"}})"),
       "step 1 (\"pointer\"): at.shop.surface \"floor\": doll, doll_box, shelf, pack, table, "
       "picker_prev picker_next, shelf_pick, button and merchant are supported"},
      {pointer(R"({"shop": {"surface": "doll_box", "index": 2}})"),
       "step 1 (\"pointer\"): at.shop.surface doll_box names no particular slot; omit index"},
      {pointer(R"({"shop": {"surface": " Doll ", "code": 4}})"),
       "step 1 (\"pointer\"): at.shop.code names a pack, table or shelf cell, not the doll"},
      {pointer(R"({"ground": true, "document": "ok"})"),
       "step 1 (\"pointer\"): at names 2 forms; exactly one is required of: " + forms},
      {pointer(R"({"offset_x": 3, "offset_y": 4})"),
       "step 1 (\"pointer\"): at names 0 forms; exactly one is required of: " + forms},
      // Characters, inventories and shops.
      {front(R"({"command": "create_character", "character": {"difficulty": ""}})"),
       "step 1 (\"create_character\"): create_character: the character states nothing"},
      {front(R"({"command": "create_character", "character": {"difficulty": "mild"}})"),
       "step 1 (\"create_character\"): unknown difficulty \"mild\": want easy, normal or hard"},
      {front(R"({"command": "create_character", "character": {"stats": {"  ": 3}}})"),
       "step 1 (\"create_character\"): create_character: a statistic has no name"},
      {front(R"({"command": "create_character", "character": {"stats": {"Might": -1}}})"),
       "step 1 (\"create_character\"): create_character: statistic \"Might\" asks for -1"},
      {front(R"({"command": "assert_inventory", "inventory": {"figure": []}})"),
       "step 1 (\"assert_inventory\"): assert_inventory states nothing"},
      {front(
           R"({"command": "assert_inventory", "inventory": {"figure": [{"slot": 0, "empty": true}]}})"),
       "step 1 (\"assert_inventory\"): slot 0: equipment has slots 1 to 12"},
      {front(
           R"({"command": "assert_inventory", "inventory": {"equipment": [{"slot": 2, "empty": false}]}})"),
       "step 1 (\"assert_inventory\"): slot 2 states both a code and empty, or neither"},
      {front(R"({"command": "assert_shop", "shop": {"table": []}})"),
       "step 1 (\"assert_shop\"): assert_shop states nothing"},
      {front(
           R"({"command": "assert_shop", "shop": {"worn": [{"slot": 3, "code": 2, "empty": true}]}})"),
       "step 1 (\"assert_shop\"): slot 3 states both a code and empty, or neither"},
  });
  for (const std::string& ok :
       {pointer(R"({"doll_box": false, "doll_slot": 3})"),
        pointer(R"({"shop": {"surface": "doll_box", "index": 0}})"),
        front(R"({"command": "create_character", "character": {"stats": {"might": 4}}})"),
        front(R"({"command": "assert_inventory", "inventory": {"sacks": [{"code": 5}]}})"),
        step(R"({"command": "order", "unit": "p0", "order": "autocast", "spell": 0})"),
        step(R"({"command": "assert_unit", "unit": "p0", "expect": {"alive": false}})")}) {
    EXPECT_EQ(decodeError(ok), "(read)") << ok;
  }
}

TEST(HeadlessWorld, DescriptionValidation) {
  auto world = [](const std::string& body) {
    return R"({"version": 2, "stage": "mission", "assets": "synthetic", )" + body +
           R"(, "steps": [{"command": "report", "name": "r"}]})";
  };
  auto units = [&](const std::string& list, const std::string& spells = "[]") {
    return world(R"("world": {"width": 10, "height": 8, "units": )" + list + R"(, "spells": )" +
                 spells + "}");
  };
  const std::string one = R"([{"ref": "p0", "hp": 5}])";
  expectRefusals({
      {world(R"("mission": 0)"), "assets \"synthetic\" requires a world"},
      {world(R"("world": {"width": 0, "height": 3})"),
       "world.width and world.height must be positive"},
      {world(R"("world": {"width": 3, "height": 3})"), "world has no units"},
      {units(R"([{"ref": "p0", "hp": 5}, {"hp": 5}])"), "world.units[1] has no ref"},
      {units(R"([{"ref": "p0", "hp": 5}, {"ref": "p0", "hp": 5}])"),
       "world.units[1]: ref \"p0\" is used twice"},
      {units(R"([{"ref": "u1", "hp": 0}])"), "world.units[0] (u1): hp must be positive"},
      {units(R"([{"ref": "u1", "hp": 3, "max_hp": -1}])"),
       "world.units[0] (u1): max_hp must not be negative"},
      {units(R"([{"ref": "u1", "hp": 30, "max_hp": 20}])"),
       "world.units[0] (u1): hp 30 is above max_hp 20"},
      {units(R"([{"ref": "u1", "hp": 3, "x": 10, "y": 2}])"),
       "world.units[0] (u1): (10,2) is outside the world"},
      {units(R"([{"ref": "x1", "hp": 3}])"), "world.units[0]: unit \"x1\": want uNN, pN or eNN"},
      {units(R"([{"ref": "u-1", "hp": 3}])"),
       "world.units[0]: unit \"u-1\": \"-1\" is not a non-negative number"},
      {units(R"([{"ref": "u70000", "hp": 3}])"),
       "world.units[0]: unit \"u70000\": script id out of range"},
      {units(one, R"([{"id": 4, "arm": "burn"}])"),
       "world.spells[0] (id 4): arm \"burn\": want damage, heal or nothing"},
      {units(one, R"([{"id": 0}])"), "world.spells[0]: id 0 names no row"},
      {units(one, R"([{"id": 4}, {"id": 4, "arm": " HEAL "}])"),
       "world.spells[1]: id 4 is used twice"},
  });
  // u5 and u05 are different texts.
  EXPECT_EQ(decodeError(units(R"([{"ref": "u5", "hp": 3}, {"ref": "u05", "hp": 3}])")), "(read)");
}

TEST(HeadlessWorld, BuildsUnitsReferencesAndRelations) {
  HeadlessWorldSpec spec{
      .Width = 10,
      .Height = 8,
      .Seed = 9,
      .Units =
          {{.Ref = "u1", .X = 1, .Y = 1, .HP = 30},
           {.Ref = "e0", .X = 2, .Y = 1, .Owner = 2, .HP = 5, .MaxHP = 9, .KnownSpells = {3, 40}},
           {.Ref = "p1", .X = 3, .Y = 1, .Owner = 1, .HP = 4},
           {.Ref = "p0", .X = 4, .Y = 1, .Owner = 1, .HP = 4},
           {.Ref = "u5", .X = 5, .Y = 1, .HP = 4},
           {.Ref = "u05", .X = 6, .Y = 1, .HP = 4}},
      .Hostile = {{1, 2}, {0, 3}, {3, 50}}};
  // Spell books are checked by a topic not built yet; the bit set is tested without it.
  spec.Units[1].KnownSpells.clear();
  auto pw = BuildWorld(spec);
  ASSERT_TRUE(pw) << pw.error().message();
  const sim::World& w = pw->World;
  ASSERT_EQ(w.EntityView().size(), 6u);
  EXPECT_EQ(w.EntityView()[0].HP, 30);
  EXPECT_EQ(w.EntityView()[0].MaxHP, 30);  // max_hp 0 means hp
  EXPECT_EQ(w.EntityView()[1].MaxHP, 9);
  EXPECT_EQ(pw->Party, (std::vector<sim::EntityID>{3, 2}));
  EXPECT_TRUE(w.relations.Hostile(1, 2));
  EXPECT_FALSE(w.relations.Hostile(2, 1));

  struct Ref {
    std::string ref;
    std::string want;  // the identity, or the message
  } refs[] = {
      {"u1", "0"},
      {" e0 ", "0"},
      {"p0", "3"},
      {"p1", "2"},
      {"u5", "5"},  // the later unit holds a repeated script id
      {"e999", "999"},
      {"p3", "unit \"p3\": the party has 2 member(s)"},
      {"x1", "unit \"x1\": want uNN, pN or eNN"},
      {"u", "unit \"u\": want uNN, pN or eNN"},
      {"u-1", "unit \"u-1\": \"-1\" is not a non-negative number"},
      {"u70000", "unit \"u70000\": script id out of range"},
      {"u9", "unit \"u9\": this map's script names no unit 9"},
  };
  for (const Ref& r : refs) {
    auto id = pw->Resolve(r.ref);
    EXPECT_EQ(id ? std::to_string(*id) : id.error().message(), r.want) << r.ref;
  }
  auto names = pw->refNames();
  EXPECT_EQ(names[0], "u1");
  EXPECT_EQ(names[3], "p0");
  EXPECT_EQ(names[5], "u5");
  EXPECT_FALSE(names.contains(4));

  spec.Units[2].Ref = "p2";
  auto gap = BuildWorld(spec);
  ASSERT_FALSE(gap);
  EXPECT_EQ(gap.error().message(), "world declares p2 but no p1");
}

// A started mission's play world: the starting hero keeps the quest documents when the start
// placed it; a synthetic world names no holder.
TEST(HeadlessWorld, AnInstalledMissionIsWrappedWithItsQuestDocuments) {
  EXPECT_FALSE(NewPlayWorld(nullptr));
  Mission m;
  m.World = testkit::simWorld({testkit::simUnit(4, 1, 1), testkit::simUnit(5, 2, 1)});
  m.Start.IDs = {4, 5};
  m.Party.resize(2);
  struct Case {
    const char* name;
    int hero;  // the starting hero's place in the party, -1 for none
    std::size_t placed;
    sim::SackDocuments want;
  };
  for (const Case& c : {
           Case{"second member", 1, 2, {sim::kQuestDocuments, 5, true}},
           Case{"no starting hero", -1, 2, {sim::kQuestDocuments, 0, false}},
           Case{"hero not placed", 1, 1, {sim::kQuestDocuments, 0, false}},
       }) {
    SCOPED_TRACE(c.name);
    for (std::size_t i = 0; i < m.Party.size(); ++i) m.Party[i].StartingHero = c.hero == int(i);
    m.Start.IDs.resize(c.placed);
    auto pw = NewPlayWorld(&m);
    ASSERT_TRUE(pw);
    EXPECT_EQ(pw->Party, m.Start.IDs);
    EXPECT_EQ(pw->documents.Code, c.want.Code);
    EXPECT_EQ(pw->documents.Holder, c.want.Holder);
    EXPECT_EQ(pw->documents.Held, c.want.Held);
    EXPECT_FALSE(pw->ann);
    m.Start.IDs = {4, 5};
  }
  auto synthetic = BuildWorld(HeadlessWorldSpec{
      .Width = 4, .Height = 4, .Units = {{.Ref = "p0", .X = 1, .Y = 1, .HP = 3}}});
  ASSERT_TRUE(synthetic) << synthetic.error().message();
  EXPECT_EQ(synthetic->documents.Code, 0);
  EXPECT_FALSE(synthetic->documents.Held);
  // Nothing arms a synthetic world's announcer: its ticks raise no announcements.
  EXPECT_FALSE(synthetic->ann);
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(synthetic->StepTraced({}));
  EXPECT_TRUE(synthetic->announced.empty());
}

// A unit reports the selector of the first game-form group that binds it, else its own group.
TEST(HeadlessWorld, UnitsReportTheirGameFormGroupOrThePlacedOne) {
  PlayWorld pw;
  std::vector<sim::Entity> units = {testkit::simUnit(1, 1, 1), testkit::simUnit(2, 2, 1),
                                    testkit::simUnit(3, 3, 1)};
  for (sim::Entity& e : units) e.Group = 7;
  pw.World = testkit::simWorld(units);
  for (const sim::Entity& e : pw.World.entities) EXPECT_EQ(pw.registryGroupOrPlaced(e), 7u);
  sim::SavedGroup first;
  first.Selector = 9;
  first.Members = {{.Entity = 1, .Bound = true}, {.Entity = 2, .Bound = false}};
  sim::SavedGroup second;
  second.Selector = 4;
  second.Members = {{.Entity = 1, .Bound = true}, {.Entity = 3, .Bound = true}};
  pw.World.savedGroups = sim::SavedGroupState{.Groups = {first, second}};
  std::vector<std::uint32_t> reported;
  for (const sim::Entity& e : pw.World.entities) reported.push_back(pw.registryGroupOrPlaced(e));
  EXPECT_EQ(reported, (std::vector<std::uint32_t>{9, 7, 4}));
}

// Alive counts units living now; fallen counts only units that lived when the run began and the
// world still holds.
TEST(HeadlessWorld, CountsOfTheLivingAndTheFallen) {
  PlayWorld pw;
  std::vector<sim::Entity> units = {testkit::simUnit(1, 1, 1), testkit::simUnit(2, 2, 1),
                                    testkit::simUnit(3, 3, 1), testkit::simUnit(4, 4, 1)};
  units[1].HP = 0;  // dead before the run
  pw.World = testkit::simWorld(units);
  const HeadlessStartTable start = pw.startTable();
  EXPECT_EQ(headlessCounts(pw, start), (std::pair<std::int64_t, std::int64_t>{3, 0}));

  auto at = [&](sim::EntityID id) -> sim::Entity& {
    for (sim::Entity& e : pw.World.entities) {
      if (e.ID == id) return e;
    }
    throw std::runtime_error("no unit");
  };
  at(3).HP = 0;  // falls
  at(4).HP = 0;  // falls, then leaves the world
  std::erase_if(pw.World.entities, [](const sim::Entity& e) { return e.ID == 4; });
  pw.World.entities.push_back(testkit::simUnit(9, 5, 5));  // made during the run
  EXPECT_EQ(headlessCounts(pw, start), (std::pair<std::int64_t, std::int64_t>{2, 1}));
  pw.World.entities.back().HP = 0;  // a unit the start table never saw does not count as fallen
  EXPECT_EQ(headlessCounts(pw, start), (std::pair<std::int64_t, std::int64_t>{1, 1}));

  const HeadlessWorldState quiet = pw.worldState(start, false);
  EXPECT_EQ(quiet.Alive, 1);
  EXPECT_EQ(quiet.Fallen, 1);
  EXPECT_TRUE(quiet.Units.empty());
  const HeadlessWorldState report = pw.worldState(start, true);
  ASSERT_EQ(report.Units.size(), 4u);
  EXPECT_EQ(report.Units[2].Entity, 3u);
  EXPECT_EQ(report.Units[2].HP, 0);
  EXPECT_EQ(report.Hash, quiet.Hash);

  for (const auto& [outcome, name] : std::vector<std::pair<std::uint8_t, std::string>>{
           {0, "undecided"}, {1, "won"}, {2, "lost"}, {3, "undecided"}, {255, "undecided"}}) {
    EXPECT_EQ(headlessOutcomeName(outcome), name) << int(outcome);
  }
}

// Runs a scenario text on its synthetic world; answers the events, the lines and the outcome.
struct RunOutput {
  std::string events;
  std::string lines;
  std::string failure;
};

RunOutput runText(const std::string& text, const std::function<void(PlayWorld&)>& prepare = {}) {
  auto sc = DecodeHeadlessScenario(text, "/");
  if (!sc) return {"", "", "read: " + sc.error().message()};
  auto pw = BuildWorld(sc->World);
  if (!pw) return {"", "", "build: " + pw.error().message()};
  if (prepare) prepare(*pw);
  std::ostringstream out, err;
  auto st = RunPlayScenario(*pw, out, err, *sc);
  return {out.str(), err.str(), st ? "" : st.error().message()};
}

TEST(HeadlessRun, ReportWritesTheEventLineAndUnits) {
  RunOutput r = runText(missionScenario(R"({"command": "Report", "name": "a<b>&c"})"));
  EXPECT_EQ(r.failure, "");
  EXPECT_TRUE(r.events.starts_with(
      R"({"step":1,"command":"report","name":"a\u003cb\u003e\u0026c","world":{"tick":0,)"
      R"("outcome":"undecided","alive":3,"fallen":0,"unsupported":0,"reached_unsupported":0,)"
      R"("hash":)"))
      << r.events;
  EXPECT_NE(r.events.find(R"("units":[{"ref":"p0","entity":0,"x":1,"y":1,"hp":20,"max_hp":30,)"
                          R"("owner":1,"group":0},{"ref":"u4","entity":1,)"),
            std::string::npos)
      << r.events;
  EXPECT_EQ(r.events.find("census"), std::string::npos);
  EXPECT_EQ(r.events.back(), '\n');
  const std::string lines = r.lines;
  EXPECT_TRUE(
      lines.starts_with("[1] report       tick=0 outcome=undecided alive=3 fallen=0 "
                        "unsupported=0 reached=0 hash="))
      << lines;
  EXPECT_NE(lines.find("  a<b>&c\n    p0     entity=0 (1,1) hp=20/30 slot=1 group=0\n"
                       "    u4     entity=1 (8,8) hp=10/10 slot=2 group=0\n"
                       "           entity=2 (5,1) hp=7/7 slot=2 group=0\n"),
            std::string::npos)
      << lines;
}

TEST(HeadlessRun, WaitsEndOnTheirConditionsAndBudgets) {
  struct Case {
    std::string steps;
    std::string failure;
    std::string detail;  // a text the lines hold
  } cases[] = {
      {R"({"command": "order", "unit": "p0", "order": "move", "x": 4, "y": 1},
          {"command": "wait_until", "until": {"unit": "p0", "within": {"x": 4, "y": 1}}})",
       "", "p0 within 0 of (4,1) after "},
      {R"({"command": "wait_until", "until": {"unit": "p0", "dead": false}})", "",
       "p0 dead=false after 0 tick(s)"},
      {R"({"command": "wait_until", "until": {"unit": "e99", "dead": true}})", "",
       "e99 dead=true after 0 tick(s)"},
      {R"({"command": "wait_until", "until": {"unit": "p0", "within": {"x": 9, "y": 9, "radius": 2}}, "ticks": 5})",
       "step 1 (wait_until): p0 within 2 of (9,9) did not hold within 5 tick(s)", ""},
      {R"({"command": "wait_until", "until": {"unit": "p7", "dead": true}})",
       "step 1 (wait_until): unit \"p7\": the party has 1 member(s)", ""},
      {R"({"command": "wait_ticks", "ticks": 7})", "", "[1] wait_ticks   tick=7 "},
  };
  for (const Case& c : cases) {
    RunOutput r = runText(missionScenario(c.steps));
    EXPECT_EQ(r.failure, c.failure) << c.steps;
    EXPECT_NE(r.lines.find(c.detail), std::string::npos) << r.lines;
  }
  // A failed wait has stepped its whole budget.
  RunOutput budget = runText(missionScenario(
      R"({"command": "wait_until", "until": {"unit": "p0", "dead": true}, "ticks": 5},
         {"command": "report", "name": "never"})"));
  EXPECT_EQ(budget.events, "");

  // A decided mission stops wait_ticks early and fails a wait with its outcome.
  auto won = [](PlayWorld& pw) { pw.World.outcome = 2; };
  RunOutput decided = runText(missionScenario(R"({"command": "wait_ticks", "ticks": 100},
      {"command": "wait_until", "until": {"outcome": "decided"}},
      {"command": "wait_until", "until": {"unit": "p0", "dead": true}})"),
                              won);
  EXPECT_EQ(decided.failure,
            "step 3 (wait_until): p0 dead=true did not hold; the mission was decided lost at tick "
            "0");
  EXPECT_NE(decided.lines.find("[1] wait_ticks   tick=0 outcome=lost"), std::string::npos)
      << decided.lines;
  EXPECT_NE(decided.lines.find("outcome decided after 0 tick(s)"), std::string::npos);
}

TEST(HeadlessRun, AssertionsPassAndFailWithTheirWords) {
  struct Case {
    std::string expect;
    std::string failure;
  } units[] = {
      {R"({"alive": true, "x": 1, "y": 1, "hp_at_least": 20, "hp_at_most": 20, "owner": 1,
           "group": 0, "autocast": 0, "mana_at_most": 0, "within": {"x": 2, "y": 2, "radius": 1}})",
       ""},
      {R"({"alive": false})", "unit p0 alive = true, want false"},
      {R"({"x": 2})", "unit p0 x = 1, want 2"},
      {R"({"y": 0})", "unit p0 y = 1, want 0"},
      {R"({"within": {"x": 4, "y": 4, "radius": 2}})", "unit p0 at (1,1) is not within 2 of (4,4)"},
      {R"({"hp_at_least": 21})", "unit p0 hp = 20, want at least 21"},
      {R"({"hp_at_most": 19})", "unit p0 hp = 20, want at most 19"},
      {R"({"owner": 2})", "unit p0 owner = 1, want 2"},
      {R"({"group": 3})", "unit p0 group = 0, want 3"},
      {R"({"mana_at_least": 1})", "unit p0 mana = 0, want at least 1"},
      {R"({"autocast": 7})", "unit p0 autocast = 0, want 7"},
      {R"({"carries": [{"code": 3612}]})", "unit p0 carries no item code 3612 (0x0e1c)"},
      {R"({"carries": [{"code": 12, "count": 0}, {"code": 13, "absent": true}]})", ""},
  };
  for (const Case& c : units) {
    RunOutput r = runText(
        missionScenario(R"({"command": "assert_unit", "unit": "p0", "expect": )" + c.expect + "}"));
    EXPECT_EQ(r.failure, c.failure.empty() ? "" : "step 1 (assert_unit): " + c.failure) << c.expect;
  }
  // A unit the world does not hold is not alive, and has no other state.
  RunOutput gone = runText(missionScenario(
      R"({"command": "assert_unit", "unit": "e40", "expect": {"alive": false}},
         {"command": "assert_unit", "unit": "e40", "expect": {"alive": false, "x": 1}})"));
  EXPECT_EQ(gone.failure, "step 2 (assert_unit): unit e40: the world holds no entity 40");

  Case worlds[] = {
      {R"({"outcome": "undecided", "tick_at_least": 0, "tick_at_most": 0, "alive_at_least": 3,
           "fallen_at_most": 0, "unsupported_at_most": 0, "reached_unsupported_at_most": 0,
           "not_latched": [-1, 0, 5000]})",
       ""},
      {R"({"outcome": "Won"})", "outcome = undecided, want Won"},
      {R"({"tick_at_least": 1})", "tick = 0, want at least 1"},
      {R"({"alive_at_least": 4})", "alive = 3, want at least 4"},
      {R"({"latched": [-1]})", "latch -1 is not set"},
      {R"({"announced": [12]})", "the drive raised announcements [], want [12]"},
  };
  for (const Case& c : worlds) {
    RunOutput r =
        runText(missionScenario(R"({"command": "assert_world", "world": )" + c.expect + "}"));
    EXPECT_EQ(r.failure, c.failure.empty() ? "" : "step 1 (assert_world): " + c.failure)
        << c.expect;
  }
  auto latched = [](PlayWorld& pw) {
    pw.World.latches[7] = 1;
    pw.World.tick = 12;
  };
  RunOutput l =
      runText(missionScenario(
                  R"({"command": "assert_world", "world": {"latched": [7], "tick_at_most": 11}})"),
              latched);
  EXPECT_EQ(l.failure, "step 1 (assert_world): tick = 12, want at most 11");
  l = runText(missionScenario(R"({"command": "assert_world", "world": {"not_latched": [7]}})"),
              latched);
  EXPECT_EQ(l.failure, "step 1 (assert_world): latch 7 is set");
}

TEST(HeadlessRun, HealPlaceAndTheirRefusals) {
  RunOutput r = runText(missionScenario(R"({"command": "heal", "unit": "p0"},
      {"command": "assert_unit", "unit": "p0", "expect": {"hp_at_least": 30}},
      {"command": "place", "unit": "u4", "x": 1, "y": 1},
      {"command": "assert_unit", "unit": "u4", "expect": {"within": {"x": 1, "y": 1, "radius": 2}}},
      {"command": "pick_item", "unit": "p0", "x": 3, "y": 3})"));
  EXPECT_EQ(r.failure, "step 5 (pick_item): pick_item: (3,3) holds no sack");
  EXPECT_NE(r.lines.find("[1] heal         tick=1 "), std::string::npos) << r.lines;
  EXPECT_NE(r.lines.find("  u4 near (1,1) at ("), std::string::npos) << r.lines;
  // The refused pick_item stepped nothing.
  EXPECT_NE(r.lines.find("[4] assert_unit  tick=2 "), std::string::npos) << r.lines;

  struct Case {
    std::string step;
    std::string failure;
  } refusals[] = {
      {R"({"command": "place", "unit": "p0", "x": 12, "y": 0})",
       "step 1 (place): sim: HeadlessPlace anchor (12,0) is outside 12x10"},
      {R"({"command": "place", "unit": "e9", "x": 1, "y": 0})",
       "step 1 (place): sim: HeadlessPlace names entity 9, which this world does not hold"},
      {R"({"command": "heal", "unit": "e9"})",
       "step 1 (heal): sim: HeadlessHeal names entity 9, which this world does not hold"},
      {R"({"command": "kill", "unit": "e9"})",
       "step 1 (kill): sim: HeadlessKill names entity 9, which this world does not hold"},
      {R"({"command": "kill_player", "player": 7})",
       "step 1 (kill_player): sim: HeadlessKillPlayer names player 7, which owns no entity in "
       "this world"},
      {R"({"command": "order", "unit": "p0", "order": "attack", "target": "u9"})",
       "step 1 (order): unit \"u9\": this map's script names no unit 9"},
  };
  for (const Case& c : refusals) {
    RunOutput f = runText(missionScenario(c.step));
    EXPECT_EQ(f.failure, c.failure) << c.step;
    EXPECT_EQ(f.events, "");
  }
}

TEST(HeadlessOps, KillHealAndLatchesOnTheWorld) {
  HeadlessWorldSpec spec{.Width = 6,
                         .Height = 6,
                         .Units = {{.Ref = "p0", .X = 1, .Y = 1, .Owner = 1, .HP = 5},
                                   {.Ref = "p1", .X = 2, .Y = 1, .Owner = 1, .HP = 5},
                                   {.Ref = "u1", .X = 3, .Y = 1, .Owner = 2, .HP = 5}}};
  auto pw = BuildWorld(spec);
  ASSERT_TRUE(pw);
  sim::World& w = pw->World;
  w.entities[1].HP = -12;  // already past the cutoff: killing it changes nothing
  auto killed = sim::HeadlessKillPlayer(w, 1);
  ASSERT_TRUE(killed);
  EXPECT_EQ(*killed, 1);
  EXPECT_EQ(w.entities[0].HP, -10);
  EXPECT_EQ(w.entities[1].HP, -12);
  EXPECT_EQ(w.entities[2].HP, 5);
  auto heal = sim::HeadlessHeal(w, 0);
  ASSERT_FALSE(heal);
  EXPECT_EQ(heal.error().message(),
            "sim: HeadlessHeal entity 0 at -10/5 is not a restorative target");
  w.entities[2].MaxHP = 0;
  EXPECT_EQ(sim::HeadlessKill(w, 2).error().message(),
            "sim: HeadlessKill entity 2 has no ordinary health system");
  w.latchTail = {0, 1};
  EXPECT_TRUE(sim::ScriptLatched(w, 1001));
  EXPECT_FALSE(sim::ScriptLatched(w, 1000));
  EXPECT_FALSE(sim::ScriptLatched(w, 1002));
  EXPECT_FALSE(sim::ScriptLatched(w, -1));
}

TEST(HeadlessRun, TheCensusCountsScriptArmsThisBuildCannotRun) {
  // One trigger fires every pass and runs an instant this build cannot run, then one it can.
  sim::ScriptTrigger t = sim::emptyTrigger();
  t.Instants[0] = 0;
  t.Instants[1] = 1;
  auto script = sim::NewScript({}, {{.Op = 0x7123}, {.Op = 4}}, {t});
  ASSERT_TRUE(script) << script.error().message();
  PlayWorld pw;
  pw.World = testkit::simWorld({testkit::simUnit(1, 2, 2)}, *script);
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(pw.StepTraced({}));
  ASSERT_EQ(pw.Instants.size(), 1u);
  EXPECT_EQ(pw.Instants.begin()->first, 0x7123);
  EXPECT_GE(pw.Instants.begin()->second, 1);
  EXPECT_EQ(pw.censusTotal(), pw.Instants.begin()->second);
  const std::vector<HeadlessGapCount> rows = pw.rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Kind, "instant");

  // The world state counts the program's unrunnable arm and the arms the drive reached.
  auto sc = DecodeHeadlessScenario(
      missionScenario(R"({"command": "assert_world", "world": {"unsupported_at_most": 0}})"), "/");
  ASSERT_TRUE(sc) << sc.error().message();
  std::ostringstream out, err;
  const Status st = RunPlayScenario(pw, out, err, *sc);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(),
            "step 1 (assert_world): script has 1 arm(s) this build cannot run, want at most 0");
  sc = DecodeHeadlessScenario(missionScenario(R"({"command": "report", "name": "census"})"), "/");
  ASSERT_TRUE(sc) << sc.error().message();
  ASSERT_TRUE(RunPlayScenario(pw, out, err, *sc));
  EXPECT_NE(err.str().find(gofmt::sprintf(" unsupported=1 reached=%d ", pw.censusTotal())),
            std::string::npos)
      << err.str();
  EXPECT_NE(out.str().find(R"("census":[{"kind":"instant","op":28963,"times":)"), std::string::npos)
      << out.str();
}

TEST(HeadlessRun, TheFrontEndAndInstallStagesSayWhatTheyLack) {
  auto sc = DecodeHeadlessScenario(R"({"version": 2, "stage": "mission", "mission": 3,
                                       "steps": [{"command": "report", "name": "r"}]})",
                                   "/");
  ASSERT_TRUE(sc);
  EXPECT_EQ(StartScenarioMission(nullptr, *sc).error().message(), "mission stage: no archives");
  auto archives = std::make_shared<const installinfo::Archives>();
  // Archives without files: the definitions cannot load, and say so.
  EXPECT_EQ(StartScenarioMission(archives, *sc).error().message(),
            "read world/data/data.bin: readfile world/data/data.bin: file does not exist");
  PlayWorld pw;
  std::ostringstream out;
  HeadlessScenario front = *sc;
  front.Stage = "";
  front.Mission = 0;
  front.Steps = {HeadlessStep{.Command = "save"}};
  EXPECT_EQ(RunPlayScenario(pw, out, out, front).error().message(),
            "play run: scenario is on stage \"frontend\"");
}

// The examples folder: each example runs twice to the same events, and to its golden files.
std::string sourceDir() {
  if (const char* s = std::getenv("VELLMARK_SOURCE_DIR")) return s;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
  return exe.parent_path().parent_path().parent_path().parent_path().parent_path().string();
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(HeadlessExamples, RunTheSameEveryTimeAndMatchTheirGoldenFiles) {
  const std::string root = sourceDir();
  const bool update = std::getenv("VELLMARK_UPDATE_GOLDEN") != nullptr;
  for (const char* name : {"skirmish", "walk", "kill_place"}) {
    const std::string file = root + "/examples/" + name + ".json";
    auto sc = ReadHeadlessScenario(file);
    ASSERT_TRUE(sc) << file << ": " << sc.error().message();
    std::string runs[2];
    for (std::string& text : runs) {
      auto pw = BuildWorld(sc->World);
      ASSERT_TRUE(pw) << pw.error().message();
      std::ostringstream out, err;
      auto st = RunPlayScenario(*pw, out, err, *sc);
      text = out.str() + "--- lines\n" + err.str() + "--- " +
             (st ? std::string("finished") : "failed: " + st.error().message()) + "\n";
    }
    EXPECT_EQ(runs[0], runs[1]) << name;
    const std::string golden = root + "/src/game/testdata/headless/" + name + ".golden";
    if (update) std::ofstream(golden, std::ios::binary) << runs[0];
    EXPECT_EQ(runs[0], readFile(golden)) << name << ": rerun with VELLMARK_UPDATE_GOLDEN=1 to "
                                         << "rewrite " << golden;
  }
}

}  // namespace
}  // namespace vellmark::game
