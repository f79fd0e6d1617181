#include "sim/acquisition.h"

#include <gtest/gtest.h>

#include "sim/combat.h"
#include "sim/world.h"
#include "testkit/simworld.h"

#include "sim/helpers_test.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

void hostile(World& w, std::uint32_t a, std::uint32_t b) {
  if (w.relations.cells.empty()) w.relations.cells.assign(kRelationBytes, 0);
  w.relations.Set(a, b, kRelationHostile);
  w.relations.Set(b, a, kRelationHostile);
}

Entity unit(EntityID id, std::int32_t x, std::int32_t y, std::uint32_t owner,
            std::int32_t hp = 10) {
  Entity e = testkit::simUnit(id, x, y, owner);
  e.HP = hp;
  e.ScanRange = 8;
  return e;
}

// A 32 x 32 world of the game (0 first, 1 second) with owners 1 and 2 hostile.
World field(int game, std::vector<Entity> units) {
  World w = testkit::simWorld(std::move(units), game ? testkit::dialectScript(1) : nullptr, 32, 32);
  hostile(w, 1, 2);
  return w;
}

TEST(StandingAcquisition, ActorCandidatesSplitLivingFromFallen) {
  // The viewer at (16, 16) sees owner 1's units near it; its own side, a corpse, an off-map
  // unit and one far out of sight are no candidates.
  Entity away = unit(7, 30, 30, 1);
  Entity off = unit(6, 17, 15, 1);
  off.OffMap = true;
  Entity undying = unit(8, 14, 16, 1, -40);
  undying.Undying = true;
  World w = field(0, {unit(1, 16, 16, 2), unit(2, 18, 16, 1), unit(3, 15, 15, 1, 0),
                      unit(4, 17, 17, 2), unit(5, 16, 18, 1, -10), off, away, undying});
  const ActorCandidates c = actorCandidates(w, 0);
  EXPECT_EQ(c.living, (std::vector<std::size_t>{1}));
  EXPECT_EQ(c.fallen, (std::vector<std::size_t>{2, 7}));
}

TEST(StandingAcquisition, AcquiresAnAdjacentHostileAndPursuesIt) {
  for (int game : {0, 1}) {
    World w = field(game, {unit(1, 16, 16, 2), unit(2, 17, 16, 1)});
    w.entities[0].TargetX = 3;
    w.entities[0].HasTarget = true;
    ASSERT_EQ(messageOf(acquireStanding(w, 0)), "") << game;
    const Entity& e = w.entities[0];
    EXPECT_TRUE(e.HasAttackTarget) << game;
    EXPECT_EQ(e.AttackTarget, 2u) << game;
    EXPECT_TRUE(e.AcquirePursuit) << game;
    EXPECT_FALSE(e.PursuitIdle) << game;
  }
}

TEST(StandingAcquisition, FallenHostilesByGame) {
  // A living hostile in sight but out of reach, and a fallen one next to the unit: the first
  // game tries only the living list and finds nothing, the second ranks the fallen list too.
  for (int game : {0, 1}) {
    World w = field(game, {unit(1, 16, 16, 2), unit(2, 17, 16, 1, -5), unit(3, 20, 16, 1)});
    ASSERT_EQ(messageOf(acquireStanding(w, 0)), "");
    EXPECT_EQ(w.entities[0].HasAttackTarget, game == 1) << game;
    if (game == 1) {
      EXPECT_EQ(w.entities[0].AttackTarget, 2u);
    }
  }
  // With only the fallen hostile in sight both games take it.
  for (int game : {0, 1}) {
    World w = field(game, {unit(1, 16, 16, 2), unit(2, 17, 16, 1, -5)});
    ASSERT_EQ(messageOf(acquireStanding(w, 0)), "");
    EXPECT_TRUE(w.entities[0].HasAttackTarget) << game;
  }
}

TEST(StandingAcquisition, NothingFoundLetsGoAndComputerEscortsLookAround) {
  struct Case {
    const char* name;
    std::uint32_t owner;
    std::uint8_t state;
    std::uint8_t want_escort_order;
  };
  const Case cases[] = {
      {"computer escort", 2, 8, 2},
      {"computer follower", 2, 17, 2},
      {"human escort", 1, 8, 0},
      {"computer guard", 2, 11, 0},
  };
  for (const Case& c : cases) {
    Entity e = unit(1, 16, 16, c.owner);
    e.ActorState = c.state;
    e.HasEscortTarget = c.state != 11;
    e.EscortTarget = 3;
    e.EscortOrder = 1;
    e.TargetX = 20;
    e.TargetY = 20;
    e.HasTarget = true;
    World w = field(0, {e, unit(3, 18, 18, c.owner)});
    ASSERT_EQ(messageOf(acquireStanding(w, 0)), "") << c.name;
    EXPECT_FALSE(w.entities[0].HasTarget) << c.name;
    EXPECT_EQ(w.entities[0].EscortOrder, c.want_escort_order) << c.name;
  }
}

TEST(StandingAcquisition, PendingOrdersAndSuppressedMages) {
  // A unit with a pending order of kind 2 does not acquire.
  World busy = field(0, {unit(1, 16, 16, 2), unit(2, 17, 16, 1)});
  busy.entities[0].PendingOrder.Kind = 2;
  const World before = busy;
  ASSERT_EQ(messageOf(acquireStanding(busy, 0)), "");
  EXPECT_EQ(busy.entities, before.entities);

  // A player's mage of melee reach only picks its victim: it strikes but does not pursue.
  Entity mage = unit(1, 16, 16, 1);
  mage.MaxMana = 20;
  World w = field(0, {mage, unit(2, 17, 16, 2)});
  w.savedGroups.emplace();
  w.savedGroups->Orders.push_back({.Entity = 1, .State = 11});
  w.savedGroups->Orders[0].Raw[raw::kPhase] = 11;
  ASSERT_EQ(messageOf(acquireStanding(w, 0)), "");
  EXPECT_TRUE(w.entities[0].HasAttackTarget);
  EXPECT_FALSE(w.entities[0].AcquirePursuit);
  EXPECT_TRUE(w.entities[0].PursuitIdle);
  EXPECT_EQ(savedOrder(w, 1)->Raw[raw::kPhase], 0);
}

TEST(StandingAcquisition, SecondGameAcquireWritesTheOrderBytes) {
  World w = field(1, {unit(1, 16, 16, 2), unit(2, 17, 16, 1)});
  w.savedGroups.emplace();
  w.savedGroups->Orders.push_back({.Entity = 1, .State = 12});
  ASSERT_EQ(messageOf(savedAcquire(w, 0, savedOrder(w, 1))), "");
  const SavedActorOrder* o = savedOrder(w, 1);
  EXPECT_EQ(o->Raw[raw::kPhase], 6);
  EXPECT_EQ(o->Raw[raw::kReach], 1);
}

TEST(GuardPost, ArmingEngagesReturnsOrAcquires) {
  // The guard of owner 2 has its post at (10, 10); the first game's radius of a unit without a
  // mover record is 5 cells around the post.
  struct Case {
    const char* name;
    std::int32_t gx, gy;  // the guard's cell
    std::int32_t hx, hy;  // the hostile's cell
    std::int32_t hp;      // the hostile's health
    bool attacks;
    bool walks_home;
  };
  const Case cases[] = {
      {"hostile near the post", 10, 10, 14, 12, 10, true, false},
      {"hostile just outside the radius", 10, 10, 16, 10, 10, false, false},
      {"away from the post, nothing near it", 13, 13, 25, 25, 10, false, true},
      {"away, hostile near the post", 13, 13, 8, 8, 10, true, false},
      {"dying hostile near the post", 10, 10, 12, 10, -5, false, false},
  };
  for (const Case& c : cases) {
    Entity g = unit(1, c.gx, c.gy, 2);
    g.PostX = 10;
    g.PostY = 10;
    World w = field(0, {g, unit(2, c.hx, c.hy, 1, c.hp)});
    ASSERT_EQ(messageOf(armGuard(w, 0)), "") << c.name;
    const Entity& e = w.entities[0];
    EXPECT_EQ(e.HasAttackTarget, c.attacks) << c.name;
    EXPECT_EQ(e.HasTarget && e.TargetX == 10 && e.TargetY == 10, c.walks_home) << c.name;
  }
}

TEST(GuardPost, AnUnsetPostIsTheGuardsCellAndTheSecondGameKeepsDyingCandidates) {
  World w = field(0, {unit(1, 9, 7, 2)});
  ASSERT_EQ(messageOf(armGuard(w, 0)), "");
  EXPECT_EQ(w.entities[0].PostX, 9);
  EXPECT_EQ(w.entities[0].PostY, 7);
  EXPECT_FALSE(w.entities[0].HasTarget) << "on its post with nothing in sight it stands";

  for (int game : {0, 1}) {
    World g = field(game, {unit(1, 10, 10, 2), unit(2, 12, 10, 1, -5)});
    EXPECT_EQ(postCandidates(g, 0, 10, 10).size(), game == 1 ? 1u : 0u) << game;
  }
}

TEST(GuardPost, ThreatRadiusOfEachGame) {
  // First game: the unit's mover record's radius, else 5; second game: its scan range.
  World first = field(0, {unit(1, 10, 10, 2), unit(2, 12, 12, 2)});
  first.movers = {MoverRecord{.Entity = 2, .Radius = 2}};
  EXPECT_EQ(fleeSearchRadius(first, 0), 5);
  EXPECT_EQ(fleeSearchRadius(first, 1), 2);
  World second = field(1, {unit(1, 10, 10, 2)});
  EXPECT_EQ(fleeSearchRadius(second, 0), 8);
  // The second game's posts take its fixed radius of 5 whatever the scan range.
  World posts = field(1, {unit(1, 10, 10, 2), unit(2, 15, 10, 1), unit(3, 10, 16, 1)});
  EXPECT_EQ(postCandidates(posts, 0, 10, 10), (std::vector<std::size_t>{1}));
}

TEST(GuardPost, ARefusedPostHoldsWithinScanRange) {
  // A player's mage of melee reach may not engage near its post: within its scan range of the
  // post it stays where it is, beyond it walks back.
  for (std::int32_t x : {14, 19}) {
    Entity mage = unit(1, x, 10, 1);
    mage.MaxMana = 5;
    mage.ScanRange = 6;
    mage.PostX = 10;
    mage.PostY = 10;
    World w = field(0, {mage, unit(2, 11, 11, 2)});
    ASSERT_EQ(messageOf(armGuard(w, 0)), "");
    const Entity& e = w.entities[0];
    EXPECT_FALSE(e.HasAttackTarget) << x;
    EXPECT_EQ(e.HasTarget, x == 19) << x;
  }
}

TEST(Reacquisition, GathersEachNearerCandidateAndRanksByFacing) {
  // From (16, 16) facing north with reach 5: hostiles scanned at distances 3, 5, 2, 2, 4. Only
  // those at 3, 2 and 2 are gathered; the two straight ahead (5 and 4) would turn the least.
  Entity me = unit(1, 16, 16, 2);
  me.Reach = 5;
  me.Facing = 0;
  World w = field(0, {me, unit(2, 19, 16, 1), unit(3, 16, 11, 1), unit(4, 16, 18, 1),
                      unit(5, 14, 16, 1), unit(6, 16, 12, 1)});
  auto got = reacquisitionVictim(w, 0);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(*got, 4) << "east and west tie at a quarter turn; the later one wins";

  World alone = field(0, {me});
  EXPECT_EQ(*reacquisitionVictim(alone, 0), -1);
  // Owner slots outside 1..49 are never hostile.
  World slots = field(0, {me, unit(2, 17, 16, 0), unit(3, 15, 16, 50)});
  EXPECT_EQ(*reacquisitionVictim(slots, 0), -1);
}

TEST(Reacquisition, FallenCandidatesCompeteOnlyWithoutHealthyOnes) {
  Entity me = unit(1, 16, 16, 2);
  me.Reach = 3;
  me.Facing = 64;  // east
  // Both fallen: the one to the east turns less. A healthy one to the west beats it.
  World fallen = field(0, {me, unit(2, 14, 16, 1, -3), unit(3, 17, 16, 1, 0)});
  EXPECT_EQ(*reacquisitionVictim(fallen, 0), 2);
  World mixed = field(0, {me, unit(2, 15, 16, 1), unit(3, 17, 16, 1, -3)});
  EXPECT_EQ(*reacquisitionVictim(mixed, 0), 1);
}

TEST(SuppressedAcquisition, EndsThePursuitOfAnAcquiringMage) {
  // Second game: a unit the human controls with mana and reach 1 loses its pursuit, its order
  // back at phase 0; a computer unit keeps its own; so does one in mid-blow.
  struct Case {
    const char* name;
    std::uint32_t owner;
    std::uint8_t phase;
    bool ended;
  };
  const Case cases[] = {
      {"player's mage", 1, 0, true}, {"computer's mage", 2, 0, false}, {"mid-blow", 1, 1, false}};
  for (const Case& c : cases) {
    Entity mage = unit(1, 16, 16, c.owner);
    mage.MaxMana = 10;
    mage.AcquirePursuit = true;
    mage.HasAttackTarget = true;
    mage.AttackTarget = 2;
    mage.AttackPhase = c.phase;
    World w = field(1, {mage, unit(2, 18, 16, c.owner == 1 ? 2 : 1)});
    w.savedGroups.emplace();
    w.savedGroups->Orders.push_back({.Entity = 1, .State = 12});
    w.savedGroups->Orders[0].Raw[raw::kPhase] = 6;
    auto got = suppressAcquisition(w, 0);
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(*got, c.ended) << c.name;
    EXPECT_EQ(w.entities[0].PursuitIdle, c.ended) << c.name;
    EXPECT_EQ(savedOrder(w, 1)->Raw[raw::kPhase], c.ended ? 0 : 6) << c.name;
  }
}

}  // namespace
}  // namespace vellmark::sim
