#include "game/announcer.h"

#include <gtest/gtest.h>

#include "sim/clock.h"
#include "sim/groups.h"
#include "sim/script.h"
#include "sim/scripts.h"
#include "testkit/simworld.h"

namespace vellmark::game {
namespace {

using Events = std::vector<std::int32_t>;

sim::ScriptTrigger trigger(std::int32_t latch, bool once, std::int32_t reads = -1) {
  sim::ScriptTrigger t = sim::emptyTrigger();
  t.Latch = latch;
  t.Once = once;
  if (reads >= 0) t.Pairs[0] = {reads, reads, 0, true, 0};
  return t;
}

// Latch 1 repeats, latch 2 fires once, latch 3 is inert (it reads a check this build cannot
// run), latch 4 repeats but reads a group whose member is gone (blocked); latch 1000 is the
// first extra latch.
sim::World scripted() {
  sim::ScriptCheck group{.Op = 1, .Register = 0};
  group.Group = 7;
  group.HasGroup = true;
  auto program = sim::NewScript(
      {group, {.Op = 999, .Register = 1}}, {},
      {trigger(1, false), trigger(2, true), trigger(3, false, 1), trigger(4, false, 0)});
  EXPECT_TRUE(program) << (program ? "" : program.error().message());
  sim::World w = testkit::simWorld({testkit::simUnit(1, 2, 2)}, program ? *program : nullptr);
  sim::SavedGroup g;
  g.Selector = 7;
  g.Members = {{.Entity = 99, .Bound = true}};
  w.savedGroups = sim::SavedGroupState{.Groups = {g}};
  w.latchTail.assign(2, 0);
  return w;
}

// Sets the world's clock to a tick right after a script pass, or right after one without.
void atTick(sim::World& w, bool pass) {
  for (std::uint64_t t = 1; t < 64; ++t) {
    w.tick = t;
    if (sim::ScriptPassJustRan(w) == pass) return;
  }
  FAIL() << "no tick with pass=" << pass;
}

TEST(Announcer, RaisesGroupByLatchInFirstRaiseOrder) {
  sim::World w = scripted();
  const std::vector<mapload::ScriptRaise> raises = {{2, 20}, {1, 10}, {2, 21}, {1000, 5}, {-1, 9}};
  Announcer a = NewAnnouncer(w, raises);
  EXPECT_EQ(a.order, (Events{2, 1, 1000, -1}));
  EXPECT_EQ(a.events.at(2), (Events{20, 21}));
  EXPECT_TRUE(a.repeating.at(1));
  EXPECT_FALSE(a.repeating.contains(2));  // once-only
  ASSERT_TRUE(w.script->Triggers()[2].Inert);
  EXPECT_FALSE(a.repeating.contains(3));

  atTick(w, false);
  EXPECT_TRUE(a.Sample(w).empty());
  // Both latches rise in one tick: latch 2's two events first, as latch 2 was raised first.
  sim::setLatch(w, 1, true);
  sim::setLatch(w, 2, true);
  EXPECT_EQ(a.Sample(w), (Events{20, 21, 10}));
  EXPECT_TRUE(a.Sample(w).empty());  // held, and no script pass
  // The first extra latch is latch 1000; a negative latch never reads set.
  w.latchTail[0] = 1;
  EXPECT_EQ(a.Sample(w), (Events{5}));
  // Cleared and set again: a new rising edge.
  sim::setLatch(w, 2, false);
  EXPECT_TRUE(a.Sample(w).empty());
  sim::setLatch(w, 2, true);
  EXPECT_EQ(a.Sample(w), (Events{20, 21}));
}

TEST(Announcer, HeldLatchesRepeatOnScriptPassesOnlyForRepeatingUnblockedTriggers) {
  sim::World w = scripted();
  for (std::int32_t latch : {1, 2, 3, 4}) sim::setLatch(w, latch, true);
  Announcer a =
      NewAnnouncer(w, std::vector<mapload::ScriptRaise>{{1, 10}, {2, 20}, {3, 30}, {4, 40}});
  ASSERT_TRUE(sim::ScriptTriggerBlocked(w, 4));
  // Set when the mission opens: nothing until a script pass, and then only the repeating latch.
  atTick(w, false);
  EXPECT_TRUE(a.Sample(w).empty());
  atTick(w, true);
  EXPECT_EQ(a.Sample(w), (Events{10}));
  EXPECT_EQ(a.Sample(w), (Events{10}));
  // Unblocked, latch 4 repeats too.
  w.savedGroups.reset();
  EXPECT_EQ(a.Sample(w), (Events{10, 40}));
}

TEST(Announcer, NoRaisesAnnounceNothing) {
  sim::World w = testkit::simWorld({testkit::simUnit(1, 2, 2)});
  Announcer a = NewAnnouncer(w, {});
  sim::setLatch(w, 0, true);
  atTick(w, true);
  EXPECT_TRUE(a.Sample(w).empty());
  EXPECT_TRUE(a.prev.empty());
}

}  // namespace
}  // namespace vellmark::game
