#include <gtest/gtest.h>

#include <string>

#include "sim/script.h"
#include "sim/scripts.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using testkit::simUnit;

World scripted(ScriptRef program, std::vector<Entity> units = {}) {
  World w = testkit::simWorld(std::move(units), program);
  initializeKES2Script(w);
  fitScriptState(w);
  if (w.game.scriptSeed.value != 0) {
    setRegisterAt(w, w.game.scriptSeed.seedRegister, w.game.scriptSeed.value);
  }
  presetRegisters(w);
  return w;
}

std::string stateMessage(const Status& s) {
  return s ? std::string("no error") : s.error().message();
}

TEST(ScriptState, RegistersFollowTheDialectAndTheMachine) {
  World first = scripted(*NewScript({}, {}, {}));
  setRegisterAt(first, 150, 7);
  EXPECT_EQ(registerAt(first, 150), 0);
  EXPECT_TRUE(first.scriptVars.empty());

  World second = scripted(*NewKES2Script({}, {}, {}));
  EXPECT_EQ(second.scriptVars.size(), 900u);
  EXPECT_EQ(registerAt(second, 901), 1);  // the second game's preset
  setRegisterAt(second, 901, 5);
  EXPECT_EQ(second.scriptVars[801], 5);
  EXPECT_EQ(ScriptRegistersBeyond(second).size(), 900u);
  EXPECT_EQ(ScriptRegistersBeyond(second)[801], 5);
  EXPECT_EQ(ScriptCounters(second), (std::pair<std::int64_t, std::int64_t>{0, 0}));
  EXPECT_EQ(registerAt(second, -1), 0);
  EXPECT_EQ(registerAt(second, 1000), 0);

  World ext =
      scripted(*NewExtendedScript(0, 120, {{.Op = 0x10002, .Register = 0, .Args = {9}}}, {}, {}));
  EXPECT_EQ(ext.scriptVars.size(), 20u);
  EXPECT_TRUE(ScriptRegistersBeyond(ext).empty());
  setRegisterAt(ext, 119, 4);
  setRegisterAt(ext, 120, 4);
  EXPECT_EQ(registerAt(ext, 119), 4);
  EXPECT_EQ(registerAt(ext, 120), 0);
  EXPECT_EQ(checkResult(ext, -1), 0);
  EXPECT_EQ(checkResult(ext, 0), 9);  // the constant lands in the results, not register 0
  EXPECT_EQ(ext.registers[0], 0);
}

TEST(ScriptState, ConstantsArePresetBeforeTheFirstPass) {
  World w = scripted(*NewScript({{.Op = 0x10002, .Register = 4, .Args = {11}},
                                 {.Op = 5, .Register = 5},
                                 {.Op = 0x10002, .Register = 6, .Args = {-2}}},
                                {}, {}));
  EXPECT_EQ(w.registers[4], 11);
  EXPECT_EQ(w.registers[6], -2);
  EXPECT_EQ(w.registers[5], 0);
}

TEST(ScriptState, LatchesBeyondTheArrayLiveInTheTail) {
  World plain = scripted(*NewScript({}, {}, {}));
  EXPECT_FALSE(ScriptLatched(plain, 1000));
  ScriptTrigger t = emptyTrigger();
  t.Latch = 1500;
  World ext = scripted(*NewExtendedScript(0, 0, {}, {}, {t}));
  EXPECT_EQ(ext.latchTail.size(), 501u);
  setLatch(ext, 1500, true);
  EXPECT_TRUE(ScriptLatched(ext, 1500));
  EXPECT_FALSE(ScriptLatched(ext, 1501));
}

TEST(ScriptState, ExtendedSnapshotsRestoreOrRefuseWhole) {
  World plain = scripted(*NewScript({}, {}, {}));
  ASSERT_TRUE(SeatScriptGlobals(plain, {{3, 30}}));
  const ScriptExtendedState only_globals = ScriptExtendedStateOf(plain);
  EXPECT_EQ(only_globals, (ScriptExtendedState{.Globals = {{3, 30}}}));
  EXPECT_TRUE(RestoreScriptExtendedState(plain, only_globals));

  const ScriptCheck c{.Op = 5, .Register = 0};
  World ext = scripted(*NewExtendedScript(
      0, 102, {c, {.Op = 5, .Register = 1}, {.Op = 5, .Register = 2}, {.Op = 5, .Register = 3}}, {},
      {}));
  ScriptExtendedState s = ScriptExtendedStateOf(ext);
  EXPECT_EQ(s.Variables.size(), 2u);
  EXPECT_EQ(s.Results.size(), 4u);
  EXPECT_TRUE(s.Cells.empty());
  s.Variables = {5, 6};
  s.Globals = {{1, 1}};
  ASSERT_TRUE(RestoreScriptExtendedState(ext, s));
  EXPECT_EQ(ext.scriptVars, (std::vector<std::int32_t>{5, 6}));
  EXPECT_EQ(ext.scriptCells.size(), 4u);
  EXPECT_EQ(ext.globals, (std::vector<ScriptGlobal>{{1, 1}}));

  struct Case {
    const char* name;
    std::function<void(ScriptExtendedState&)> edit;
    const char* error;
  };
  const Case cases[] = {
      {"variables", [](ScriptExtendedState& x) { x.Variables.push_back(0); },
       "sim: extended script state holds 3 variables, 4 results and 0 latches, the program 2, 4 "
       "and 0"},
      {"cells", [](ScriptExtendedState& x) { x.Cells.resize(3); },
       "sim: extended script state holds 3 remembered cells, the program 4"},
      {"globals",
       [](ScriptExtendedState& x) {
         x.Globals = {{2, 0}, {2, 1}};
       },
       "sim: global 2 stands twice or out of order"},
  };
  for (const Case& k : cases) {
    ScriptExtendedState bad = ScriptExtendedStateOf(ext);
    k.edit(bad);
    EXPECT_EQ(stateMessage(RestoreScriptExtendedState(ext, bad)), k.error) << k.name;
    EXPECT_EQ(ext.globals, (std::vector<ScriptGlobal>{{1, 1}})) << k.name;
  }
  ScriptTrigger t = emptyTrigger();
  t.Latch = 1000;
  World latched = scripted(*NewExtendedScript(0, 0, {}, {}, {t}));
  ScriptExtendedState two = ScriptExtendedStateOf(latched);
  two.Latches = {2};
  EXPECT_EQ(stateMessage(RestoreScriptExtendedState(latched, two)),
            "sim: an extended script latch is neither 0 nor 1");
}

TEST(ScriptState, UndyingUnits) {
  Entity downed = simUnit(2, 0, 0);
  downed.HP = 0;
  downed.Undying = true;
  World w = scripted(nullptr, {simUnit(1, 0, 0), downed, simUnit(3, 0, 0)});
  w.entities[2].HP = -4;
  ASSERT_TRUE(setUndying(w, 0, true));
  EXPECT_TRUE(w.entities[0].Undying);
  ASSERT_TRUE(setUndying(w, 2, true));
  EXPECT_FALSE(w.entities[2].Undying);  // not alive: stays as it is
  ASSERT_TRUE(setUndying(w, 0, false));
  EXPECT_FALSE(w.entities[0].Undying);
  // Clearing the flag of a unit at 0 health fells it (through the death topic).
  ASSERT_TRUE(setUndying(w, 1, false));
  EXPECT_FALSE(w.entities[1].Undying);
  EXPECT_EQ(w.entities[1].Decay, 1);
}

TEST(ScriptRestore, BindingsFillOnlyMissingUnits) {
  const std::vector<ScriptCheck> checks = {{.Op = 5, .Register = 0},
                                           {.Op = 6, .Register = 1, .Unit = 4, .HasUnit = true}};
  const std::vector<ScriptInstant> instants = {{.Op = 16}};
  const ScriptRef expected = *NewScript(checks, instants, {});
  auto bound_with = [&](auto edit) {
    auto c = checks;
    auto i = instants;
    edit(c, i);
    return *NewScript(c, i, {});
  };
  using C = std::vector<ScriptCheck>;
  using I = std::vector<ScriptInstant>;
  const ScriptRef fills = bound_with([](C& c, I& i) {
    c[0].Unit = 900;
    c[0].HasUnit = true;
    c[1].Unit2 = 901;
    c[1].HasUnit2 = true;
    i[0].Unit = 950;
    i[0].HasUnit = true;
  });
  struct Case {
    const char* name;
    ScriptRef world_program;
    ScriptRef bound;
    bool adopted;
  };
  const Case cases[] = {
      {"identical", expected, expected, false},
      {"other unit", expected, bound_with([](C& c, I&) { c[1].Unit = 5; }), false},
      {"other argument", expected, bound_with([](C& c, I&) {
         c[0].Unit = 900;
         c[0].HasUnit = true;
         c[0].Args[1] = 1;
       }),
       false},
      {"late flag", expected, bound_with([](C& c, I&) {
         c[0].Unit = 900;
         c[0].HasUnit = true;
         c[0].Late = true;
       }),
       false},
      {"world runs another program", fills, fills, false},
      {"fills", expected, fills, true},
  };
  for (const Case& k : cases) {
    World w = scripted(k.world_program);
    EXPECT_EQ(RestoreScriptBindings(w, expected, k.bound), k.adopted) << k.name;
    EXPECT_TRUE(sameScriptProgram(*w.script, k.adopted ? *fills : *k.world_program)) << k.name;
    if (k.adopted) {
      EXPECT_GT(w.entityIDFloor, 950u);
    }
  }
}

TEST(ScriptRestore, AWholeProgramKeepsTheDialect) {
  World first = scripted(nullptr);
  EXPECT_EQ(stateMessage(RestoreScriptProgram(first, *NewKES2Script({}, {}, {}))),
            "sim: cannot change restored script dialect");
  EXPECT_EQ(stateMessage(RestoreScriptProgram(first, nullptr)),
            "sim: cannot restore an absent script program");
  ASSERT_TRUE(RestoreScriptProgram(
      first, *NewScript({{.Op = 5, .Register = 0, .Unit = 77, .HasUnit = true}}, {}, {})));
  EXPECT_EQ(first.script->Checks().size(), 1u);
  EXPECT_GT(first.entityIDFloor, 77u);
}

TEST(SecondGameScript, TheBankAndTheActivityList) {
  World first = scripted(*NewScript({}, {}, {}));
  EXPECT_EQ(KES2ScenarioValue(first, 768), (std::pair<std::int32_t, bool>{0, false}));
  EXPECT_FALSE(SetKES2ScenarioState(first, newScenarioBank()));

  Entity a = simUnit(1, 0, 0, 2);
  a.Group = 5;
  Entity b = simUnit(2, 0, 0, 3);
  b.Group = 5;
  World w = testkit::simWorld({a, b}, *NewKES2Script({}, {}, {}));
  w.groups = {{.owner = 2, .group = 5}, {.owner = 3, .group = 5}};
  initializeKES2Script(w);
  fitScriptState(w);
  ASSERT_TRUE(w.kes2);
  EXPECT_EQ(KES2ScenarioValue(w, 768), (std::pair<std::int32_t, bool>{10, true}));
  EXPECT_EQ(KES2ScenarioValue(w, 767), (std::pair<std::int32_t, bool>{0, true}));
  EXPECT_EQ(KES2ScenarioValue(w, 1024).second, false);
  setKES2GroupForced(w, 3, 5, true);
  setKES2GroupForced(w, 4, 5, true);  // not listed: nothing added
  EXPECT_EQ(w.kes2->Groups, (std::vector<Kes2GroupActivity>{{2, 5, false}, {3, 5, true}}));
  // Releasing a group affects only the largest owner's entry.
  setKES2GroupForced(w, 2, 5, true);
  ASSERT_TRUE(runInstantObserved(w, nullptr, {.Op = 39, .Group = 5, .HasGroup = true}));
  EXPECT_EQ(w.kes2->Groups, (std::vector<Kes2GroupActivity>{{2, 5, true}, {3, 5, false}}));
}

TEST(SecondGameScript, RowsOfChecksAndInstants) {
  World w = scripted(*NewKES2Script({}, {}, {}), {simUnit(1, 3, 4)});
  w.kes2->Scenario[0] = 17;
  w.structures = {{.ID = 1, .Field42 = 5, .Owner = 2},
                  {.ID = 2, .Field42 = 40000, .Owner = 2},
                  {.ID = 3, .Field42 = 1, .Owner = 3}};
  w.attached = {{.Target = 1, .Spell = 35}};
  auto value = [&](ScriptCheck c) {
    c.Register = 10;
    w.registers[10] = -99;
    const Status s = runCheck(w, 0, nullptr, c);
    EXPECT_TRUE(s) << stateMessage(s);
    return w.registers[10];
  };
  EXPECT_EQ(value({.Op = 20, .Player = 2, .HasPlayer = true}), 1);
  EXPECT_EQ(value({.Op = 20}), -99);
  EXPECT_EQ(value({.Op = 23, .Args = {0}}), 17);
  EXPECT_EQ(value({.Op = 24, .Args = {-752}}), 17);
  EXPECT_EQ(value({.Op = 24, .Args = {16}}), 10);
  EXPECT_EQ(value({.Op = 24, .Args = {272}}), 0);
  EXPECT_EQ(value({.Op = 25, .Args = {3, 4, 2}}), 0);
  EXPECT_EQ(value({.Op = 26, .Args = {3}, .Unit = 1, .HasUnit = true}), 1);
  EXPECT_EQ(value({.Op = 26, .Args = {4}, .Unit = 1, .HasUnit = true}), 0);
  EXPECT_EQ(value({.Op = 26, .Args = {3}, .Unit = 9, .HasUnit = true}), -99);
  EXPECT_EQ(value({.Op = 27, .Args = {0, 3, 4}, .Unit = 1, .HasUnit = true}), 1);
  EXPECT_EQ(value({.Op = 27, .Args = {0, 3, 5}, .Unit = 1, .HasUnit = true}), 0);

  CastObservation obs;
  auto instant = [&](ScriptInstant in) {
    const Status s = runInstantObserved(w, &obs, in);
    EXPECT_TRUE(s) << stateMessage(s);
  };
  instant({.Op = 1});
  instant({.Op = 1});
  EXPECT_EQ(registerAt(w, 902), 2);
  instant({.Op = 5, .Args = {7}});
  EXPECT_EQ(w.lost, 7u);
  instant({.Op = 35, .Args = {1023, -6}});
  instant({.Op = 35, .Args = {1024, 1}});
  EXPECT_EQ(w.kes2->Scenario[1023], -6);
  // Objective 3 through its requests.
  const std::size_t e = 752 + 3;
  struct Step {
    std::int32_t request;
    std::int32_t before;
    std::int32_t after;
    std::vector<std::int32_t> said;
  };
  for (const Step& s :
       {Step{1, 0, 1, {}}, Step{1, 3, 3, {}}, Step{2, 0, 3, {253}}, Step{2, 3, 3, {}},
        Step{2, 4, 4, {}}, Step{4, 3, 5, {254}}, Step{2, 5, 3, {253}}, Step{9, 1, 9, {}}}) {
    w.kes2->Scenario[e] = s.before;
    obs.scriptMessages.clear();
    instant({.Op = 36, .Args = {3, s.request}});
    EXPECT_EQ(w.kes2->Scenario[e], s.after) << s.request << " on " << s.before;
    EXPECT_EQ(obs.scriptMessages, s.said) << s.request << " on " << s.before;
  }
  obs.scriptMessages.clear();
  instant({.Op = 2, .Args = {41}});
  EXPECT_EQ(obs.scriptMessages, (std::vector<std::int32_t>{41}));
}

}  // namespace
}  // namespace vellmark::sim
