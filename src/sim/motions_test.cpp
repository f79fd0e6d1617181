#include "sim/motions.h"

#include <gtest/gtest.h>

#include "sim/movement_services.h"
#include "sim/movers_record.h"
#include "sim/occupancy.h"
#include "sim/tick.h"
#include "sim/turn.h"
#include "sim/walk.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

std::uint16_t key(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint16_t>(x | y << 8);
}

// A crossing motion: stepping into `step` from `origin`.
SavedActorMotion crossing(EntityID id, std::uint16_t step, std::uint16_t origin) {
  SavedActorMotion m{.Entity = id, .Current = true, .Active = true};
  m.Mover[mover::kStepCell] = static_cast<std::uint8_t>(step);
  m.Mover[mover::kStepCell + 1] = static_cast<std::uint8_t>(step >> 8);
  m.Mover[mover::kStrideBlock] = static_cast<std::uint8_t>(origin);
  m.Mover[mover::kStrideBlock + 1] = static_cast<std::uint8_t>(origin >> 8);
  return m;
}

SavedActorCell held(std::uint16_t cell, std::uint32_t slot_key, EntityID id, bool air = false) {
  SavedActorCell c{.Cell = cell};
  (air ? c.Air : c.Ground) = SavedActorSlot{.Key = slot_key, .Entity = id, .Bound = true};
  return c;
}

std::int32_t count(const World& w, const RouteScratch& s, int layer, std::int32_t x,
                   std::int32_t y) {
  return s.occ[static_cast<std::size_t>((layer == 0 ? 0 : s.cells) + y * w.bounds.Width + x)];
}

TEST(Motions, LookupsAndSupersession) {
  World w = testkit::simWorld(
      {testkit::simUnit(1, 2, 2), testkit::simUnit(2, 5, 5), testkit::simUnit(3, 7, 7)});
  EXPECT_EQ(motionFor(w, 1), nullptr);
  w.savedMotion =
      SavedActorMotionState{.Motions = {crossing(1, key(3, 2), key(2, 2)),
                                        SavedActorMotion{.Entity = 2, .Current = true}}};
  EXPECT_EQ(motionFor(w, 3), nullptr);
  ASSERT_NE(motionFor(w, 2), nullptr);
  EXPECT_TRUE(motionActive(w, 1));
  EXPECT_FALSE(motionActive(w, 2)) << "standing, no turn";

  // A queued turn counts as an active motion while the unit stands at its cell's centre.
  motionFor(w, 2)->Mover[mover::kDesired] = 64;
  EXPECT_FALSE(motionActive(w, 2)) << "a turn at rotation speed 0 never runs";
  motionFor(w, 2)->Mover[mover::kRate] = 8;
  EXPECT_TRUE(motionActive(w, 2));
  motionFor(w, 2)->Position.FineX = 0x70;
  EXPECT_FALSE(motionActive(w, 2));
  EXPECT_EQ(ActorFinePosition(w, 2).x, 0x70);
  EXPECT_FALSE(ActorFinePosition(w, 3).found);

  // An order during a crossing only notes itself; without one the motion stops driving.
  noteActorMotionOrder(w, 1);
  noteActorMotionOrder(w, 2);
  EXPECT_TRUE(motionFor(w, 1)->Current);
  EXPECT_FALSE(motionFor(w, 2)->Current);
  const std::uint64_t epoch = w.motionEpoch;
  invalidateActorMotion(w, 1, "native teleport supersedes original movement");
  EXPECT_FALSE(motionFor(w, 1)->Current);
  EXPECT_FALSE(motionFor(w, 1)->Active);
  EXPECT_GT(w.motionEpoch, epoch);
  EXPECT_EQ(
      SavedActorMotionIssues(w),
      (std::vector<std::string>{"actor 1: native teleport supersedes original movement",
                                "actor 2: native order supersedes original route continuation"}));
  // Once superseded, a motion keeps its first reason.
  invalidateActorMotion(w, 1, "another");
  EXPECT_EQ(motionFor(w, 1)->Issue, "native teleport supersedes original movement");
}

TEST(Motions, CellOwnershipAndKeys) {
  Entity big = testkit::simUnit(1, 10, 10);
  big.TokenSize = 2;
  Entity none = testkit::simUnit(2, 1, 1);
  none.SourceBinding.Identity = 0;
  World w = testkit::simWorld({big, none}, nullptr, 32, 32);
  w.savedMotion = SavedActorMotionState{.Motions = {crossing(1, key(10, 10), 0)}};
  w.cellRecords = {held(key(3, 3), 5, 1)};
  struct Case {
    std::int32_t x, y;
    bool owns;
  };
  for (const Case c : {Case{11, 11, true}, Case{12, 10, false}, Case{10, 10, true},
                       Case{3, 3, true}, Case{256, 10, false}}) {
    EXPECT_EQ(motionOwnsCell(w, 1, c.x, c.y), c.owns) << c.x << "," << c.y;
  }
  EXPECT_FALSE(motionOwnsLayerCell(w, 1, true, 3, 3)) << "the air slot is not bound";

  // Keys: the identity when the slots agree, their key when it is 0, else 0.
  w.entities[0].SourceBinding.Identity = 5;
  EXPECT_EQ(motionActorKey(w, 1), 5u);
  w.cellRecords.push_back(held(key(4, 3), 6, 1, true));
  EXPECT_EQ(motionActorKey(w, 1), 0u);
  w.cellRecords = {held(key(1, 1), 7, 2), held(key(2, 1), 7, 2, true)};
  EXPECT_EQ(motionActorKey(w, 2), 7u);
  w.cellRecords[1].Air.Key = 8;
  EXPECT_EQ(motionActorKey(w, 2), 0u);
  EXPECT_EQ(motionActorKey(w, 99), 0u);
}

TEST(Motions, Occupancy) {
  Entity flyer = testkit::simUnit(3, 9, 9);
  flyer.Domain = 2;
  World w = testkit::simWorld(
      {testkit::simUnit(1, 3, 3), testkit::simUnit(2, 6, 6), flyer, testkit::simUnit(4, 12, 1)});
  w.savedMotion = SavedActorMotionState{
      .Motions = {crossing(1, key(3, 3), key(2, 3)), SavedActorMotion{.Entity = 2},
                  SavedActorMotion{.Entity = 3, .Current = true}}};
  w.cellRecords = {
      held(key(3, 3), 9, 1),        // bound to a crossing unit: counted once
      held(key(6, 6), 4, 2),        // its unit's motion no longer drives it: not counted
      held(key(9, 9), 3, 3, true),  // the flyer's air slot
      {.Cell = key(8, 8), .Ground = {.Key = 11}},  // an unbound slot always counts
      held(key(20, 1), 2, 4),                      // off the map
  };
  ScratchHandle s = newRouteScratch(w);
  EXPECT_EQ(count(w, *s, 0, 3, 3), 1);
  EXPECT_EQ(count(w, *s, 0, 2, 3), 1) << "the stride origin is reserved";
  EXPECT_EQ(count(w, *s, 0, 6, 6), 1) << "unit 2 counts natively, its slot not";
  EXPECT_EQ(count(w, *s, 1, 9, 9), 1);
  EXPECT_EQ(count(w, *s, 0, 9, 9), 0);
  EXPECT_EQ(count(w, *s, 0, 8, 8), 1);
  EXPECT_EQ(count(w, *s, 0, 12, 1), 1);
  releaseRouteScratch(std::move(s));
  // Another unit cannot stand on the reserved origin; the crossing unit itself may.
  EXPECT_FALSE(placementOpen(w, 3, 2, 3));
  EXPECT_TRUE(placementOpen(w, 0, 2, 3));
}

TEST(Motions, StepCountsStayExactWithMotions) {
  // Walkers step among cells that game-form motions hold; after every pass the counts kept by
  // increments equal a fresh count.
  std::vector<Entity> units;
  for (EntityID id = 1; id <= 6; ++id) {
    Entity e = testkit::simUnit(id, static_cast<std::int32_t>(id), 1);
    e.Speed = 32;
    e.RotationSpeed = 64;
    e.HasTarget = true;
    e.TargetX = static_cast<std::int32_t>(id);
    e.TargetY = 12;
    units.push_back(e);
  }
  World w = testkit::simWorld(units);
  // Unit 5 is two steps into a southward stride of eight; no record waits at its next cell.
  SavedActorMotion south = crossing(5, key(5, 2), key(5, 1));
  south.Position = {.Cell = key(5, 1), .PackedCell = key(5, 1), .FineX = 0x80, .FineY = 0xA0};
  south.Mover[mover::kStrideTotal] = 8;
  south.Mover[mover::kStrideElapsed] = 2;
  south.Mover[mover::kStrideDirection] = 4;
  south.Mover[mover::kStrideStepY] = 16;
  w.savedMotion =
      SavedActorMotionState{.Motions = {SavedActorMotion{.Entity = 2, .Current = true}, south}};
  w.cellRecords = {held(key(2, 1), 8, 2), {.Cell = key(9, 9), .Ground = {.Key = 3}}};
  for (int tick = 0; tick < 60; ++tick) {
    ScratchHandle s = tickRouteScratch(w);
    w.turnSteps.clear();
    w.turnStepScope = true;
    advanceTurns(w);
    movementPass(w, *s);
    w.turnStepScope = false;
    ++w.tick;
    ScratchHandle fresh = newRouteScratch(w);
    ASSERT_EQ(s->occ, fresh->occ) << "tick " << tick;
    releaseRouteScratch(std::move(fresh));
    releaseRouteScratch(std::move(s));
  }
  // The crossing ended short of the cell it could not enter; the unit's own walk then took it
  // over, and that reason is kept for the save.
  EXPECT_FALSE(motionFor(w, 5)->Current);
  EXPECT_EQ(motionFor(w, 5)->Issue, "native turn supersedes original mover");
  EXPECT_GT(w.entities[0].Y, 1) << "the walkers moved";
}

}  // namespace
}  // namespace vellmark::sim
