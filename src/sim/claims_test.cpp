#include "sim/claims.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/byteform.h"
#include "sim/groups.h"
#include "sim/motionfixtures_test.h"
#include "sim/motions.h"
#include "sim/movers_record.h"
#include "sim/route.h"
#include "sim/walk.h"

namespace vellmark::sim {
namespace {

// An open 8 x 8 map of the first game with one unit at (2, 3) walking toward (6, 3), held in a
// walking group of the game-form table with an order whose destination bytes name (6, 3).
World claimWorld(std::uint8_t group_kind = 4) {
  World w;
  w.game = newGameProfile(0);
  w.bounds = {8, 8};
  w.grid.assign(64, 0);
  w.cost.assign(64, 8);
  w.height.assign(64, 0);
  Entity e;
  e.ID = 7;
  e.X = 2;
  e.Y = 3;
  e.TargetX = 6;
  e.TargetY = 3;
  e.HasTarget = true;
  e.HP = 10;
  e.MaxHP = 10;
  e.Speed = 32;
  e.RotationSpeed = 16;
  e.Owner = 1;
  w.entities.push_back(e);
  w.routes.emplace_back();
  SavedGroupState groups;
  SavedGroup g;
  g.AI[32] = group_kind;
  g.Members = {{9, true}, {7, true}};
  groups.Groups.push_back(g);
  SavedActorOrder order;
  order.Entity = 7;
  order.Raw[10] = 6;  // destination (6, 3): column | row << 8
  order.Raw[11] = 3;
  groups.Orders.push_back(order);
  w.savedGroups = groups;
  w.movers = {MoverRecord{.Entity = 3, .Mask = 0x41},
              MoverRecord{.Entity = 7, .Mask = 0x41, .Joined = true, .Radius = 4}};
  return w;
}

TEST(Claims, MoverRecordsCarryTheClaim) {
  World w = claimWorld();
  EXPECT_EQ(walkClaimOf(w, 7), WalkClaim{});
  const WalkClaim c{0x0306, 0x0302, true};
  setWalkClaim(w, 7, c);
  EXPECT_EQ(walkClaimOf(w, 7), c);
  // The rest of the record and the other units' records stay as they were.
  EXPECT_EQ(w.movers[1], (MoverRecord{7, 0x41, true, 4, c}));
  EXPECT_EQ(w.movers[0], (MoverRecord{.Entity = 3, .Mask = 0x41}));
  // A unit with no record has no claim to set.
  setWalkClaim(w, 5, c);
  EXPECT_EQ(walkClaimOf(w, 5), WalkClaim{});
  EXPECT_EQ(w.movers.size(), 2u);
}

TEST(Claims, WhoWalksByClaims) {
  struct Case {
    std::string name;
    void (*change)(World&);
    bool want;
  };
  const Case cases[] = {
      {"walking group", [](World&) {}, true},
      {"group kind 2", [](World& w) { w.savedGroups->Groups[0].AI[32] = 2; }, true},
      {"group kind 5", [](World& w) { w.savedGroups->Groups[0].AI[32] = 5; }, true},
      {"group kind 17", [](World& w) { w.savedGroups->Groups[0].AI[32] = 17; }, true},
      {"group kind 3", [](World& w) { w.savedGroups->Groups[0].AI[32] = 3; }, false},
      {"second game", [](World& w) { w.game = newGameProfile(1); }, false},
      {"actor state 22", [](World& w) { w.entities[0].ActorState = 22; }, false},
      {"pending order", [](World& w) { w.entities[0].PendingOrder.Kind = 2; }, false},
      {"no game-form order", [](World& w) { w.savedGroups->Orders.clear(); }, false},
      {"unbound member", [](World& w) { w.savedGroups->Groups[0].Members[1].Bound = false; },
       false},
      {"no group table", [](World& w) { w.savedGroups.reset(); }, false},
      // The first group holding the unit bound decides, not a later one.
      {"first group decides",
       [](World& w) {
         SavedGroup other = w.savedGroups->Groups[0];
         other.AI[32] = 4;
         w.savedGroups->Groups[0].AI[32] = 3;
         w.savedGroups->Groups.push_back(other);
       },
       false},
  };
  for (const Case& c : cases) {
    World w = claimWorld();
    c.change(w);
    EXPECT_EQ(claimsWalk(w, 0), c.want) << c.name;
  }
}

TEST(Claims, ARefusedWalkClaimsTheCellUntilTheTargetChanges) {
  World w = claimWorld();
  claimRefusedCell(w, 0);
  EXPECT_EQ(walkClaimOf(w, 7), (WalkClaim{0x0306, 0x0302, true}));
  EXPECT_TRUE(heldClaim(w, 0));

  World moving = w;
  moving.entities[0].Transit = 3;
  EXPECT_FALSE(heldClaim(moving, 0));
  World retargeted = w;
  retargeted.entities[0].TargetX = 5;
  EXPECT_FALSE(heldClaim(retargeted, 0));
  World moved = w;
  moved.entities[0].X = 3;
  EXPECT_FALSE(heldClaim(moved, 0));
  World second = w;
  second.game = newGameProfile(1);
  EXPECT_FALSE(heldClaim(second, 0));

  clearClaimArrival(w, 0);
  EXPECT_EQ(walkClaimOf(w, 7), (WalkClaim{0x0306, 0x0302, false}));
  EXPECT_FALSE(heldClaim(w, 0));
  // A unit that does not walk by claims keeps its arrival.
  World plain = claimWorld(3);
  setWalkClaim(plain, 7, WalkClaim{1, 2, true});
  clearClaimArrival(plain, 0);
  EXPECT_TRUE(walkClaimOf(plain, 7).Arrived);
}

TEST(Claims, AHeldClaimRestsTheUnitWithoutASearch) {
  for (const bool held : {true, false}) {
    World w = claimWorld();
    claimRefusedCell(w, 0);
    if (!held) w.entities[0].TargetX = 5;
    ScratchHandle s = tickRouteScratch(w);
    const std::uint64_t searches = routeSearchCount();
    ASSERT_TRUE(movementPass(w, *s));
    releaseRouteScratch(std::move(s));
    if (held) {
      EXPECT_EQ(routeSearchCount(), searches);
      EXPECT_FALSE(w.entities[0].HasTarget);
      EXPECT_TRUE(walkClaimOf(w, 7).Arrived);
    } else {
      // The long search first clears the arrival, then the unit walks on.
      EXPECT_GT(routeSearchCount(), searches);
      EXPECT_TRUE(w.entities[0].HasTarget);
      EXPECT_FALSE(walkClaimOf(w, 7).Arrived);
    }
  }
}

TEST(Claims, TheLatchEndsTheWalkOnceOnTheClaimedCell) {
  struct Case {
    std::string name;
    void (*change)(World&);
    bool latched;
  };
  const Case cases[] = {
      {"on the claimed cell", [](World&) {}, true},
      {"in transit", [](World& w) { w.entities[0].Transit = 2; }, false},
      {"latched already", [](World& w) { w.savedGroups->Orders[0].Raw[80] = 1; }, false},
      {"not arrived", [](World& w) { clearClaimArrival(w, 0); }, false},
      {"off the claimed cell", [](World& w) { w.entities[0].X = 3; }, false},
      {"not walking by claims", [](World& w) { w.savedGroups->Groups[0].AI[32] = 3; }, false},
  };
  for (const Case& c : cases) {
    World w = claimWorld();
    w.entities[0].Reach = 2;
    claimRefusedCell(w, 0);
    c.change(w);
    const World before = w;
    const Result<bool> latched = claimLatch(w, 0, w.savedGroups->Orders[0]);
    ASSERT_TRUE(latched) << c.name << ": " << latched.error().message();
    EXPECT_EQ(*latched, c.latched) << c.name;
    if (!c.latched) {
      EXPECT_EQ(w.entities[0], before.entities[0]) << c.name;
      EXPECT_EQ(w.savedGroups, before.savedGroups) << c.name;
      EXPECT_EQ(w.movers, before.movers) << c.name;
      continue;
    }
    // The unit stands on its cell as a post, its order stood down with the latch set.
    const Entity& e = w.entities[0];
    const SavedActorOrder& o = w.savedGroups->Orders[0];
    EXPECT_FALSE(e.HasTarget);
    EXPECT_EQ(e.ActorState, 12);
    EXPECT_EQ(Cell(e.PostX, e.PostY), Cell(2, 3));
    EXPECT_EQ(o.State, 12u);
    EXPECT_TRUE(o.stoodDown);
    EXPECT_EQ(o.Raw[20], 2);
    EXPECT_EQ(rawWord(o, 80), 1u);
    EXPECT_EQ(walkClaimOf(w, 7), (WalkClaim{0x0306, 0x0302, false}));
    // A second ask finds the latch set.
    EXPECT_FALSE(*claimLatch(w, 0, w.savedGroups->Orders[0]));
  }
}

// A unit that walks by the game's own motion keeps its claim in that motion's mover record, which
// the byte form carries with the motion; its engine mover record is left alone.
TEST(Claims, AGameFormMotionCarriesTheClaimInItsMover) {
  World w = claimWorld();
  SavedActorMotion m = motiontest::standing(7, 2, 3);
  m.Mover[mover::kArrived + 1] = 0xEE;  // the arrival word's high bytes are cleared on writing
  w.savedMotion = SavedActorMotionState{.Motions = {m}};
  claimRefusedCell(w, 0);
  const SavedActorMotion& held = *motionFor(w, 7);
  EXPECT_EQ(moverWord(held, mover::kClaimTarget), 0x0306);
  EXPECT_EQ(moverWord(held, mover::kClaimWord), 0x0302);
  EXPECT_EQ(Bytes(held.Mover.begin() + mover::kArrived, held.Mover.begin() + mover::kArrived + 4),
            (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(w.movers[1].Claim, WalkClaim{}) << "the engine record keeps no claim";
  EXPECT_EQ(walkClaimOf(w, 7), (WalkClaim{0x0306, 0x0302, true}));
  EXPECT_TRUE(heldClaim(w, 0));
  clearClaimArrival(w, 0);
  EXPECT_EQ(motionFor(w, 7)->Mover[mover::kArrived], 0);

  claimRefusedCell(w, 0);
  w.savedGroups.reset();  // the fixture's table and unit are not ones a save could hold
  w.entities[0].ActorState = 12;
  w.entities[0].Reach = 1;
  w.carried.resize(1);
  w.equipment.resize(1);
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  const std::string tag = "WCL1";
  EXPECT_EQ(std::search(form->begin(), form->end(), tag.begin(), tag.end()), form->end())
      << "no walk-claim section: the motion carries it";
  World back;
  const Status read = UnmarshalBinary(back, *form);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(walkClaimOf(back, 7), (WalkClaim{0x0306, 0x0302, true}));
}

}  // namespace
}  // namespace vellmark::sim
