#include "sim/motionprojection.h"

#include <gtest/gtest.h>

#include "sim/helpers_test.h"
#include "sim/motions.h"
#include "sim/stride.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

std::uint16_t word(const MoverBytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

Entity unitAt(std::int32_t x, std::int32_t y, std::uint32_t owner = 2) {
  Entity u = testkit::simUnit(7, x, y, owner);
  u.Facing = 3;
  u.DesiredFacing = 5;
  u.RotationSpeed = 0x1234;
  return u;
}

Result<SavedActorMotion> project(const Entity& u, std::vector<Cell> route = {},
                                 bool fill = false, SavedActorMotion from = {}) {
  return ProjectActorMotion(World{}, route, fill, u, std::move(from));
}

TEST(ProjectActorMotion, StandingUnitsAndTheirCells) {
  auto m = project(unitAt(255, 255));
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(m->Position.Cell, 0xFFFF);
  EXPECT_EQ(m->Position.PackedCell, 0xFFFF);
  EXPECT_EQ(m->Position.FineX, 0x80);
  EXPECT_EQ(m->Mover[mover::kFacing], 3);
  EXPECT_EQ(m->Mover[mover::kDesired], 5);
  EXPECT_EQ(m->Mover[mover::kRate], 0x34) << "the rotation speed's low byte";
  EXPECT_TRUE(m->Current);
  EXPECT_FALSE(m->Active);
  EXPECT_EQ(m->ActorAction, 0u);

  Entity walker = unitAt(3, 4);
  walker.HasTarget = true;
  walker.TargetX = 9;
  walker.TargetY = 1;
  m = project(walker, {{3, 5}, {3, 5}, {4, 5}});
  ASSERT_TRUE(m);
  EXPECT_EQ(word(m->Mover, mover::kOrderTarget), 0x0109);
  EXPECT_EQ(m->DynamicRoute, (std::vector<std::uint16_t>{0x0503, 0x0504}));

  struct Bad {
    const char* name;
    Entity u;
    std::vector<Cell> route;
    const char* want;
  };
  Entity far_target = walker;
  far_target.TargetX = 256;
  Entity no_stride = unitAt(3, 4);
  no_stride.Transit = 2;
  no_stride.TransitTotal = 0;
  Entity short_total = no_stride;
  short_total.TransitTotal = 1;
  const Bad bad[] = {
      {"cell column 256", unitAt(256, 3), {}, "actor 7 position exceeds SAV cell"},
      {"negative row", unitAt(0, -1), {}, "actor 7 position exceeds SAV cell"},
      {"walk target", far_target, {}, "actor 7 position exceeds SAV cell"},
      {"route point", walker, {{3, 5}, {300, 5}}, "actor 7 position exceeds SAV cell"},
      {"transit of 0", no_stride, {}, "actor 7 transit has no retained accepted stride"},
      {"transit below left", short_total, {}, "actor 7 transit has no retained accepted stride"},
  };
  for (const Bad& b : bad) EXPECT_EQ(simtest::messageOf(project(b.u, b.route)), b.want) << b.name;
}

TEST(ProjectActorMotion, AStrideInTransitWritesItsFinePointAndStrideBytes) {
  Entity u = unitAt(3, 2);
  retainStride(u, 3, 2, 4, 2, 16);
  u.TransitTotal = 4;
  u.Transit = 1;
  SavedActorMotion from;
  from.StaticRoute = {0x0101};
  from.Mover[mover::kTurnRemaining] = 9;  // stale motion bytes are cleared first
  auto m = project(u, {{4, 2}, {5, 2}}, false, from);
  ASSERT_TRUE(m) << m.error().message();
  const FinePoint f = finePoint(u.Stride, 3, 4);
  EXPECT_EQ(m->Position.Cell, static_cast<std::uint16_t>((f.x >> 8) | (f.y >> 8) << 8));
  EXPECT_EQ(m->Position.FineX, f.x & 0xFF);
  EXPECT_EQ(m->Position.FineY, f.y & 0xFF);
  EXPECT_NE(m->Position.FineX, 0x80) << "mid-stride, not the cell centre";
  EXPECT_EQ(word(m->Mover, mover::kStepCell), 0x0204) << "the stride's target cell";
  EXPECT_EQ(word(m->Mover, mover::kCell), 0x0204);
  EXPECT_EQ(word(m->Mover, mover::kStrideBlock), 0x0203);
  EXPECT_EQ(word(m->Mover, mover::kStrideRate), 16);
  EXPECT_EQ(word(m->Mover, mover::kStrideTotal), 4);
  EXPECT_EQ(word(m->Mover, mover::kStrideElapsed), 3);
  EXPECT_EQ(word(m->Mover, mover::kStrideDirection), u.Stride.Direction);
  ASSERT_NE(u.Stride.StepX, 0);
  EXPECT_EQ(m->Mover[mover::kStrideStepX], static_cast<std::uint8_t>(u.Stride.StepX));
  EXPECT_EQ(m->Mover[mover::kStrideStepY], 0);
  EXPECT_EQ(m->Mover[mover::kTurnRemaining], 0);
  EXPECT_TRUE(m->StaticRoute.empty());
  EXPECT_EQ(m->DynamicRoute, (std::vector<std::uint16_t>{0x0204, 0x0205}))
      << "the transit cell heads the route once";
  EXPECT_EQ(m->ActorAction, 1u);
  EXPECT_TRUE(m->Active);
}

TEST(ProjectActorMotion, TurnsAndTurnStates) {
  Entity u = unitAt(3, 2);
  u.TurnTotal = 6;
  u.TurnRemaining = 2;
  auto m = project(u);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Mover[mover::kTurnActive], 1);
  EXPECT_EQ(m->Mover[mover::kTurnCounter], 4);
  EXPECT_EQ(m->Mover[mover::kTurnRemaining], 2);
  EXPECT_EQ(m->ActorAction, 1u);
  u.TurnState = {.Present = true, .Active = false, .Counter = 9};
  m = project(u);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Mover[mover::kTurnActive], 0);
  EXPECT_EQ(m->Mover[mover::kTurnCounter], 9);
}

TEST(ProjectActorMotion, DefaultsFillOnlyNewMotionsOfComputerPlayers) {
  struct Case {
    const char* name;
    std::uint32_t owner;
    bool fill;
    std::uint8_t mask, radius, siege;
    std::uint16_t post;
  };
  const Case cases[] = {
      {"new, computer", 2, true, 65, 5, 255, 0x0403},
      {"new, player 1", 1, true, 65, 0, 0, 0},
      {"kept, computer", 2, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SavedActorMotion from;  // a mover of zeros
    auto m = project(unitAt(3, 4, c.owner), {}, c.fill, from);
    ASSERT_TRUE(m) << c.name;
    EXPECT_EQ(m->Mover[mover::kMask], c.mask) << c.name;
    EXPECT_EQ(m->Mover[mover::kRadius], c.radius) << c.name;
    EXPECT_EQ(m->Mover[mover::kSiegeRoute], c.siege) << c.name;
    EXPECT_EQ(word(m->Mover, mover::kPostCell), c.post) << c.name;
    EXPECT_EQ(m->Mover[mover::kPostCell + 2], c.post != 0 ? 0x80 : 0) << c.name;
  }
  Entity flier = unitAt(3, 4);
  flier.Domain = 2;
  flier.HasAttackTarget = true;
  flier.PostX = 0x101;  // the post word wraps in 16 bits
  flier.PostY = 1;
  auto m = project(flier, {}, true);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Mover[mover::kMask], 130);
  EXPECT_EQ(word(m->Mover, mover::kPostCell), 0x0201) << "not settled: the post cell";
}

TEST(ProjectActorMotion, SavedMoverTakesTheStrideCell) {
  SavedActorMotion m;
  putMoverWord(m, mover::kCell, 0x0102);
  EXPECT_EQ(SavedMover(m), m.Mover);
  putMoverWord(m, mover::kStepCell, 0x0304);
  const MoverBytes out = SavedMover(m);
  EXPECT_EQ(word(out, mover::kCell), 0x0304);
  EXPECT_EQ(moverWord(m, mover::kCell), 0x0102) << "the motion itself is unchanged";
}

}  // namespace
}  // namespace vellmark::sim
