#include "sim/retreat.h"

#include <gtest/gtest.h>

#include "sim/byteform.h"
#include "sim/movement_services.h"
#include "sim/notyet.h"
#include "sim/tick.h"
#include "testkit/simworld.h"

#include "sim/helpers_test.h"
#include "sim/sections_test.h"

namespace vellmark::sim {
namespace {

using simtest::closeSection;
using simtest::messageOf;
using simtest::Section;
using simtest::splitSection;
using testkit::simUnit;
using testkit::simWorld;

Command retreatCommand(EntityID unit, std::uint32_t player, std::uint32_t group = 1) {
  return Command{.Kind = 19, .Entity = unit, .Player = player, .Group = group};
}

void makeEnemies(World& w) {
  w.relations.Set(1, 2, kRelationHostile);
  w.relations.Set(2, 1, kRelationHostile);
}

TEST(RetreatOrder, OrdersTheUnitsOfTheFirst253CommandsOfItsBatch) {
  std::vector<Entity> units;
  for (EntityID id = 1; id <= 300; ++id) {
    units.push_back(
        simUnit(id, static_cast<std::int32_t>(id % 20), static_cast<std::int32_t>(id / 20), 1));
  }
  World w = simWorld(units, nullptr, 24, 24);
  std::vector<Command> commands;
  for (EntityID id = 1; id <= 300; ++id) commands.push_back(retreatCommand(id, 1));
  commands.push_back(retreatCommand(5, 1, 2));  // another group: a batch of its own
  std::vector<char> handled(commands.size(), 0);
  ASSERT_TRUE(retreatOrder(w, commands, 0, handled));
  for (std::size_t j = 0; j < 300; ++j) EXPECT_EQ(handled[j], 1) << j;
  EXPECT_EQ(handled[300], 0);
  for (std::size_t i = 0; i < 300; ++i) {
    const Entity& e = w.entities[i];
    const bool ordered = i < kRetreatBatch;
    EXPECT_EQ(e.ActorState, ordered ? kRetreatState : 11) << e.ID;
    EXPECT_EQ(e.Retreat.Known, ordered) << e.ID;
  }
}

TEST(RetreatOrder, BatchesAndTheirUnits) {
  struct Case {
    const char* name;
    std::vector<Command> commands;
    std::function<void(World&)> tweak;
    std::vector<bool> ordered;  // units 1, 2, 3
  };
  auto none = [](World&) {};
  const Case cases[] = {
      {"a plain batch", {retreatCommand(1, 1), retreatCommand(2, 1)}, none, {true, true, false}},
      {"another player's command is handled but orders nobody",
       {retreatCommand(1, 1), retreatCommand(2, 2)},
       none,
       {true, false, false}},
      {"a unit of another owner is left out",
       {retreatCommand(1, 1), retreatCommand(3, 1)},
       none,
       {true, false, false}},
      {"the first command's player must own its unit",
       {retreatCommand(3, 1), retreatCommand(1, 1)},
       none,
       {false, false, false}},
      {"the first command's unit must be alive",
       {retreatCommand(1, 1), retreatCommand(2, 1)},
       [](World& w) { w.entities[0].HP = 0; },
       {false, false, false}},
      {"a player beyond the slots",
       {retreatCommand(1, 50)},
       [](World& w) { w.entities[0].Owner = 50; },
       {false, false, false}},
      {"a dead member is left out",
       {retreatCommand(1, 1), retreatCommand(2, 1)},
       [](World& w) { w.entities[1].HP = 0; },
       {true, false, false}},
      {"a missing unit is skipped",
       {retreatCommand(1, 1), retreatCommand(9, 1)},
       none,
       {true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = simWorld({simUnit(1, 2, 2, 1), simUnit(2, 3, 2, 1), simUnit(3, 4, 2, 2)});
    c.tweak(w);
    std::vector<char> handled(c.commands.size(), 0);
    ASSERT_TRUE(retreatOrder(w, c.commands, 0, handled));
    EXPECT_EQ(std::count(handled.begin(), handled.end(), 1),
              static_cast<std::ptrdiff_t>(c.commands.size()));
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(w.entities[i].ActorState == kRetreatState, c.ordered[i]) << i;
    }
  }
}

TEST(RetreatOrder, TheTickTakesTheRetreatCommand) {
  World w = simWorld({simUnit(1, 2, 2, 1), simUnit(2, 3, 2, 1)});
  w.entities[0].HasTarget = true;
  w.entities[0].TargetX = 9;
  w.entities[0].TargetY = 9;
  ASSERT_TRUE(
      stepWorld(w, {retreatCommand(1, 1), retreatCommand(2, 1)}, nullptr, nullptr, nullptr));
  for (const Entity& e : w.entities) {
    EXPECT_EQ(e.ActorState, kRetreatState);
    EXPECT_TRUE(e.Retreat.Known);
  }
  // The walk order was dropped; no hostile is near, so the unit stays.
  EXPECT_FALSE(w.entities[0].HasTarget);
}

// Unit 1 of player 1 at (20, 20) fights unit 2 of player 2 at (21, 20), at the given phase of
// its blow, and is ordered to retreat.
World retreatingFighter(AttackPhase phase = 2) {
  World w = simWorld({simUnit(1, 20, 20, 1), simUnit(2, 21, 20, 2)}, nullptr, 40, 40);
  makeEnemies(w);
  Entity& e = w.entities[0];
  e.AttackTarget = 2;
  e.HasAttackTarget = true;
  e.AttackPhase = phase;
  std::vector<Command> commands{retreatCommand(1, 1)};
  std::vector<char> handled(1, 0);
  EXPECT_TRUE(retreatOrder(w, commands, 0, handled));
  return w;
}

TEST(RetreatOrder, MidBlowUnitKeepsItsVictimUntilTheBlowEnds) {
  const World w = retreatingFighter(2);
  EXPECT_TRUE(w.entities[0].HasAttackTarget);
  EXPECT_EQ(w.entities[0].Retreat.Progress, 1);
  // Between blows the victim goes at once.
  const World v = retreatingFighter(0);
  EXPECT_FALSE(v.entities[0].HasAttackTarget);
  EXPECT_EQ(v.entities[0].Retreat.Progress, 0);
}

TEST(RetreatExecutor, RetreatWaitsForTheBlowThenWalksToTheFleeCell) {
  World w = retreatingFighter();
  ASSERT_TRUE(armRetreat(w, 0));
  const Entity& armed = w.entities[0];
  EXPECT_TRUE(armed.Retreat.Pending);
  EXPECT_EQ(armed.Retreat.X, 17);
  EXPECT_EQ(armed.Retreat.Y, 20);
  EXPECT_FALSE(armed.HasTarget);  // the blow holds it: no dispatch yet

  // Ticks of the executor while the blow runs: the wait counts, nothing moves.
  for (int tick = 1; tick <= 4; ++tick) {
    SCOPED_TRACE(tick);
    const Result<bool> ran = stepRetreatExecutor(w, 0);
    ASSERT_TRUE(ran);
    EXPECT_FALSE(*ran);
    EXPECT_EQ(w.entities[0].Retreat.Progress, 1);
    EXPECT_EQ(w.entities[0].Retreat.Counter, tick);
  }
  // The blow completes: the wait is over on the next tick, and the victim is let go.
  w.entities[0].AttackPhase = 0;
  w.entities[0].Retreat.Complete = true;
  ASSERT_EQ(stepRetreatExecutor(w, 0).value(), true);
  EXPECT_EQ(w.entities[0].Retreat.Progress, 0);
  EXPECT_FALSE(w.entities[0].HasAttackTarget);
  // Free now: the unit walks to its flee cell.
  ASSERT_EQ(stepRetreatExecutor(w, 0).value(), false);
  const Entity& e = w.entities[0];
  EXPECT_FALSE(e.Retreat.Pending);
  EXPECT_TRUE(e.HasTarget);
  EXPECT_EQ(e.TargetX, 17);
  EXPECT_EQ(e.TargetY, 20);
  EXPECT_EQ(e.ActorState, kRetreatState);
}

TEST(RetreatExecutor, CastWaitEndsNoEarlierThanTheThirdTick) {
  World w = simWorld({simUnit(1, 2, 2, 1)});
  w.entities[0].ActorState = kRetreatState;
  w.entities[0].Retreat = {.Known = true, .Progress = 2};
  std::vector<bool> ran;
  for (int tick = 0; tick < 3; ++tick) ran.push_back(stepRetreatExecutor(w, 0).value());
  EXPECT_EQ(ran, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(w.entities[0].Retreat.Progress, 0);
  // A unit still held by its cast waits on.
  World held = simWorld({simUnit(1, 2, 2, 1)});
  held.entities[0].ActorState = kRetreatState;
  held.entities[0].Retreat = {.Known = true, .Progress = 2};
  held.entities[0].CastWait = 9;
  for (int tick = 0; tick < 5; ++tick) EXPECT_FALSE(stepRetreatExecutor(held, 0).value());
  EXPECT_EQ(held.entities[0].Retreat.Progress, 2);
}

TEST(RetreatExecutor, WaitsByProgressCode) {
  struct Case {
    const char* name;
    std::uint8_t progress;
    std::function<void(Entity&)> free;
    int ticks_while_held;
  };
  const Case cases[] = {
      {"transit", 3, [](Entity& e) { e.Transit = 0; }, 3},
      {"an unknown code never ends", 5, [](Entity&) {}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = simWorld({simUnit(1, 2, 2, 1)});
    Entity& e = w.entities[0];
    e.ActorState = kRetreatState;
    e.Retreat = {.Known = true, .Progress = c.progress};
    e.Transit = 4;
    for (int t = 0; t < c.ticks_while_held; ++t) EXPECT_FALSE(consumeRetreatProgress(w, 0));
    c.free(w.entities[0]);
    EXPECT_EQ(consumeRetreatProgress(w, 0), c.progress <= 4);
  }
  // The counter wraps at 8 bits.
  World w = simWorld({simUnit(1, 2, 2, 1)});
  w.entities[0].Retreat = {.Known = true, .Progress = 1, .Counter = 255};
  EXPECT_FALSE(consumeRetreatProgress(w, 0));
  EXPECT_EQ(w.entities[0].Retreat.Counter, 0);
}

TEST(RetreatExecutor, LeavingTheRetreatStateDropsTheContinuation) {
  World w = simWorld({simUnit(1, 2, 2, 1), simUnit(2, 3, 2, 1)});
  for (Entity& e : w.entities) e.Retreat = {.Known = true, .Progress = 1};
  w.entities[1].PendingOrder.Kind = 1;
  const Result<std::vector<char>> ran = stepRetreatExecutors(w);
  ASSERT_TRUE(ran);
  EXPECT_EQ(w.entities[0].Retreat, RetreatContinuation{});
  EXPECT_TRUE(w.entities[1].Retreat.Known);  // its pending order keeps it
  EXPECT_EQ(w.entities[1].Retreat.Counter, 1);
  // The waiting unit with a pending order skips its attack step while its wait lasts.
  EXPECT_EQ(*ran, (std::vector<char>{0, 1}));
}

TEST(RetreatExecutor, AnAcquiredPursuitKeepsItsVictimAndWaitsForTheBlow) {
  World w = simWorld({simUnit(1, 2, 2, 1), simUnit(2, 3, 2, 2)});
  Entity& e = w.entities[0];
  e.ActorState = kRetreatState;
  e.Retreat = {.Known = true};
  e.AttackTarget = 2;
  e.HasAttackTarget = true;
  e.AcquirePursuit = true;
  // An acquired pursuit keeps its victim and waits for the blow.
  const Result<std::vector<char>> ran = stepRetreatExecutors(w);
  ASSERT_TRUE(ran);
  EXPECT_TRUE(w.entities[0].HasAttackTarget);
  EXPECT_EQ(w.entities[0].Retreat.Progress, 1);
  EXPECT_TRUE(ran->empty());
}

TEST(RetreatExecutor, WithNoHostileNearTheRetreaterWaitsWhileBusy) {
  World w = simWorld({simUnit(1, 2, 2, 1)});
  w.entities[0].ActorState = kRetreatState;
  w.entities[0].Retreat = {.Known = true, .Progress = 3};
  const World before = w;
  ASSERT_TRUE(armRetreat(w, 0));
  EXPECT_EQ(w.entities, before.entities);
  // Free, it looks for a fight from where it stands, and finds none.
  w.entities[0].Retreat.Progress = 0;
  ASSERT_TRUE(armRetreat(w, 0));
  EXPECT_FALSE(w.entities[0].HasAttackTarget);
  EXPECT_FALSE(w.entities[0].Retreat.Pending);
  // A unit with a pending order, of owner 0 or off the map is not armed.
  for (auto tweak : std::vector<std::function<void(Entity&)>>{
           [](Entity& e) { e.PendingOrder.Kind = 2; }, [](Entity& e) { e.Owner = 0; },
           [](Entity& e) { e.OffMap = true; }}) {
    World x = simWorld({simUnit(1, 2, 2, 1)});
    tweak(x.entities[0]);
    const World was = x;
    ASSERT_TRUE(armRetreat(x, 0));
    EXPECT_EQ(x.entities, was.entities);
  }
}

TEST(RetreatExecutor, ComputerUnitsFollowTheirGroupOrSafeMode) {
  World w = simWorld({simUnit(1, 2, 2, 1), simUnit(2, 3, 2, 2), simUnit(3, 4, 2, 2)});
  EXPECT_TRUE(executorActive(w, 0, false));
  EXPECT_FALSE(executorActive(w, 1, false));
  EXPECT_TRUE(executorActive(w, 1, true));
  SavedGroupState table;
  SavedGroup g;
  g.Members.push_back({.Entity = 2, .Bound = true});
  g.Members.push_back({.Entity = 3, .Bound = false});
  table.Groups.push_back(g);
  w.savedGroups = table;
  EXPECT_FALSE(executorActive(w, 1, true));
  EXPECT_TRUE(executorActive(w, 2, true));  // an unbound member answers by default
  w.safeMode = true;
  EXPECT_TRUE(executorActive(w, 1, false));
  w.safeMode = false;
  w.savedGroups->Groups[0].AI[69] = 1;
  EXPECT_TRUE(executorActive(w, 1, false));
}

TEST(RetreatExecutor, AnIdleComputerRetreaterWithAVictimSkipsItsAttackStep) {
  World w = simWorld({simUnit(1, 2, 2, 1), simUnit(2, 3, 2, 2)});
  SavedGroupState table;
  SavedGroup g;
  g.Members.push_back({.Entity = 2, .Bound = true});
  table.Groups.push_back(g);
  w.savedGroups = table;
  Entity& e = w.entities[1];
  e.ActorState = kRetreatState;
  e.Retreat = {.Known = true};
  e.AttackTarget = 1;
  e.HasAttackTarget = true;
  const Result<std::vector<char>> ran = stepRetreatExecutors(w);
  ASSERT_TRUE(ran);
  EXPECT_EQ(*ran, (std::vector<char>{0, 1}));
  EXPECT_TRUE(w.entities[1].HasAttackTarget);
  // Holding a victim, it also skips this tick's movement step; the next tick asks again.
  EXPECT_TRUE(retreatRanWithTarget(w, 1));
  EXPECT_FALSE(retreatRanWithTarget(w, 0));
  ++w.tick;
  EXPECT_FALSE(retreatRanWithTarget(w, 1));
}

TEST(TacticalFault, RefusesInvalidContinuations) {
  struct Case {
    const char* name;
    std::function<void(World&)> tweak;
    std::string want;
  };
  const std::string bad = "sim: invalid Retreat continuation for actor 2";
  const Case cases[] = {
      {"a sound retreat", [](World&) {}, ""},
      {"progress 5", [](World& w) { w.entities[1].Retreat.Progress = 5; }, bad},
      {"not known", [](World& w) { w.entities[1].Retreat.Known = false; }, bad},
      {"out of the retreat state", [](World& w) { w.entities[1].ActorState = 11; }, bad},
      {"out of the state with a pending order",
       [](World& w) {
         w.entities[1].ActorState = 11;
         w.entities[1].PendingOrder.Kind = 1;
       },
       ""},
      {"pending flee cell off the map",
       [](World& w) {
         w.entities[1].Retreat.Pending = true;
         w.entities[1].Retreat.X = 16;
       },
       bad},
      {"a traversal missing a unit", [](World& w) { w.actorTraversal = std::vector<EntityID>{1}; },
       "sim: incomplete on-map actor traversal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = simWorld({simUnit(1, 2, 2, 1), simUnit(2, 3, 2, 1)});
    w.entities[1].ActorState = kRetreatState;
    w.entities[1].Retreat = {.Known = true, .Pending = true, .X = 15, .Y = 0, .Progress = 2};
    c.tweak(w);
    const std::optional<Error> fault = tacticalFault(w);
    EXPECT_EQ(fault ? fault->message() : "", c.want);
    EXPECT_EQ(messageOf(MarshalBinary(w)), c.want);
  }
}

World tacticalWorld() {
  World w = simWorld({simUnit(1, 2, 2, 1), simUnit(2, 3, 2, 1), simUnit(3, 4, 2, 1)});
  w.entities[0].ActorState = kRetreatState;
  w.entities[0].Retreat = {.Known = true,
                           .Pending = true,
                           .Complete = true,
                           .X = 9,
                           .Y = 1,
                           .Progress = 1,
                           .Counter = 7};
  w.entities[2].ActorState = kRetreatState;
  w.entities[2].Retreat = {.Known = true, .Failure = true, .X = -3, .Y = 40, .Progress = 4};
  w.actorTraversal = std::vector<EntityID>{3, 1, 2};
  return w;
}

TEST(TacticalSection, RoundTripsTraversalAndContinuations) {
  const World w = tacticalWorld();
  const Result<Bytes> form = MarshalBinary(w);
  ASSERT_TRUE(form) << messageOf(form);
  const Section s = splitSection(*form, 101);
  // Written traversal of 3, then 2 records.
  ASSERT_EQ(s.payload.size(), 9u + 12 + 32);
  EXPECT_EQ(s.payload[0], 1);
  EXPECT_EQ(s.payload[5], 3);  // the first traversal identity
  EXPECT_EQ(s.payload[21 + 4], 1 | 2 | 8);
  EXPECT_EQ(s.payload[21 + 16 + 4], 1 | 4);
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *form));
  EXPECT_EQ(back.entities, w.entities);
  EXPECT_EQ(back.actorTraversal, w.actorTraversal);

  // Continuations alone: the natural traversal is not written.
  World plain = tacticalWorld();
  plain.actorTraversal.reset();
  const Result<Bytes> pf = MarshalBinary(plain);
  ASSERT_TRUE(pf);
  const Section ps = splitSection(*pf, 101);
  EXPECT_EQ(ps.payload.size(), 9u + 32);
  World pb;
  ASSERT_TRUE(UnmarshalBinary(pb, *pf));
  EXPECT_EQ(pb.entities, plain.entities);
  EXPECT_FALSE(pb.actorTraversal.has_value());
}

TEST(TacticalSection, LeftOutWithNothingToCarry) {
  World w = simWorld({simUnit(1, 2, 2, 1), simUnit(2, 3, 2, 1)});
  const Result<Bytes> bare = MarshalBinary(w);
  w.actorTraversal = std::vector<EntityID>{1, 2};  // the natural order, explicitly
  const Result<Bytes> natural = MarshalBinary(w);
  ASSERT_TRUE(bare && natural);
  EXPECT_EQ(*bare, *natural);
  EXPECT_FALSE(readWrapper(*bare, 101).ok);
}

TEST(TacticalSection, RefusesMalformedPayloads) {
  const Result<Bytes> form = MarshalBinary(tacticalWorld());
  ASSERT_TRUE(form);
  const Section good = splitSection(*form, 101);
  const std::size_t rec = 21;  // the first record
  struct Case {
    const char* name;
    std::function<void(Bytes&)> edit;
  };
  const Case cases[] = {
      {"first byte above 1", [](Bytes& p) { p[0] = 2; }},
      {"a count too large for the payload", [](Bytes& p) { p[1] = 4; }},
      {"a traversal count with the natural flag", [](Bytes& p) { p[0] = 0; }},
      {"a record count that disagrees", [](Bytes& p) { p[17] = 3; }},
      {"a payload of 8 bytes", [](Bytes& p) { p.resize(8); }},
      {"a traversal naming no unit", [](Bytes& p) { p[5] = 9; }},
      {"a record naming no unit", [&](Bytes& p) { p[rec] = 9; }},
      {"records out of order", [&](Bytes& p) { std::swap(p[rec], p[rec + 16]); }},
      {"flags without bit 0", [&](Bytes& p) { p[rec + 4] = 2; }},
      {"flags above 15", [&](Bytes& p) { p[rec + 4] = 17; }},
      {"a nonzero reserved byte", [&](Bytes& p) { p[rec + 7] = 1; }},
      {"progress 5", [&](Bytes& p) { p[rec + 5] = 5; }},
      {"a pending cell off the map", [&](Bytes& p) { p[rec + 8] = 200; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Section s = good;
    c.edit(s.payload);
    const Bytes bad = closeSection(s, 101);
    World w = simWorld({simUnit(7, 1, 1, 1)});
    const World before = w;
    EXPECT_EQ(messageOf(UnmarshalBinary(w, bad)), "malformed tactical continuation");
    EXPECT_EQ(w.entities, before.entities);
  }
}

}  // namespace
}  // namespace vellmark::sim
