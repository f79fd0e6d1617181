#include "sim/refusedroute.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "sim/groups.h"
#include "sim/helpers_test.h"
#include "sim/movement_services.h"
#include "sim/patrols.h"
#include "sim/refusedwalk.h"
#include "sim/world.h"
#include "testkit/simworld.h"
#include "testkit/walk_world.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

void hostile(World& w, std::uint32_t a, std::uint32_t b) {
  if (w.relations.cells.empty()) w.relations.cells.assign(kRelationBytes, 0);
  w.relations.Set(a, b, kRelationHostile);
  w.relations.Set(b, a, kRelationHostile);
}

Entity unit(EntityID id, std::int32_t x, std::int32_t y, std::uint32_t owner) {
  Entity e = testkit::simUnit(id, x, y, owner);
  e.ScanRange = 8;
  e.Reach = 1;
  e.Speed = 63;
  e.RotationSpeed = 255;
  return e;
}

// Unit 1 (owner 2, a computer side unless `owner` says otherwise) at (8, 8) on a 16 x 16 map of
// the game; a hostile of another player stands next to it when `victim`, and unit 3 far away. With
// `order`, unit 1 has a game-form order in that state.
World refusing(int game, bool victim, std::optional<std::uint32_t> order = std::nullopt,
               std::uint32_t owner = 2) {
  const std::uint32_t other = owner == 1 ? 2 : 1;
  std::vector<Entity> units = {unit(1, 8, 8, owner), unit(3, 1, 14, other)};
  if (victim) units.insert(units.begin() + 1, unit(2, 9, 8, other));
  World w = testkit::simWorld(units, game == 1 ? testkit::dialectScript(1) : nullptr);
  hostile(w, owner, other);
  if (order) {
    SavedGroupState t;
    SavedActorOrder o{.Entity = 1, .State = *order};
    o.Raw[raw::kPhase] = 7;
    t.Orders.push_back(o);
    w.savedGroups = t;
  }
  // A walk of its own, which the idle answers may clear.
  w.entities[0].TargetX = 3;
  w.entities[0].TargetY = 3;
  w.entities[0].HasTarget = true;
  return w;
}

std::uint8_t phaseByte(const World& w) {
  const SavedActorOrder* o = savedOrder(w, 1);
  return o == nullptr ? 0xFF : o->Raw[raw::kPhase];
}

TEST(RefusedRoutes, IdleAnswersWhenNothingIsNear) {
  struct Case {
    const char* name;
    int game;
    int reason;
    std::uint32_t owner;
    bool order;
    std::uint8_t turning;
    bool pursuit_idle;
    bool walk_kept;
    std::uint8_t phase;  // 0xFF: no order
    bool idle_turn;
  };
  const Case cases[] = {
      {"first game pursuit", 0, 0, 2, true, 0, true, true, 11, true},
      {"first game pursuit, still turning", 0, 0, 2, true, 3, true, true, 11, false},
      {"first game pursuit of a player's unit", 0, 0, 1, true, 0, true, true, 0, false},
      {"first game walk", 0, 1, 2, true, 0, false, true, 11, true},
      {"first game flight", 0, 2, 2, true, 0, false, false, 11, true},
      {"first game retreat, no order", 0, 3, 2, false, 0, false, false, 0xFF, true},
      {"second game computer unit", 1, 0, 2, true, 0, false, false, 11, true},
      {"second game, still turning", 1, 1, 2, true, 3, false, false, 11, false},
      {"second game player's unit", 1, 0, 1, true, 0, false, false, 0, false},
      {"second game without an order", 1, 2, 2, false, 0, false, false, 0xFF, false},
  };
  for (const Case& c : cases) {
    World w =
        refusing(c.game, false, c.order ? std::optional<std::uint32_t>{12} : std::nullopt, c.owner);
    w.entities[0].TurnRemaining = c.turning;
    w.entities[0].AcquirePursuit = true;
    const Rng before = w.rng;
    ASSERT_EQ(messageOf(answerRefusedRoute(w, 0, c.reason)), "") << c.name;
    const Entity& e = w.entities[0];
    EXPECT_EQ(e.PursuitIdle, c.pursuit_idle) << c.name;
    EXPECT_EQ(e.HasTarget, c.walk_kept) << c.name;
    EXPECT_EQ(phaseByte(w), c.phase) << c.name;
    EXPECT_EQ(!(w.rng == before), c.idle_turn) << c.name;
    // The second game lets go of an acquired pursuit; the first only on a flight or retreat.
    EXPECT_EQ(e.AcquirePursuit, c.game == 0 && c.reason < 2) << c.name;
  }
}

TEST(RefusedRoutes, TheFirstGamesFlightDropsEveryOrder) {
  World w = refusing(0, false);
  Entity& e = w.entities[0];
  e.PendingOrder = PendingOrder{.Kind = 2, .X = 4, .Y = 4};
  e.PendingAttackTarget = 3;
  e.HasPendingAttackTarget = true;
  e.AttackTarget = 3;
  e.HasAttackTarget = true;
  e.AttackPhase = 2;
  w.routes[0] = {{7, 7}};
  ASSERT_EQ(messageOf(answerRefusedRoute(w, 0, 2)), "");
  const Entity& a = w.entities[0];
  EXPECT_EQ(a.PendingOrder.Kind, 0);
  EXPECT_FALSE(a.HasPendingAttackTarget);
  EXPECT_FALSE(a.HasAttackTarget);
  EXPECT_EQ(a.AttackPhase, 0);
  EXPECT_TRUE(w.routes[0].empty());
}

TEST(RefusedRoutes, ANearVictimIsTakenUp) {
  // The new victim is attacked as one the unit acquired itself; a failed retreat keeps the
  // attack timing it had, and a retreating unit waits for the new blow cycle.
  struct Case {
    const char* name;
    int game;
    int reason;
    std::uint8_t state;
    bool timing_kept;
    bool retreat_reset;
  };
  const Case cases[] = {
      {"first game pursuit", 0, 0, 11, false, false},
      {"first game walk", 0, 1, 11, false, false},
      {"first game flight while retreating", 0, 2, 22, false, true},
      {"first game failed retreat", 0, 3, 22, true, true},
      {"first game failed retreat out of the retreat state", 0, 3, 11, true, false},
      {"second game failed retreat", 1, 3, 22, true, true},
  };
  for (const Case& c : cases) {
    World w = refusing(c.game, true);
    Entity& e = w.entities[0];
    e.ActorState = c.state;
    e.AttackTarget = 3;
    e.HasAttackTarget = true;
    e.AttackPhase = 2;
    e.AttackCountdown = 7;
    e.Retreat = RetreatContinuation{.Known = true, .Complete = true, .Progress = 3, .Counter = 5};
    ASSERT_EQ(messageOf(answerRefusedRoute(w, 0, c.reason)), "") << c.name;
    const Entity& a = w.entities[0];
    EXPECT_EQ(a.AttackTarget, 2u) << c.name;
    EXPECT_TRUE(a.AcquirePursuit) << c.name;
    EXPECT_EQ(a.AttackPhase, c.timing_kept ? 2 : 0) << c.name;
    EXPECT_EQ(a.AttackCountdown, c.timing_kept ? 7 : 0) << c.name;
    const RetreatContinuation want =
        c.retreat_reset
            ? RetreatContinuation{.Known = true, .Progress = 1, .Counter = 0}
            : RetreatContinuation{.Known = true, .Complete = true, .Progress = 3, .Counter = 5};
    EXPECT_EQ(a.Retreat, want) << c.name;
  }
}

TEST(RefusedRoutes, AVictimThatCannotBeAcquired) {
  // A cast in progress refuses the attack: a refused pursuit falls into the idle answer, a
  // refused walk leaves the unit as the refused attack left it.
  for (int reason : {0, 1}) {
    World w = refusing(0, true, 12);
    w.entities[0].CastWait = 3;
    const Entity before = w.entities[0];
    ASSERT_EQ(messageOf(answerRefusedRoute(w, 0, reason)), "") << reason;
    const Entity& e = w.entities[0];
    EXPECT_FALSE(e.HasAttackTarget) << reason;
    if (reason == 0) {
      EXPECT_TRUE(e.PursuitIdle);
      EXPECT_EQ(phaseByte(w), 11);
    } else {
      EXPECT_EQ(e, before);
      EXPECT_EQ(phaseByte(w), 7);
    }
  }
}

TEST(RefusedRoutes, SuppressedAcquirers) {
  // First game: the player's mage of melee reach picks the victim without pursuing it when the
  // admission holds, and falls into the idle answer by the refused-route test otherwise.
  World mage = refusing(0, true, std::nullopt, 1);
  mage.entities[0].MaxMana = 5;
  ASSERT_EQ(messageOf(answerRefusedRoute(mage, 0, 1)), "");
  EXPECT_EQ(mage.entities[0].AttackTarget, 2u);
  EXPECT_TRUE(mage.entities[0].PursuitIdle);
  EXPECT_FALSE(mage.entities[0].AcquirePursuit);

  // Second game: the player's mage of melee range picks the victim the same way, and its order
  // takes the range and the victim's key.
  World repick = refusing(1, true, 12, 1);
  repick.entities[0].MaxMana = 5;
  repick.entities[1].SourceBinding.Identity = 0x1234;
  ASSERT_EQ(messageOf(answerRefusedRoute(repick, 0, 1)), "");
  EXPECT_TRUE(repick.entities[0].PursuitIdle);
  EXPECT_EQ(savedOrder(repick, 1)->Raw[raw::kReach], 1);
  EXPECT_EQ(rawWord(*savedOrder(repick, 1), raw::kEngageKey), 0x1234u);

  // Second game: the admission asks the attack range; a computer unit is never suppressed.
  World second = refusing(1, true, 12, 2);
  second.entities[0].MaxMana = 5;
  ASSERT_EQ(messageOf(answerRefusedRoute(second, 0, 1)), "");
  EXPECT_TRUE(second.entities[0].AcquirePursuit);

  World bad = refusing(0, false);
  EXPECT_EQ(messageOf(answerRefusedRoute(bad, 0, 4)),
            "sim: refused-route reason 4 is not one of 0 to 3");
}

// Refused walks of units not pursuing.
TEST(RefusedWalks, AnswersByPendingOrderAndArm) {
  struct Case {
    const char* name;
    int game;
    std::uint8_t pending;
    std::uint8_t state;
    std::optional<std::uint8_t> group;  // the unit's game-form group kind
    std::uint32_t order_state;
    bool walk_kept;
    std::uint8_t actor_state_after;
    bool stood_down;
    std::uint8_t phase;  // 7 untouched, 0 stopped, 11 the computer unit's idle answer
  };
  const Case cases[] = {
      {"cast order waits", 0, 4, 11, std::nullopt, 11, true, 11, false, 7},
      {"scroll order waits", 1, 3, 11, std::nullopt, 11, true, 11, false, 7},
      {"first game walking group stops", 0, 0, 1, 4, 1, true, 12, true, 0},
      {"first game plain walk answers the route", 0, 0, 11, std::nullopt, 11, true, 11, false, 11},
      {"first game pickup answers the route", 0, 2, 11, std::nullopt, 11, true, 11, false, 11},
      {"first game patrol ignores", 0, 0, 10, std::nullopt, 10, true, 10, false, 7},
      {"second game walking state stops", 1, 0, 1, std::nullopt, 1, true, 12, true, 0},
      {"second game state 24 ignores", 1, 0, 24, std::nullopt, 24, true, 24, false, 7},
      {"second game plain walk answers the route", 1, 0, 11, std::nullopt, 11, false, 11, false,
       11},
  };
  for (const Case& c : cases) {
    World w = refusing(c.game, false, c.order_state);
    if (c.group) {
      SavedGroup g{.ContainerID = 2, .Members = {{.Entity = 1, .Bound = true}}};
      g.AI[32] = *c.group;
      w.savedGroups->Groups.push_back(g);
    }
    Entity& e = w.entities[0];
    e.ActorState = c.state;
    e.PendingOrder.Kind = c.pending;
    ASSERT_EQ(messageOf(answerRefusedPursuit(w, 0, 0)), "") << c.name;
    const Entity& a = w.entities[0];
    EXPECT_EQ(a.HasTarget, c.walk_kept) << c.name;
    EXPECT_EQ(a.ActorState, c.actor_state_after) << c.name;
    EXPECT_EQ(savedOrder(w, 1)->stoodDown, c.stood_down) << c.name;
    EXPECT_EQ(phaseByte(w), c.phase) << c.name;
    if (c.stood_down) {
      EXPECT_EQ(Cell(a.PostX, a.PostY), Cell(8, 8)) << c.name;
      EXPECT_EQ(savedOrder(w, 1)->State, 12u) << c.name;
      EXPECT_EQ(rawWord(*savedOrder(w, 1), raw::kPost) & 0xFFFF, 8u * 256 + 8) << c.name;
    }
  }
  // A unit with an attack target, or off the map, is left alone.
  for (bool off : {false, true}) {
    World w = refusing(0, false, 1);
    w.entities[0].OffMap = off;
    if (!off) {
      w.entities[0].HasAttackTarget = true;
      w.entities[0].AttackTarget = 3;
      w.entities[0].AcquirePursuit = true;
    }
    const World before = w;
    ASSERT_EQ(messageOf(answerRefusedPursuit(w, 0, 1)), "");
    EXPECT_EQ(w.entities[0], before.entities[0]) << off;
  }
}

TEST(RefusedWalks, APursuitAnswersTheRefusedRoute) {
  // A plain pursuit of a far victim with nothing near: the pursuit idles; the same unit with an
  // acquired pursuit is not in a plain pursuit, and a walk with an attack target is left alone.
  for (bool acquired : {false, true}) {
    World w = refusing(0, false, 12);
    Entity& e = w.entities[0];
    e.AttackTarget = 3;
    e.HasAttackTarget = true;
    e.AcquirePursuit = acquired;
    ASSERT_EQ(messageOf(answerRefusedPursuit(w, 0, 0)), "") << acquired;
    EXPECT_EQ(w.entities[0].PursuitIdle, !acquired) << acquired;
    EXPECT_EQ(phaseByte(w), acquired ? 7 : 11) << acquired;
  }
}

TEST(RefusedWalks, ARetreatRecordsItsFailure) {
  // A retreating unit's refused walk ends the retreat's wait: with a victim near it turns on
  // it with the timing it had and waits for the blow cycle.
  World w = refusing(0, true);
  Entity& e = w.entities[0];
  e.ActorState = 22;
  e.AttackPhase = 0;
  ASSERT_EQ(messageOf(answerRefusedWalk(w, 0, 0)), "");
  const Entity& a = w.entities[0];
  EXPECT_EQ(a.AttackTarget, 2u);
  EXPECT_TRUE(a.Retreat.Known);
  EXPECT_FALSE(a.Retreat.Failure);
  EXPECT_EQ(a.Retreat.Progress, 1);
}

TEST(RefusedWalks, AClaimingUnitClaimsItsCell) {
  // A first-game unit of a walking group with a mover record claims the cell it stands on,
  // arrived, for its order's destination; without the claim flag it claims nothing.
  for (std::uint8_t claim : {0, 1}) {
    World w = refusing(0, false, 1);
    SavedGroup g{.ContainerID = 2, .Members = {{.Entity = 1, .Bound = true}}};
    g.AI[32] = 4;
    w.savedGroups->Groups.push_back(g);
    w.savedGroups->Orders[0].Raw[raw::kDestination] = 3;
    w.savedGroups->Orders[0].Raw[raw::kDestination + 1] = 4;
    w.movers = {MoverRecord{.Entity = 1}};
    ASSERT_EQ(messageOf(answerRefusedWalk(w, 0, claim)), "");
    const WalkClaim want =
        claim == 1 ? WalkClaim{.Target = 0x0403, .Claim = 0x0808, .Arrived = true} : WalkClaim{};
    EXPECT_EQ(w.movers[0].Claim, want) << int{claim};
  }
}

TEST(RefusedWalks, StopWalkOrder) {
  struct Case {
    int game;
    bool clearing;
    bool parked;
  };
  const Case cases[] = {{0, false, true}, {0, true, false}, {1, false, true}, {1, true, true}};
  for (const Case& c : cases) {
    World w = refusing(c.game, false, 1);
    w.entities[0].ActorState = 1;
    w.entities[0].Reach = 3;
    ASSERT_EQ(messageOf(stopWalkOrder(w, 0, c.clearing)), "");
    const Entity& e = w.entities[0];
    const SavedActorOrder& o = *savedOrder(w, 1);
    const std::string name = std::to_string(c.game) + (c.clearing ? " clearing" : " keeping");
    EXPECT_EQ(e.HasTarget, !c.clearing) << name;
    EXPECT_EQ(e.ActorState, c.parked ? 12 : 1) << name;
    EXPECT_EQ(o.State, c.parked ? 12u : 1u) << name;
    EXPECT_EQ(o.Raw[raw::kPhase], c.parked ? 0 : 7) << name;
    EXPECT_EQ(o.Raw[raw::kReach], 3) << name;
    EXPECT_EQ(rawWord(o, raw::kClaim), c.clearing ? 1u : 0u) << name;
    EXPECT_EQ(o.stoodDown, !c.clearing) << name;
  }
  // Without a game-form table the unit alone is parked.
  World plain = refusing(0, false);
  ASSERT_EQ(messageOf(stopWalkOrder(plain, 0, false)), "");
  EXPECT_EQ(plain.entities[0].ActorState, 12);
  EXPECT_FALSE(plain.savedGroups);
}

TEST(RefusedWalks, PatrolRefusals) {
  // A ring patrol's cursor moves on only near the cursor cell, wrapping at the ring's end; a
  // cursor outside the ring stays.
  struct Case {
    const char* name;
    std::int32_t x, y;
    std::uint16_t cursor;
    std::uint16_t want;
  };
  const std::vector<std::uint16_t> ring = {packCell(2, 2), packCell(10, 10), packCell(6, 8)};
  const Case cases[] = {
      {"near the cursor", 8, 8, packCell(10, 10), packCell(6, 8)},
      {"near the last cell wraps", 5, 6, packCell(6, 8), packCell(2, 2)},
      {"far from the cursor", 8, 8, packCell(2, 2), packCell(2, 2)},
      {"cursor outside the ring", 8, 8, packCell(8, 8), packCell(8, 8)},
  };
  for (const Case& c : cases) {
    World w = refusing(1, false, 10);
    w.entities[0].X = c.x;
    w.entities[0].Y = c.y;
    w.entities[0].ActorState = 10;
    SavedActorOrder& o = w.savedGroups->Orders[0];
    o.Patrol = ring;
    o.Raw[raw::kCursor] = static_cast<std::uint8_t>(c.cursor);
    o.Raw[raw::kCursor + 1] = static_cast<std::uint8_t>(c.cursor >> 8);
    ASSERT_EQ(messageOf(answerRefusedWalk(w, 0, 0)), "") << c.name;
    const SavedActorOrder& a = *savedOrder(w, 1);
    EXPECT_EQ(rawWord(a, raw::kCursor) & 0xFFFF, c.want) << c.name;
    EXPECT_EQ(rawWord(a, raw::kReanchor), 1u) << c.name;
    EXPECT_EQ(a.Raw[raw::kPhase], 0) << c.name;
    EXPECT_TRUE(w.entities[0].HasTarget) << c.name;
  }

  // A patrol of its own turns to its other end within two cells of the one it sought.
  for (std::int32_t x : {4, 5}) {
    World w = refusing(1, false, 10);
    Entity& e = w.entities[0];
    e.X = x;
    e.Y = 2;
    e.ActorState = 10;
    e.PatrolHeadX = 2;
    e.PatrolHeadY = 2;
    e.PatrolTailX = 12;
    e.PatrolTailY = 2;
    w.savedGroups->Orders[0].Authored = true;
    patrolRefusedTail(w, 0);
    EXPECT_EQ(w.entities[0].PatrolLeg, x == 4 ? 1 : 0) << x;
    EXPECT_EQ(rawWord(*savedOrder(w, 1), raw::kCursor) & 0xFFFF,
              x == 4 ? packCell(12, 2) : packCell(2, 2))
        << x;
  }
}

TEST(RefusedWalks, AWalledOffGoalThroughTheTick) {
  // A computer unit walled in on its cell and sent away: the search finds no step, the unit
  // stops where it stands and, in the first game, looks about; the second game's unit stands
  // without a turn.
  for (int game : {0, 1}) {
    World w = refusing(game, false);
    for (std::int32_t y = 7; y <= 9; ++y) {
      for (std::int32_t x = 7; x <= 9; ++x) {
        if (x != 8 || y != 8) w.grid[static_cast<std::size_t>(y) * 16 + x] = 0x01;
      }
    }
    w.entities[0].TargetX = 14;
    w.entities[0].TargetY = 8;
    const Rng before = w.rng;
    ASSERT_EQ(messageOf(testkit::walkingTick(w)), "") << game;
    const Entity& e = w.entities[0];
    EXPECT_FALSE(e.HasTarget) << game;
    EXPECT_EQ(Cell(e.X, e.Y), Cell(8, 8)) << game;
    EXPECT_EQ(!(w.rng == before), game == 0) << game;
  }
}

}  // namespace
}  // namespace vellmark::sim
