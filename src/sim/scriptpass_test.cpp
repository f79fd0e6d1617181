#include <gtest/gtest.h>

#include <string>

#include "sim/script.h"
#include "sim/scripts.h"
#include "sim/scripttrace.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using testkit::simUnit;

// A world of the program's dialect, prepared as a mission start prepares it.
World scripted(const Result<ScriptRef>& program, std::vector<Entity> units = {}) {
  EXPECT_TRUE(program) << (program ? "" : program.error().message());
  World w = testkit::simWorld(std::move(units), program ? *program : nullptr);
  initializeKES2Script(w);
  fitScriptState(w);
  if (w.game.scriptSeed.value != 0) {
    setRegisterAt(w, w.game.scriptSeed.seedRegister, w.game.scriptSeed.value);
  }
  presetRegisters(w);
  return w;
}

World bare(ScriptDialect dialect) {
  World w = testkit::simWorld({}, nullptr);
  w.game = newGameProfile(dialect);
  initializeKES2Script(w);
  w.game = newGameProfile(dialect);
  fitScriptState(w);
  return w;
}

ScriptTrigger firing(std::vector<std::int32_t> instants, std::int32_t latch, bool once = false) {
  ScriptTrigger t = emptyTrigger();
  for (std::size_t i = 0; i < instants.size(); ++i) t.Instants[i] = instants[i];
  t.Latch = latch;
  t.Once = once;
  return t;
}

ScriptCheck constant(std::int32_t reg, std::int32_t value) {
  return {.Op = 0x10002, .Register = reg, .Args = {value}};
}

void pass(World& w, ScriptTrace* trace = nullptr, CastObservation* obs = nullptr) {
  const Status s = scriptPassObserved(w, trace, obs);
  ASSERT_TRUE(s) << s.error().message();
}

TEST(ScriptPass, TheCounterRegisterCountsWithOrWithoutAProgram) {
  for (auto [dialect, counter] : {std::pair{0, 93}, {1, 999}}) {
    World w = bare(static_cast<ScriptDialect>(dialect));
    ASSERT_EQ(w.script, nullptr);
    pass(w);
    pass(w);
    EXPECT_EQ(registerAt(w, counter), 2) << dialect;
  }
  // An extended program counts in its dialect's register, beyond its own variables.
  World x = scripted(NewExtendedScript(0, 120, {}, {}, {}));
  pass(x);
  EXPECT_EQ(x.registers[93], 1);
}

TEST(ScriptPass, TriggersFireByTheirLatches) {
  // Trigger 0 fires on every pass, trigger 1 once, trigger 2 while register 7 holds 0.
  ScriptTrigger while_zero = firing({0}, 2);
  while_zero.Pairs[0] = {7, 8, 0, true, 0};
  World w = scripted(
      NewScript({}, {{.Op = 4}, {.Op = 5}}, {firing({0}, 0), firing({1}, 1, true), while_zero}));
  pass(w);
  pass(w);
  EXPECT_EQ(w.won, 4u);  // trigger 0 twice, trigger 2 twice
  EXPECT_EQ(w.lost, 1u);
  EXPECT_TRUE(ScriptLatched(w, 1));
  EXPECT_TRUE(ScriptLatched(w, 2));
  w.registers[7] = 3;
  pass(w);
  EXPECT_EQ(w.won, 5u);
  EXPECT_FALSE(ScriptLatched(w, 2));  // held last pass, fails now: latch clear, nothing run
}

TEST(ScriptPass, AnInstantsRegisterIsSeenByLaterTriggers) {
  ScriptTrigger reader = firing({1}, 1);
  reader.Pairs[0] = {10, 11, 0, true, 0};
  World w =
      scripted(NewScript({}, {{.Op = 3, .Args = {10, 7}}, {.Op = 4}}, {firing({0}, 0), reader}));
  w.registers[11] = 7;
  pass(w);
  EXPECT_EQ(w.registers[10], 7);
  EXPECT_EQ(w.won, 1u);
}

TEST(ScriptPass, ConditionGroupsAndComparisons) {
  // Registers (check results) 0..3 hold 1, 2, 2, 5.
  const std::vector<ScriptCheck> checks = {constant(0, 1), constant(1, 2), constant(2, 2),
                                           constant(3, 5)};
  struct Case {
    std::vector<ScriptPair> conditions;
    bool holds;
  };
  const Case cases[] = {
      {{{0, 1, 3, true, 0}, {1, 2, 0, true, 0}, {3, 0, 3, true, 1}}, true},   // group 0 holds
      {{{0, 1, 2, true, 0}, {1, 2, 0, true, 0}, {3, 0, 2, true, 1}}, true},   // group 1 holds
      {{{0, 1, 2, true, 0}, {1, 2, 0, true, 0}, {3, 0, 3, true, 1}}, false},  // neither
      {{{1, 2, 1, true, 0}}, false},
      {{{1, 2, 4, true, 0}, {1, 2, 5, true, 0}, {0, 3, 3, true, 0}}, true},
      {{{3, 0, 2, true, 0}, {0, 3, 5, true, 0}}, true},
      {{{0, 0, 6, true, 0}}, false},  // an undefined comparison never holds
      {{{-1, 0, 3, true, 0}}, true},  // register -1 reads 0
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ScriptTrigger t = emptyTrigger();
    t.Conditions = cases[i].conditions;
    t.Actions = {0};
    World w = scripted(NewExtendedScript(0, 0, checks, {{.Op = 4}}, {t}));
    pass(w);
    EXPECT_EQ(w.won, cases[i].holds ? 1u : 0u) << "case " << i;
  }
}

TEST(ScriptPass, ConditionHoldsAndSingleInstants) {
  World w = scripted(NewScript({constant(0, 4), constant(1, 4)}, {{.Op = 4}}, {}));
  w.registers[2] = 4;
  EXPECT_TRUE(ConditionHolds(w, {0, 1, 0, false, 9}));
  EXPECT_FALSE(ConditionHolds(w, {0, 2, 0, true, 0}));  // register 2 is past the check count
  EXPECT_FALSE(ConditionHolds(bare(0), {0, 0, 0, true, 0}));
  for (std::int32_t index : {-1, 1}) {
    ASSERT_TRUE(runScriptInstant(w, index));
    EXPECT_EQ(w.won, 0u);
  }
  ASSERT_TRUE(runScriptInstant(w, 0));
  EXPECT_EQ(w.won, 1u);
}

TEST(ScriptTrace, RecordsChecksDecisionsAndInstants) {
  ScriptTrigger inert = firing({0}, 0);
  inert.Pairs[0] = {1, 0, 0, true, 0};
  ScriptTrigger failing = firing({0}, 1);
  failing.Pairs[0] = {0, 2, 0, true, 0};
  World w = scripted(NewScript({constant(0, 3),
                                {.Op = 20, .Register = 1},
                                {.Op = 18, .Register = 2, .Unit = 5, .HasUnit = true}},
                               {{.Op = 4}, {.Op = 9}, {.Op = 2, .Args = {7}}},
                               {inert, failing, firing({0, 1, 2}, 2), firing({2}, 3, true)}),
                     {simUnit(5, 1, 1)});
  w.entities[0].HP = -20;
  w.latches[3] = 1;
  ScriptTrace trace;
  int calls = 0;
  trace.at = [&](const World&) { ++calls; };
  pass(w, &trace);

  ASSERT_EQ(trace.Checks.size(), 3u);
  EXPECT_FALSE(trace.Checks[0].Dispatched);
  EXPECT_EQ(trace.Checks[0].Silence, kSilenceConstant);
  EXPECT_EQ(trace.Checks[1].Silence, kSilenceNotDispatched);
  EXPECT_EQ(trace.Checks[2].Silence, kSilenceVIP);
  EXPECT_EQ(trace.Checks[2].LostBefore, 0u);
  EXPECT_EQ(trace.Checks[2].LostAfter, 1u);
  EXPECT_EQ(trace.VIP, (std::vector<ScriptVIPLoss>{{2, 5}}));
  EXPECT_EQ(trace.Silent, (std::vector<ScriptSilentCheck>{{1, 20, 1, kSilenceNotDispatched}}));

  ASSERT_EQ(trace.Triggers.size(), 4u);
  EXPECT_EQ(trace.Triggers[0].Decision, 0);
  EXPECT_EQ(trace.Triggers[0].LatchBefore, trace.Triggers[0].LatchAfter);
  EXPECT_EQ(trace.Triggers[1].Decision, 2);
  EXPECT_EQ(trace.Triggers[1].FirstFailed, 0);
  ASSERT_EQ(trace.Triggers[1].Pairs.size(), 1u);
  EXPECT_EQ(trace.Triggers[1].Pairs[0].Left, 3);
  EXPECT_EQ(trace.Triggers[2].Decision, 3);
  EXPECT_TRUE(trace.Triggers[2].LatchAfter);
  EXPECT_EQ(trace.Triggers[3].Decision, 1);

  ASSERT_EQ(trace.Firings.size(), 1u);
  const auto& runs = trace.Firings[0].Instants;
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].Outcome, 2);  // won changed the world
  EXPECT_NE(runs[0].BeforeHash, runs[0].AfterHash);
  EXPECT_FALSE(runs[1].Supported);
  EXPECT_EQ(runs[1].Outcome, 0);
  EXPECT_EQ(runs[2].Outcome, 1);  // a message leaves the world as it was
  EXPECT_EQ(calls, 3);

  pass(w, &trace);
  EXPECT_EQ(trace.Triggers[6].Decision, 4);  // fired again with the latch already set
}

TEST(ScriptTrace, IsEmptyWithoutAPassOrReport) {
  ScriptTrace t;
  EXPECT_TRUE(t.Empty());
  EXPECT_TRUE(traceEmpty(nullptr));
  t.Report = true;
  EXPECT_FALSE(t.Empty());
}

}  // namespace
}  // namespace vellmark::sim
