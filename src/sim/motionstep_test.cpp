#include <gtest/gtest.h>

#include <functional>

#include "sim/byteform.h"
#include "sim/cellplanes.h"
#include "sim/groups.h"
#include "sim/helpers_test.h"
#include "sim/motionfixtures_test.h"
#include "sim/motionimport.h"
#include "sim/motions.h"
#include "sim/movement_services.h"
#include "sim/movers_record.h"
#include "sim/occupancy.h"
#include "sim/steprate.h"
#include "sim/stride.h"
#include "sim/tick.h"
#include "sim/turn.h"
#include "sim/walk.h"
#include "sim/world.h"
#include "testkit/simworld.h"
#include "testkit/sourceworld.h"

namespace vellmark::sim {
namespace {

using namespace motiontest;

TEST(SavedTurns, OneTickRunsInTheMoverRecord) {
  struct Case {
    const char* name;
    std::uint8_t facing, desired, rate;
    bool in_progress;
    std::uint8_t next, remaining, counter;
  };
  const Case cases[] = {
      {"long turn down", 10, 200, 8, false, 2, 9, 1},
      {"short new turn snaps", 10, 250, 8, false, 250, 1, 1},
      {"continued", 100, 140, 16, true, 116, 3, 5},
  };
  for (const Case& c : cases) {
    World w = testkit::simWorld({testkit::simUnit(1, 3, 3)});
    SavedActorMotion m = standing(1, 3, 3);
    m.Mover[mover::kFacing] = c.facing;
    m.Mover[mover::kDesired] = c.desired;
    m.Mover[mover::kRate] = c.rate;
    m.Mover[mover::kTurnActive] = c.in_progress ? 1 : 0;
    m.Mover[mover::kTurnCounter] = 4;
    w.savedMotion = SavedActorMotionState{.Motions = {m}};
    ASSERT_TRUE(motionActive(w, 1)) << c.name;
    ASSERT_TRUE(advanceSavedTurn(w, 0, *motionFor(w, 1))) << c.name;
    const SavedActorMotion& got = *motionFor(w, 1);
    EXPECT_EQ(got.Mover[mover::kFacing], c.next) << c.name;
    EXPECT_EQ(got.Mover[mover::kTurnRemaining], c.remaining) << c.name;
    EXPECT_EQ(got.Mover[mover::kTurnCounter], c.counter) << c.name;
    EXPECT_EQ(got.Mover[mover::kTurnActive], c.next != c.desired ? 1 : 0) << c.name;
    const Entity& e = w.entities[0];
    EXPECT_EQ(e.Facing, c.next) << c.name;
    EXPECT_EQ(e.DesiredFacing, c.desired) << c.name;
    EXPECT_EQ(e.TurnRemaining, c.remaining) << c.name;
    EXPECT_TRUE(e.TurnState.Present) << c.name;
  }
}

TEST(SavedTurns, OnlyAStandingCurrentMotionWithARateQueuesATurn) {
  struct Case {
    const char* name;
    std::function<void(SavedActorMotion&)> edit;
    bool queued;
  };
  const Case cases[] = {
      {"queued", [](SavedActorMotion&) {}, true},
      {"no rate", [](SavedActorMotion& m) { m.Mover[mover::kRate] = 0; }, false},
      {"crossing", [](SavedActorMotion& m) { m.Active = true; }, false},
      {"off centre", [](SavedActorMotion& m) { m.Position.FineY = 0x70; }, false},
      {"superseded", [](SavedActorMotion& m) { m.Current = false; }, false},
      {"other issue", [](SavedActorMotion& m) { m.Issue = "native order"; }, false},
      {"kept issue",
       [](SavedActorMotion& m) {
         m.Issue = "original pending turn after crossing is not executed";
       },
       true},
  };
  for (const Case& c : cases) {
    SavedActorMotion m = standing(1, 3, 3);
    m.Mover[mover::kDesired] = 64;
    m.Mover[mover::kRate] = 8;
    c.edit(m);
    EXPECT_EQ(savedTurnQueued(&m), c.queued) << c.name;
  }
  // A kept issue is checked again: the motion admitted, it turns and the issue clears.
  World w = testkit::simWorld({testkit::simUnit(1, 3, 3)});
  SavedActorMotion m = standing(1, 3, 3);
  m.Mover[mover::kDesired] = 64;
  m.Mover[mover::kRate] = 8;
  m.Issue = "centered original turn continuation is not executed";
  w.savedMotion = SavedActorMotionState{.Motions = {m}};
  ASSERT_TRUE(advanceSavedTurn(w, 0, *motionFor(w, 1)));
  EXPECT_EQ(motionFor(w, 1)->Issue, "");
  EXPECT_EQ(w.entities[0].Facing, 8);
}

TEST(SavedTurns, AFinishedTurnHandsTheRouteOver) {
  World w = testkit::simWorld({testkit::simUnit(1, 3, 3)});
  testkit::buildGroupTable(w);
  SavedActorMotion m = standing(1, 3, 3);
  m.Mover[mover::kDesired] = 16;
  m.Mover[mover::kRate] = 8;
  m.DynamicRoute = {key(4, 3), key(5, 3)};
  w.savedMotion = SavedActorMotionState{.Motions = {m}};
  SavedActorOrder* order = savedOrder(w, 1);
  ASSERT_NE(order, nullptr);
  order->Raw[8] = 1;
  order->Raw[9] = 0;
  ScratchHandle s = newRouteScratch(w);
  EXPECT_TRUE(advanceSavedMotion(w, *s, 0));
  EXPECT_FALSE(motionFor(w, 1)->Current);
  EXPECT_EQ(w.routes[0], (std::vector<Cell>{{4, 3}, {5, 3}}));
  ScratchHandle fresh = newRouteScratch(w);
  EXPECT_EQ(s->occ, fresh->occ);
  releaseRouteScratch(std::move(fresh));
  releaseRouteScratch(std::move(s));
}

// A stride the engine reproduces: unit 1 from (3, 2) east into (4, 2) at `rate`, `elapsed`
// steps in, its cell records and blocks held.
struct CrossingWorld {
  World w;
  std::int32_t total = 0;
};

CrossingWorld crossingWorld(std::uint8_t rate, std::int32_t elapsed) {
  Entity e = testkit::simUnit(1, 3, 2);
  testkit::bindGeneratedUnit(e, 0x101);
  Entity probe = e;
  retainStride(probe, 3, 2, 4, 2, rate);
  const std::int32_t total = stepTicks(rate, false);
  const FinePoint at = finePoint(probe.Stride, elapsed, total);
  CrossingWorld out{testkit::simWorld({e, testkit::simUnit(2, 9, 9)}), total};
  SavedActorMotion m{.Entity = 1, .Current = true, .Active = true, .ActorAction = 1};
  m.Position.Cell = m.Position.PackedCell =
      static_cast<std::uint16_t>((at.y >> 8) << 8 | (at.x >> 8));
  m.Position.FineX = static_cast<std::uint8_t>(at.x & 0xFF);
  m.Position.FineY = static_cast<std::uint8_t>(at.y & 0xFF);
  putMoverWord(m, mover::kStepCell, key(4, 2));
  putMoverWord(m, mover::kStrideBlock, key(3, 2));
  putMoverWord(m, mover::kStrideRate, rate);
  putMoverWord(m, mover::kStrideTotal, static_cast<std::uint16_t>(total));
  putMoverWord(m, mover::kStrideElapsed, static_cast<std::uint16_t>(elapsed));
  putMoverWord(m, mover::kStrideDirection, probe.Stride.Direction);
  m.Mover[mover::kStrideStepX] = static_cast<std::uint8_t>(probe.Stride.StepX);
  m.DynamicRoute = {key(4, 2), key(5, 2), key(6, 2)};
  out.w.savedMotion = SavedActorMotionState{
      .Motions = {m}, .Blocks = {{key(3, 2), 0x60, 0x20}, {key(4, 2), 0x20, 0x20}}};
  // The old cell carries a spell layer, so it is not left empty by the slot's move.
  out.w.cellRecords = {slotCell(key(3, 2), 0x101, 1), SavedActorCell{.Cell = key(4, 2)}};
  out.w.cellRecords[0].Payload[2] = 1;
  return out;
}

TEST(SavedCrossings, AReproducedStrideRunsToItsEndAndHandsItsRouteOver) {
  CrossingWorld c = crossingWorld(16, 1);
  World& w = c.w;
  ASSERT_TRUE(NativeStrideCompatible(*motionFor(w, 1)));
  int ticks = 0;
  bool crossed = false;
  while (motionFor(w, 1)->Active && ticks < 100) {
    ScratchHandle s = tickRouteScratch(w);
    ASSERT_TRUE(advanceSavedMotion(w, *s, 0));
    ScratchHandle fresh = newRouteScratch(w);
    ASSERT_EQ(s->occ, fresh->occ) << "tick " << ticks;
    releaseRouteScratch(std::move(fresh));
    releaseRouteScratch(std::move(s));
    const SavedActorMotion& m = *motionFor(w, 1);
    if (!crossed && m.Position.Cell == key(4, 2)) {
      crossed = true;
      EXPECT_EQ(w.entities[0].X, 4);
      EXPECT_EQ(w.cellRecords[1].Ground, (SavedActorSlot{0x101, 1, true}));
      EXPECT_EQ(w.cellRecords[0].Ground, SavedActorSlot{});
      EXPECT_EQ(moverWord(m, mover::kPostCell), key(4, 2));
      EXPECT_EQ(moverWord(m, mover::kSecondCell), key(3, 2));
      EXPECT_EQ(w.savedMotion->Blocks[0].Dyn, 0x60) << "the stride origin is still reserved";
      EXPECT_EQ(w.savedMotion->Blocks[1].Dyn, 0x60);
    }
    ++ticks;
  }
  EXPECT_TRUE(crossed);
  EXPECT_EQ(ticks, c.total - 1);
  const SavedActorMotion& m = *motionFor(w, 1);
  EXPECT_FALSE(m.Current);
  EXPECT_EQ(m.Issue, "native movement continues the imported route");
  EXPECT_EQ(m.Position.FineX, 0x80);
  EXPECT_EQ(m.ActorAction, 0u);
  EXPECT_EQ(moverWord(m, mover::kStrideTotal), 0);
  EXPECT_EQ(w.savedMotion->Blocks[0].Dyn, 0x20) << "the old cell's ground bit cleared";
  EXPECT_EQ(w.routes[0], (std::vector<Cell>{{5, 2}, {6, 2}}));
  EXPECT_EQ((Cell{w.entities[0].TargetX, w.entities[0].TargetY}), (Cell{6, 2}));
}

TEST(SavedCrossings, BoundaryRefusalsEndTheCrossingWhereItStands) {
  struct Case {
    const char* name;
    std::function<void(World&)> edit;
    const char* issue;
  };
  const Case cases[] = {
      {"bound to another unit", [](World& w) { w.cellRecords[1] = slotCell(key(4, 2), 0x202, 2); },
       "crossing requires unsupported failed cell attachment"},
      {"no record", [](World& w) { w.cellRecords.pop_back(); },
       "crossing needs unimplemented new cell construction"},
      {"blocked", [](World& w) { w.grid[2 * 16 + 4] = 0x01; },
       "crossing requires unsupported blocked terrain attachment"},
      {"no key",
       [](World& w) {
         w.entities[0].SourceBinding.Identity = 0;
         w.cellRecords[0] = SavedActorCell{.Cell = key(3, 2), .Ground = {0, 1, true}};
         w.cellRecords[0].Payload[2] = 1;
       },
       "crossing has no source actor key for new cell slots"},
  };
  for (const Case& c : cases) {
    // One step short of the boundary.
    CrossingWorld cw = crossingWorld(16, 0);
    World& w = cw.w;
    c.edit(w);
    const SavedActorPosition before = motionFor(w, 1)->Position;
    for (int tick = 0; tick < 100 && motionFor(w, 1)->Active; ++tick) {
      ScratchHandle s = tickRouteScratch(w);
      advanceSavedMotion(w, *s, 0);
      ScratchHandle fresh = newRouteScratch(w);
      ASSERT_EQ(s->occ, fresh->occ) << c.name;
      releaseRouteScratch(std::move(fresh));
      releaseRouteScratch(std::move(s));
    }
    const SavedActorMotion& m = *motionFor(w, 1);
    EXPECT_EQ(m.Issue, c.issue) << c.name;
    EXPECT_TRUE(m.Current) << c.name;
    EXPECT_EQ(m.Position.Cell, before.Cell) << c.name;
    EXPECT_EQ(w.entities[0].X, 3) << c.name;
  }
}

TEST(SavedCrossings, ACornerStepStaysLeftOfTheColumnEdge) {
  World w = testkit::simWorld({testkit::simUnit(1, 3, 4)});
  SavedActorMotion m{.Entity = 1, .Current = true, .Active = true};
  m.Position = {.Cell = key(3, 4), .PackedCell = key(3, 4), .FineX = 0xE0, .FineY = 0x20};
  putMoverWord(m, mover::kStrideTotal, 8);
  putMoverWord(m, mover::kStrideElapsed, 3);
  putMoverWord(m, mover::kStrideDirection, 1);
  m.Mover[mover::kStrideStepX] = 32;
  m.Mover[mover::kStrideStepY] = static_cast<std::uint8_t>(-32);
  w.savedMotion = SavedActorMotionState{.Motions = {m}};
  ScratchHandle s = newRouteScratch(w);
  ASSERT_TRUE(advanceSavedMotion(w, *s, 0));
  releaseRouteScratch(std::move(s));
  const SavedActorPosition& at = motionFor(w, 1)->Position;
  EXPECT_EQ(at.Cell, key(3, 4));
  EXPECT_EQ(at.FineX, 0xFF);
  EXPECT_EQ(at.FineY, 0x00);
}

TEST(SavedCrossings, OnPlanesAnUnknownCellEndsTheCrossing) {
  CrossingWorld cw = crossingWorld(16, 0);
  World& w = cw.w;
  w.cellRecords.pop_back();
  SavedCellPlanes base;
  base.Costs[0] = 255;
  const std::vector<SavedActorBlock> none;
  w.savedCellPlanes = CellPlanes(w, base, {}, false, none);
  w.savedCellPlanes->CostKnown[key(4, 2)] = 0;
  for (int tick = 0; tick < 100 && motionFor(w, 1)->Active; ++tick) {
    ScratchHandle s = tickRouteScratch(w);
    advanceSavedMotion(w, *s, 0);
    releaseRouteScratch(std::move(s));
  }
  EXPECT_EQ(motionFor(w, 1)->Issue, "new cell construction lacks known current cost");
  EXPECT_EQ(w.entities[0].X, 3);
}

}  // namespace
}  // namespace vellmark::sim

namespace vellmark::sim {
namespace {

using namespace motiontest;

// A mission restored from a save: unit 1 two steps into a stride east, its record and the
// game's planes imported, then stepped by the tick and written and read again.
// The crossing world as a save import builds it: its group table, the motion and cell record
// imported, then the game's planes.
World importedCrossingWorld() {
  CrossingWorld cw = crossingWorld(16, 2);
  World w = cw.w;
  const SavedActorMotion motion = *motionFor(w, 1);
  const std::vector<SavedActorCell> cells = {slotCell(key(3, 2), 0x101, 1)};
  w.savedMotion.reset();
  w.cellRecords.clear();
  w.entities[0].Speed = 32;
  w.entities[0].RotationSpeed = 64;
  testkit::buildGroupTable(w);
  savedOrder(w, 1)->Raw[9] = 3;
  auto st = ImportOriginalActorMotions(w, std::span(&motion, 1), cells, {});
  EXPECT_TRUE(st) << simtest::messageOf(st);
  SavedCellPlanes base;
  base.Costs[0] = 255;
  base.Static[key(3, 2)] = 0x20;
  base.Dynamic[key(3, 2)] = 0x60;
  st = ImportOriginalCellPlanes(w, CellPlanes(w, base, {}, false, {}));
  EXPECT_TRUE(st) << simtest::messageOf(st);
  return w;
}

TEST(SavedCrossings, AnImportedWorldOnPlanesStepsAndRoundTrips) {
  World w = importedCrossingWorld();
  ASSERT_NE(motionFor(w, 1), nullptr);
  ASSERT_TRUE(motionFor(w, 1)->Active);
  EXPECT_EQ(w.savedMotion->Blocks, (std::vector<SavedActorBlock>{}))
      << "row 2 lies below the first block key";
  ASSERT_FALSE(savedMotionFault(w).has_value());
  ASSERT_FALSE(savedCellPlaneStateFault(w).has_value());

  // The movement phases of the tick: the whole step waits on the game-form action carriers.
  auto step = [&w] {
    ScratchHandle s = tickRouteScratch(w);
    w.turnSteps.clear();
    w.turnStepScope = true;
    advanceTurns(w);
    const Status moved = movementPass(w, *s);
    w.turnStepScope = false;
    ++w.tick;
    ScratchHandle fresh = newRouteScratch(w);
    const bool exact = s->occ == fresh->occ;
    releaseRouteScratch(std::move(fresh));
    releaseRouteScratch(std::move(s));
    return moved && exact;
  };
  for (int tick = 0; tick < 40 && motionFor(w, 1)->Current; ++tick) ASSERT_TRUE(step());
  const SavedActorMotion& m = *motionFor(w, 1);
  EXPECT_EQ(m.Issue, "native movement continues the imported route");
  EXPECT_EQ(w.entities[0].X, 4);
  EXPECT_EQ(motionCell(w, key(3, 2)), nullptr) << "the cell left behind is bare again";
  ASSERT_NE(motionCell(w, key(4, 2)), nullptr);
  EXPECT_EQ(motionCell(w, key(4, 2))->Ground, (SavedActorSlot{0x101, 1, true}));

  // The engine walks the rest of the route, its slots following on the planes.
  for (int tick = 0; tick < 80 && w.entities[0].X != 6; ++tick) ASSERT_TRUE(step());
  EXPECT_EQ(w.entities[0].X, 6);
  ASSERT_NE(motionCell(w, key(6, 2)), nullptr);
  EXPECT_EQ(motionCell(w, key(4, 2)), nullptr);
  EXPECT_EQ(w.savedCellPlanes->Dynamic[key(6, 2)], 0x60);
  EXPECT_EQ(w.savedCellPlanes->Dynamic[key(4, 2)], 0);

  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << simtest::messageOf(form);
  World back;
  const Status st = UnmarshalBinary(back, *form);
  ASSERT_TRUE(st) << simtest::messageOf(st);
  EXPECT_EQ(back.savedMotion, w.savedMotion);
  EXPECT_EQ(back.cellRecords, w.cellRecords);
  EXPECT_EQ(back.savedCellPlanes, w.savedCellPlanes);
  EXPECT_EQ(*MarshalBinary(back), *form);
}

// The same restored mission stepped by whole reported ticks: the carriers follow the unit, its
// motion record keeps the game's action code, and the cell records agree with where it stands.
TEST(SavedCrossings, WholeTicksStepAnImportedWorld) {
  World w = importedCrossingWorld();
  ASSERT_NE(motionFor(w, 1), nullptr);

  auto tick = [&w] {
    const Status st = stepWorld(w, {}, nullptr, nullptr, nullptr);
    EXPECT_TRUE(st) << simtest::messageOf(st);
    return bool(st);
  };
  for (int t = 0; t < 40 && motionFor(w, 1)->Current; ++t) ASSERT_TRUE(tick());
  ASSERT_FALSE(motionFor(w, 1)->Current);
  EXPECT_EQ(motionFor(w, 1)->Issue, "native movement continues the imported route");
  for (int t = 0; t < 80 && w.entities[0].X != 6; ++t) ASSERT_TRUE(tick());
  ASSERT_EQ(w.entities[0].X, 6);
  for (int t = 0; t < 4; ++t) ASSERT_TRUE(tick());
  const SavedActorMotion& m = *motionFor(w, 1);
  EXPECT_EQ(m.Issue, "native movement continues the imported route") << "never re-projected";
  EXPECT_EQ(m.ActorAction, 0u) << "the crossing ended at rest and the unit does not attack";
  ASSERT_NE(motionCell(w, key(6, 2)), nullptr);
  EXPECT_EQ(motionCell(w, key(6, 2))->Ground, (SavedActorSlot{0x101, 1, true}));
  EXPECT_EQ(w.savedCellPlanes->Dynamic[key(6, 2)], 0x60);

  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << simtest::messageOf(form);
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *form));
  EXPECT_EQ(back.savedMotion, w.savedMotion);
  EXPECT_EQ(back.cellRecords, w.cellRecords);
}

}  // namespace
}  // namespace vellmark::sim
