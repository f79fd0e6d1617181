#include "sim/withdrawal.h"

#include <gtest/gtest.h>

#include "sim/acquisition.h"
#include "sim/notyet.h"
#include "sim/retreat.h"
#include "sim/tick.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using testkit::dialectScript;
using testkit::simUnit;
using testkit::simWorld;

// Player 1 and player 2 are enemies both ways.
void makeEnemies(World& w) {
  w.relations.Set(1, 2, kRelationHostile);
  w.relations.Set(2, 1, kRelationHostile);
}

// A wounded unit 1 of player 1 at (20, 20) and hostile unit 2 at `dx` cells to its east.
World woundedBeside(std::int32_t dx, bool second_game = false) {
  World w = simWorld({simUnit(1, 20, 20, 1), simUnit(2, 20 + dx, 20, 2)},
                     second_game ? dialectScript(1) : nullptr, 40, 40);
  makeEnemies(w);
  return w;
}

TEST(Withdrawal, ModeFollowsHealthAndDistance) {
  struct Case {
    const char* name;
    std::int32_t hp, wimpy, withdraw, dx;
    std::function<void(World&)> tweak;
    int want;
  };
  auto none = [](World&) {};
  const Case cases[] = {
      // The first game's flee radius is the unit's search radius, 5 without mover records.
      {"at Wimpy health, hostile in flee radius", 3, 3, 0, 5, none, 1},
      {"at Wimpy health, hostile beyond flee radius", 3, 3, 0, 6, none, 0},
      {"above Wimpy, at Withdraw, hostile two cells away", 4, 3, 5, 2, none, 2},
      {"above Wimpy, at Withdraw, hostile three cells away", 4, 3, 5, 3, none, 0},
      {"flee list empty falls back to withdraw", 3, 3, 5, 2,
       [](World& w) { w.movers.push_back(MoverRecord{.Entity = 1, .Radius = 1}); }, 2},
      {"Wimpy hostile out of reach, Withdraw none near", 3, 3, 5, 6, none, 0},
      {"healthy unit", 9, 3, 5, 1, none, 0},
      {"owner 0 never withdraws", 3, 3, 5, 1, [](World& w) { w.entities[0].Owner = 0; }, 0},
      {"off the map", 3, 3, 5, 1, [](World& w) { w.entities[0].OffMap = true; }, 0},
      {"dead unit", 0, 3, 5, 1, none, 0},
      {"undying unit at 0 health", 0, 3, 5, 1, [](World& w) { w.entities[0].Undying = true; }, 1},
      {"not hostile", 3, 3, 5, 1, [](World& w) { w.relations.Set(1, 2, 0); }, 0},
      {"hostile off the map", 3, 3, 5, 1, [](World& w) { w.entities[1].OffMap = true; }, 0},
      {"hostile corpse", 3, 3, 5, 1, [](World& w) { w.entities[1].HP = -10; }, 0},
      {"flying hostile ignored in the first game", 3, 3, 5, 1,
       [](World& w) { w.entities[1].Domain = 2; }, 0},
      {"retreating while busy", 3, 3, 5, 1,
       [](World& w) {
         w.entities[0].ActorState = kRetreatState;
         w.entities[0].Retreat = {.Known = true, .Progress = 1};
       },
       0},
      {"retreating and free", 3, 3, 5, 1,
       [](World& w) {
         w.entities[0].ActorState = kRetreatState;
         w.entities[0].Retreat = {.Known = true};
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = woundedBeside(c.dx);
    Entity& e = w.entities[0];
    e.HP = c.hp;
    e.Wimpy = c.wimpy;
    e.Withdraw = c.withdraw;
    c.tweak(w);
    const WithdrawalMode m = withdrawalArm(w, 0);
    EXPECT_EQ(m.mode, c.want);
    EXPECT_EQ(m.hostiles.empty(), c.want == 0);
  }
}

TEST(Withdrawal, SecondGameFleesFurtherAndCountsFlyers) {
  // The second game's flee radius is 5 plus 5 cells of sight.
  World w = woundedBeside(10, true);
  w.entities[0].HP = 3;
  w.entities[0].Wimpy = 3;
  EXPECT_EQ(withdrawalArm(w, 0).mode, 1);
  w.entities[1].X = 31;
  EXPECT_EQ(withdrawalArm(w, 0).mode, 0);
  w.entities[1].X = 21;
  w.entities[1].Domain = 2;
  EXPECT_EQ(withdrawalArm(w, 0).mode, 1);
}

TEST(Withdrawal, LargeHostileCountsPerBodyCellInTheFirstGameOnly) {
  for (bool second : {false, true}) {
    SCOPED_TRACE(second ? "second game" : "first game");
    World w = woundedBeside(1, second);
    w.entities[1].TokenSize = 2;  // cells (21..22, 20..21), all within 2 of (20, 20)
    const Hostiles h = withdrawalHostiles(w, 0, 2);
    EXPECT_EQ(h, second ? (Hostiles{1}) : (Hostiles{1, 1, 1, 1}));
    // Within 1 only the body's near column counts in the first game.
    EXPECT_EQ(withdrawalHostiles(w, 0, 1).size(), second ? 1u : 2u);
  }
}

TEST(Withdrawal, FleeCellRunsAwayFromTheCentroid) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::int32_t, std::int32_t>> hostiles;
    std::int32_t distance;
    std::int32_t width;
    Cell want;
  };
  const Case cases[] = {
      {"straight west of one hostile", {{21, 20}}, 3, 40, {17, 20}},
      {"steeper than diagonal", {{21, 22}}, 3, 40, {19, 17}},
      // dx = dy = 0 both become 1: the flight goes down and to the right.
      {"standing on the centroid", {{19, 20}, {21, 20}}, 3, 40, {23, 23}},
      {"a far flight is kept inside the border", {{21, 20}}, 30, 40, {8, 20}},
      {"a narrow map keeps every flight at column 8", {{19, 20}}, 3, 16, {8, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Entity> units{simUnit(1, std::min(c.width - 1, 20), 20, 1)};
    EntityID id = 2;
    for (auto [x, y] : c.hostiles) units.push_back(simUnit(id++, x, y, 2));
    World w = simWorld(units, nullptr, c.width, 40);
    Hostiles h;
    for (std::size_t i = 1; i < w.entities.size(); ++i) h.push_back(i);
    const std::optional<Cell> cell = fleeCellAt(w, 0, h, c.distance);
    ASSERT_TRUE(cell.has_value());
    EXPECT_EQ(*cell, c.want);
  }
  World w = woundedBeside(1);
  EXPECT_FALSE(fleeCellAt(w, 0, {}, 3).has_value());
}

TEST(Withdrawal, WithdrawingUnitWalksToItsFleeCellAndIsRecorded) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    World w = woundedBeside(1);
    Entity& e = w.entities[0];
    e.HP = 3;
    e.Withdraw = 5;
    e.Wimpy = mode == 1 ? 3 : 0;
    e.GroupSpeed = 4;
    e.AttackTarget = 2;
    e.HasAttackTarget = true;
    std::vector<WithdrawalDecision> decisions;
    ASSERT_TRUE(withdrawalActor(w, 0, &decisions));
    const Entity& after = w.entities[0];
    EXPECT_TRUE(after.HasTarget);
    EXPECT_EQ(after.TargetX, 17);
    EXPECT_EQ(after.TargetY, 20);
    EXPECT_EQ(after.GroupSpeed, 0);
    EXPECT_FALSE(after.HasAttackTarget);
    ASSERT_EQ(decisions.size(), 1u);
    EXPECT_EQ(decisions[0].Before.GroupSpeed, 4);
    EXPECT_EQ(decisions[0].After, after);
  }
  // A healthy unit decides nothing and records nothing.
  World w = woundedBeside(1);
  const World before = w;
  std::vector<WithdrawalDecision> decisions;
  ASSERT_TRUE(withdrawalActor(w, 0, &decisions));
  EXPECT_TRUE(decisions.empty());
  EXPECT_EQ(w.entities, before.entities);
}

TEST(Withdrawal, MidBlowUnitKeepsItsVictimWhileSteppingAway) {
  World w = woundedBeside(1);
  Entity& e = w.entities[0];
  e.HP = 3;
  e.Withdraw = 5;
  e.AttackTarget = 2;
  e.HasAttackTarget = true;
  e.AttackPhase = 2;
  ASSERT_TRUE(withdrawalActor(w, 0, nullptr));
  EXPECT_TRUE(w.entities[0].HasAttackTarget);
  EXPECT_TRUE(w.entities[0].HasTarget);
}

TEST(Withdrawal, FleeWalkRefusal) {
  World w = woundedBeside(3);
  EXPECT_FALSE(fleeRefusedAt(w, 0, 10, 10));
  EXPECT_FALSE(fleeRefusedAt(w, 0, 20, 20));
  w.entities[0].Transit = 3;
  EXPECT_TRUE(fleeRefusedAt(w, 0, 20, 20));
  // Walled in, the unit has nowhere to go.
  w.entities[0].Transit = 0;
  for (std::int32_t y = 19; y <= 21; ++y) {
    for (std::int32_t x = 19; x <= 21; ++x) {
      if (x != 20 || y != 20) w.grid[static_cast<std::size_t>(y) * 40 + x] = 0x01;
    }
  }
  EXPECT_TRUE(fleeRefusedAt(w, 0, 10, 10));
}

TEST(Withdrawal, SearchRadiusBySourceOfTheGame) {
  World first = woundedBeside(1);
  first.entities[0].ScanRange = 9;
  EXPECT_EQ(fleeSearchRadius(first, 0), 5);
  first.movers.push_back(MoverRecord{.Entity = 1, .Radius = 7});
  EXPECT_EQ(fleeSearchRadius(first, 0), 7);
  World second = woundedBeside(1, true);
  second.entities[0].ScanRange = 9;
  EXPECT_EQ(fleeSearchRadius(second, 0), 9);
}

TEST(Withdrawal, TeleportIsASecondGameEscapeForUnitsThatKnowIt) {
  World first = woundedBeside(1);
  first.entities[0].KnownSpells = 1u << kTeleportArm;
  first.entities[0].Mana = 100;
  EXPECT_EQ(teleportReady(first, 0).value(), false);

  World second = woundedBeside(1, true);
  Entity& e = second.entities[0];
  e.Mana = 100;
  EXPECT_EQ(teleportReady(second, 0).value(), false);  // not known
  e.KnownSpells = 1u << kTeleportArm;
  e.Book.State = 1;
  EXPECT_EQ(teleportReady(second, 0).value(), false);  // the book is shut
  e.Book.State = 0;
  EXPECT_EQ(teleportReady(second, 0).value(), false);  // no row in the spell table
  second.spells = {{.ID = 7, .ManaCost = 60, .Arm = kTeleportArm}};
  EXPECT_EQ(teleportReady(second, 0).value(), false);  // the spell of the arm is not known
  e.KnownSpells = 1u << 7;
  EXPECT_EQ(teleportReady(second, 0).value(), true);
  e.Mana = 59;
  EXPECT_EQ(teleportReady(second, 0).value(), false);  // too little mana
  // No reach, no teleport, whatever the book.
  EXPECT_EQ(teleportEscape(second, 0, Hostiles{1}, 0, false).value(), false);
}

TEST(Withdrawal, HoldsForWithdrawAndForLivingFleeHostiles) {
  World w = woundedBeside(2);
  Entity& e = w.entities[0];
  e.HP = 3;
  EXPECT_EQ(withdrawalHolds(w, 0).value(), false);
  w.entities[0].Withdraw = 5;
  EXPECT_EQ(withdrawalHolds(w, 0).value(), true);
  w.entities[0].Withdraw = 0;
  w.entities[0].Wimpy = 3;
  EXPECT_EQ(withdrawalHolds(w, 0).value(), true);
  w.entities[1].HP = -5;  // downed, not a corpse: still listed, no longer living
  EXPECT_EQ(withdrawalHolds(w, 0).value(), false);
  w.entities[1].Undying = true;
  EXPECT_EQ(withdrawalHolds(w, 0).value(), true);
}

TEST(Withdrawal, ThePassTakesOnlyNativePatrolsAndTracesDecisions) {
  World w = woundedBeside(1);
  w.entities[0].HP = 3;
  w.entities[0].Withdraw = 5;
  std::vector<WithdrawalDecision> decisions;
  GroupTrace trace{.withdrawals = &decisions};
  World before = w;
  ASSERT_TRUE(withdrawalPassObserved(w, &trace));
  EXPECT_TRUE(decisions.empty());
  EXPECT_EQ(w.entities, before.entities);
  // A unit on a patrol of its own withdraws.
  w.entities[0].ActorState = 10;
  SavedActorOrder patrol;
  patrol.Entity = 1;
  patrol.Authored = true;
  patrol.State = 10;
  w.savedGroups = SavedGroupState{};
  w.savedGroups->Orders.push_back(patrol);
  before = w;
  ASSERT_TRUE(withdrawalPassObserved(w, &trace));
  ASSERT_EQ(decisions.size(), 1u);
  EXPECT_EQ(decisions[0].Before, before.entities[0]);
  EXPECT_TRUE(w.entities[0].HasTarget);
  EXPECT_EQ(w.entities[0].TargetX, 17);
}

}  // namespace
}  // namespace vellmark::sim
