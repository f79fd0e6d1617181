// A hand-built program of each game running in the tick: the pass, the outcome rule and the
// trace, and the program carried through the byte form between steps.
#include <gtest/gtest.h>

#include "sim/byteform.h"
#include "sim/script.h"
#include "sim/scripttrace.h"
#include "sim/tick.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using testkit::simUnit;

// A VIP check on unit 9 (not on the map), a counter trigger, a win trigger once register 10
// reaches 2.
Result<ScriptRef> missionProgram(ScriptDialect dialect) {
  ScriptTrigger count = emptyTrigger();
  count.Instants[0] = 0;
  ScriptTrigger win = emptyTrigger();
  win.Pairs[0] = {0, 1, 4, true, 0};
  win.Instants[0] = 1;
  win.Latch = 1;
  win.Once = true;
  const std::vector<ScriptCheck> checks = {{.Op = 19, .Register = 0, .Args = {10}},
                                           {.Op = 0x10002, .Register = 1, .Args = {2}}};
  const std::vector<ScriptInstant> instants = {{.Op = 8, .Args = {10}}, {.Op = 4}};
  auto s = newScriptOn(dialect, false, 0, 0, 0, checks, instants, {count, win});
  if (!s) return s;
  return (*s)->WithVIP(9);
}

TEST(ScriptMission, TheOutcomeFollowsThePassesOfEachGame) {
  struct Case {
    ScriptDialect dialect;
    std::uint64_t won_at;  // the tick whose step makes the outcome 1
  };
  // The first game reports at the end of the step whose session tick becomes 15 (mod 16); the
  // second at the start of the step at tick 15.
  for (const Case& c : {Case{0, 46}, Case{1, 47}}) {
    SCOPED_TRACE(int(c.dialect));
    World w = testkit::simWorld({simUnit(1, 2, 2), simUnit(2, 5, 5)}, *missionProgram(c.dialect));
    std::uint64_t won_at = 0;
    std::size_t firings = 0;
    for (int i = 0; i < 48; ++i) {
      ScriptTrace trace;
      const std::uint64_t tick = w.tick;
      const Status s = stepWorld(w, {}, &trace, nullptr, nullptr);
      ASSERT_TRUE(s) << s.error().message();
      firings += trace.Firings.size();
      if (trace.Pass) {
        EXPECT_EQ(trace.Checks.size(), 3u);
        EXPECT_EQ(trace.Triggers.size(), 2u);
      }
      EXPECT_EQ(trace.Outcome, w.outcome);
      if (w.outcome == 1 && won_at == 0) won_at = tick;
      // The program and its state survive the byte form between steps.
      auto form = MarshalBinary(w);
      ASSERT_TRUE(form) << form.error().message();
      World back;
      ASSERT_TRUE(UnmarshalBinary(back, *form));
      EXPECT_TRUE(sameScriptProgram(*back.script, *w.script));
      EXPECT_EQ(back.registers, w.registers);
      EXPECT_EQ(back.latches, w.latches);
    }
    // Passes at 6, 22 and 38; the win trigger reads the count of the pass before.
    EXPECT_EQ(w.registers[10], 3);
    EXPECT_EQ(firings, 4u);  // the counter three times, the win once
    EXPECT_EQ(w.won, 1u);
    EXPECT_EQ(won_at, c.won_at);
    // The VIP is found dead by its terminal record: every pass raises the loss counter, and the
    // outcome turns to lost.
    w.currentTerminalActors = {{.ID = 9, .Cell = 0x0303, .HP = -20, .Stage = 3}};
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(stepWorld(w, {}, nullptr, nullptr, nullptr));
    EXPECT_EQ(w.lost, 2u);
    EXPECT_EQ(w.outcome, 2);
  }
}

}  // namespace
}  // namespace vellmark::sim
