#include "sim/attack.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/facing.h"
#include "sim/occupancy.h"
#include "sim/perception.h"
#include "sim/scratch.h"
#include "sim/tick.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using testkit::dialectScript;
using testkit::simUnit;
using testkit::simWorld;

Entity sized(std::int32_t x, std::int32_t y, std::uint8_t size) {
  Entity e;
  e.X = x;
  e.Y = y;
  e.TokenSize = size;
  return e;
}

TEST(Reach, StrikeDistanceBetweenFootprints) {
  struct Case {
    const char* name;
    Entity a, b;
    std::int32_t want;
  };
  const Case cases[] = {
      {"same cell", sized(4, 4, 1), sized(4, 4, 1), 1},
      {"adjacent", sized(4, 4, 1), sized(5, 5, 1), 1},
      {"one free cell", sized(4, 4, 1), sized(6, 4, 1), 2},
      {"chebyshev", sized(0, 0, 1), sized(3, 7, 1), 7},
      {"large touches small", sized(0, 0, 2), sized(2, 0, 1), 1},
      {"large one cell off", sized(0, 0, 2), sized(3, 0, 1), 2},
      {"size 0 as 1", sized(0, 0, 0), sized(3, 0, 0), 3},
      {"far apart saturates", sized(-2000000000, 0, 1), sized(2000000000, 0, 1), 2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(strikeDistance(c.a, c.b), c.want) << c.name;
  // Footprints centred on their cells: a half-cell gap still touches.
  EXPECT_EQ(strikeDistanceForSizes(2, 1, 0, 0, 2, 0), 1);
  EXPECT_EQ(strikeDistanceForSizes(1, 1, 0, 0, 3, 0), 3);
}

TEST(Reach, RangedExtraOfDistance) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 0}, {1, 0}, {2, 3},  {3, 4},
                                                         {4, 5}, {5, 7}, {10, 13}};
  for (auto [d, want] : cases) EXPECT_EQ(rangedExtraFor(d), want) << d;
  EXPECT_EQ(rangedExtra(sized(0, 0, 1), sized(2, 0, 1)), 3);
}

TEST(Reach, EdgeDistanceOfFootprints) {
  EXPECT_EQ(edgeDistanceCells(0, 0, 1, 1, 0, 1), 1);
  EXPECT_EQ(edgeDistanceCells(0, 0, 1, 4, 0, 1), 4);
  EXPECT_EQ(edgeDistanceCells(0, 0, 2, 3, 0, 0), 2);
}

// Two units of the given game side by side: the attacker at (4, 4) facing its victim at (5, 4).
World duel(int game, std::uint64_t seed = 7) {
  Entity a = simUnit(1, 4, 4, 2);
  a.Reach = 1;
  a.DamageBase = 3;
  a.ToHit = 300;
  a.RotationSpeed = 16;
  Entity v = simUnit(2, 5, 4, 3);
  v.HP = v.MaxHP = 100;
  v.Reach = 1;
  World w = simWorld({a, v}, game == 1 ? dialectScript(1) : nullptr, 16, 16, seed);
  w.entities[0].Facing = static_cast<std::uint8_t>(headingBetween(w, 0, 1));
  w.entities[0].DesiredFacing = w.entities[0].Facing;
  w.entities[0].AttackTarget = 2;
  w.entities[0].HasAttackTarget = true;
  return w;
}

// Steps the attacker's cycle once a tick; the tick on which each blow fell.
std::vector<std::uint64_t> blowTicks(World& w, int ticks) {
  std::vector<std::uint64_t> at;
  for (int t = 0; t < ticks; ++t) {
    const std::int32_t hp = w.entities[1].HP;
    EXPECT_TRUE(advanceAttack(w, 0, nullptr).has_value());
    if (w.entities[1].HP != hp) at.push_back(w.tick);
    ++w.tick;
  }
  return at;
}

TEST(AttackCycle, ChargeRelaxAndBoundaryTicks) {
  // First game, charge 0 counts as 1: the blow falls on the tick that starts the cycle, then
  // h ticks of relax (the draw 0..3 with no humanoid penalty and no relax), phase 4, phase 5.
  World w = duel(0);
  ASSERT_TRUE(advanceAttack(w, 0, nullptr).has_value());
  EXPECT_LT(w.entities[1].HP, 100);
  const Entity& a = w.entities[0];
  const std::int32_t h = a.AttackCountdown;
  EXPECT_LE(h, 3);
  EXPECT_EQ(a.AttackPhase, h == 0 ? 4 : 2);
  for (std::int32_t i = 0; i < h; ++i) ASSERT_TRUE(advanceAttack(w, 0, nullptr).has_value());
  EXPECT_EQ(w.entities[0].AttackPhase, 4);
  ASSERT_TRUE(advanceAttack(w, 0, nullptr).has_value());
  EXPECT_EQ(w.entities[0].AttackPhase, 5);
  ASSERT_TRUE(advanceAttack(w, 0, nullptr).has_value());
  EXPECT_EQ(w.entities[0].AttackPhase, 0);

  // Second game: a zero charge is 256 ticks; the blow falls 255 ticks after the start.
  World s = duel(1);
  const auto at = blowTicks(s, 300);
  ASSERT_FALSE(at.empty());
  EXPECT_EQ(at[0], s.tick - 300 + 255);

  // A relax of 0 with a fixed charge: the next cycle starts three ticks after the blow when the
  // recovery draw is 0. Charge 2 and a relax of 0 give blows 4 to 7 ticks apart.
  World r = duel(0);
  r.entities[0].AttackCharge = 2;
  const auto ticks = blowTicks(r, 40);
  ASSERT_GE(ticks.size(), 2u);
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    const auto gap = ticks[i] - ticks[i - 1];
    EXPECT_GE(gap, 4u);
    EXPECT_LE(gap, 7u);
  }
}

TEST(AttackCycle, RangedExtraLengthensTheCharge) {
  World w = duel(0);
  w.entities[0].Reach = 3;
  w.entities[1].X = 7;  // strike distance 3: 4 extra ticks on a charge of 1
  w.entities[0].Facing = static_cast<std::uint8_t>(headingBetween(w, 0, 1));
  const auto at = blowTicks(w, 10);
  ASSERT_FALSE(at.empty());
  EXPECT_EQ(at[0], w.tick - 10 + 4);
}

TEST(AttackCycle, VictimsThatAreDropped) {
  struct Case {
    const char* name;
    void (*prepare)(World&);
    bool kept;
  };
  const Case cases[] = {
      {"corpse", [](World& w) { w.entities[1].HP = -10; }, false},
      {"undying at any health",
       [](World& w) {
         w.entities[1].HP = -5000;
         w.entities[1].Undying = true;
       },
       true},
      {"off the map", [](World& w) { w.entities[1].OffMap = true; }, false},
      {"gone", [](World& w) { w.entities[0].AttackTarget = 9; }, false},
      {"a walker cannot strike a flyer", [](World& w) { w.entities[1].Domain = 2; }, false},
      {"a flyer can strike a walker", [](World& w) { w.entities[0].Domain = 2; }, true},
  };
  for (const Case& c : cases) {
    World w = duel(0);
    c.prepare(w);
    ASSERT_TRUE(advanceAttack(w, 0, nullptr).has_value()) << c.name;
    EXPECT_EQ(w.entities[0].HasAttackTarget, c.kept) << c.name;
    if (!c.kept) {
      EXPECT_EQ(w.entities[0].AttackPhase, 0) << c.name;
      EXPECT_EQ(w.entities[0].AttackTarget, 0u) << c.name;
    }
  }
}

TEST(AttackCycle, TransitDropsToIdleKeepingTheCountdown) {
  World w = duel(1);
  ASSERT_TRUE(advanceAttack(w, 0, nullptr).has_value());
  ASSERT_EQ(w.entities[0].AttackPhase, 1);
  const std::int32_t left = w.entities[0].AttackCountdown;
  w.entities[0].Transit = 3;
  w.entities[0].TransitTotal = 8;
  ASSERT_TRUE(advanceAttack(w, 0, nullptr).has_value());
  EXPECT_EQ(w.entities[0].AttackPhase, 0);
  EXPECT_EQ(w.entities[0].AttackCountdown, left);
}

TEST(AttackCycle, HeldAndClearedBetweenCycles) {
  World w = duel(0);
  Entity& e = w.entities[0];
  e.AttackPhase = 2;
  e.AttackCountdown = 1;
  e.PendingOrder.Kind = 3;
  clearAttackBetweenCycles(e);
  EXPECT_TRUE(e.HasAttackTarget);  // mid-cycle: the strike is kept
  EXPECT_EQ(e.PendingOrder.Kind, 0);
  retainCycleForState(w, 0);
  EXPECT_TRUE(w.entities[0].HasTarget);
  EXPECT_EQ(w.entities[0].TargetX, 4);

  // A cycle held only by a walk ends at phase 5, not at 4.
  w.entities[0].AttackPhase = 4;
  w.entities[0].AttackCountdown = 0;
  EXPECT_FALSE(endHeldCycleForWalk(w, 0));
  w.entities[0].AttackPhase = 5;
  EXPECT_TRUE(endHeldCycleForWalk(w, 0));
  EXPECT_FALSE(w.entities[0].HasAttackTarget);

  World idle = duel(0);
  clearAttackBetweenCycles(idle.entities[0]);
  EXPECT_FALSE(idle.entities[0].HasAttackTarget);
}

TEST(AttackCycle, HumanoidPenaltyAndRecovery) {
  World w = duel(1);
  Entity& e = w.entities[0];
  e.Humanoid = true;
  e.Reaction = 2;
  EXPECT_EQ(humanoidPenalty(w, 0), 0);  // nothing held
  w.equipment[0][0].Code = 1;
  w.equipment[0][0].Kind = 1;
  // Weight of an unknown code is 0: (0 - 10 + 150) / 12 = 11.
  EXPECT_EQ(humanoidPenalty(w, 0), 11);
  w.entities[0].Reaction = -100;
  EXPECT_EQ(humanoidPenalty(w, 0), 12);
  w.entities[0].Reaction = 40;
  EXPECT_EQ(humanoidPenalty(w, 0), 0);

  // The second game keeps the low byte of the recovery; the first keeps all of it.
  for (int game : {0, 1}) {
    World r = duel(game);
    r.entities[0].AttackRelax = 300;
    const Rng before = r.rng;
    auto h = castRecoveryTicks(r, 0, 3);
    ASSERT_TRUE(h.has_value());
    Rng g = before;
    const std::int32_t draw = g.uniform(3);
    EXPECT_EQ(*h, game == 1 ? (300 + draw) & 0xFF : 300 + draw) << game;
    EXPECT_EQ(r.rng, g) << game;
  }
}

TEST(AttackCycle, LostWeaponSpellDrawsOnceAndIdles) {
  World w = duel(0);
  w.entities[0].AttackPhase = 3;
  w.entities[0].AttackCountdown = 1;
  Rng g = w.rng;
  g.uniform(3);
  ASSERT_TRUE(advanceAttack(w, 0, nullptr).has_value());
  EXPECT_EQ(w.entities[0].AttackPhase, 0);
  EXPECT_EQ(w.entities[0].AttackCountdown, 0);
  EXPECT_EQ(w.rng, g);
  EXPECT_EQ(w.entities[1].HP, 100);
}

TEST(AttackCycle, ApproachClosesOrPursues) {
  World w = duel(0);
  w.entities[1].X = 9;
  w.entities[0].Facing = 0;
  ScratchHandle s = tickRouteScratch(w);
  auto v = approach(w, *s, 0);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(*v, 1);  // out of reach and idle: pursue

  w.entities[0].AcquirePursuit = true;
  v = approach(w, *s, 0);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(*v, -1);  // acquisition turns toward the victim instead
  EXPECT_NE(w.entities[0].TurnRemaining, 0);

  w.entities[1].X = 5;
  w.entities[0].AcquirePursuit = false;
  w.entities[1].HP = -10;
  v = approach(w, *s, 0);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(*v, -1);
  EXPECT_FALSE(w.entities[0].HasAttackTarget);
  releaseRouteScratch(std::move(s));

  // Closing in takes off the attacker's invisibility.
  World c = duel(0);
  c.attached.push_back(AttachedEffect{.Target = 1, .Spell = 15, .Magnitude = 1});
  EXPECT_TRUE(invisible(c, 0));
  ScratchHandle cs = tickRouteScratch(c);
  ASSERT_TRUE(approach(c, *cs, 0).has_value());
  releaseRouteScratch(std::move(cs));
  EXPECT_FALSE(invisible(c, 0));
}

TEST(AttackCycle, FaultsNameTheFirstInconsistency) {
  struct Case {
    const char* name;
    void (*prepare)(Entity&);
    const char* want;  // empty: no fault
  };
  const Case cases[] = {
      {"idle", [](Entity&) {}, ""},
      {"acquisition without a victim", [](Entity& e) { e.AcquirePursuit = true; },
       "acquisition pursuit requires a unit victim"},
      {"idle pursuit with acquisition",
       [](Entity& e) {
         e.HasAttackTarget = true;
         e.AcquirePursuit = e.PursuitIdle = true;
       },
       "idle pursuit requires a unit victim and no acquisition"},
      {"kind 2", [](Entity& e) { e.AttackTargetKind = 2; }, "attack target kind 2 is not defined"},
      {"structure weapon cast",
       [](Entity& e) {
         e.AttackTargetKind = 1;
         e.AttackPhase = 3;
       },
       "structure attack cannot hold a weapon cast"},
      {"phase 6", [](Entity& e) { e.AttackPhase = 6; }, "attack phase is 6, which is not defined"},
      {"negative countdown", [](Entity& e) { e.AttackCountdown = -1; },
       "attack countdown is -1, which no tick can leave"},
      {"charge bound",
       [](Entity& e) {
         e.AttackPhase = 1;
         e.AttackCharge = 4;
         e.Reach = 2;
         e.AttackCountdown = 7;  // 4 + 3 extra is the bound
       },
       "7 tick(s) owed on a charge of 4 plus its ranged bound, which no tick can leave"},
      {"charge within bound",
       [](Entity& e) {
         e.AttackPhase = 1;
         e.AttackCountdown = 255;
       },
       ""},
      {"relax bound",
       [](Entity& e) {
         e.AttackPhase = 2;
         e.AttackRelax = 5;
         e.AttackCountdown = 21;
       },
       "21 tick(s) owed on a relax of 5, whose longest is 20"},
      {"boundary owes",
       [](Entity& e) {
         e.AttackPhase = 5;
         e.AttackCountdown = 1;
       },
       "attack boundary phase 5 owes 1 tick(s), want zero"},
  };
  for (const Case& c : cases) {
    Entity e;
    c.prepare(e);
    const auto err = attackFault(e);
    if (std::string(c.want).empty()) {
      EXPECT_FALSE(err.has_value()) << c.name << ": " << err->message();
    } else {
      ASSERT_TRUE(err.has_value()) << c.name;
      EXPECT_EQ(err->message(), c.want) << c.name;
    }
  }
}

TEST(AttackOrders, AttachQueueAndRefuse) {
  World w = duel(0);
  Entity& e = w.entities[0];
  e.HasAttackTarget = false;
  e.AttackTarget = 0;
  EXPECT_TRUE(attachAttack(w, 0, 2, 0, false));
  EXPECT_TRUE(w.entities[0].HasAttackTarget);
  EXPECT_EQ(w.entities[0].AttackTarget, 2u);
  EXPECT_FALSE(attachAttack(w, 0, 9, 0, false));  // no such unit
  EXPECT_FALSE(attachAttack(w, 0, 5, 1, false));  // no such structure

  // Mid-blow, a queued order waits as the pending attack.
  Entity third = simUnit(3, 4, 6, 3);
  World q = simWorld({w.entities[0], w.entities[1], third});
  q.entities[0].AttackPhase = 2;
  q.entities[0].AttackCountdown = 1;
  EXPECT_TRUE(attachAttack(q, 0, 3, 0, true));
  EXPECT_EQ(q.entities[0].AttackTarget, 2u);
  EXPECT_TRUE(q.entities[0].HasPendingAttackTarget);
  EXPECT_EQ(q.entities[0].PendingAttackTarget, 3u);
  // Without the queue it takes the new target at once.
  EXPECT_TRUE(attachAttack(q, 0, 3, 0, false));
  EXPECT_EQ(q.entities[0].AttackTarget, 3u);
  EXPECT_EQ(q.entities[0].AttackPhase, 0);

  auto ordered = orderAttack(q, 0, 2);
  ASSERT_TRUE(ordered.has_value());
  EXPECT_TRUE(*ordered);
  q.entities[0].CastWait = 3;  // a cast holds the unit
  ordered = orderAttack(q, 0, 3);
  ASSERT_TRUE(ordered.has_value());
  EXPECT_FALSE(*ordered);
}

TEST(AttackOrders, CandidateCostByClassAndReach) {
  World w = duel(0);
  w.entities[0].Mind = 20;
  w.entities[1].Mind = 20;
  w.entities[1].X = 8;  // four cells
  EXPECT_EQ(candidateCost(w, 0, 1, 0), 4 * 256);
  w.entities[1].Domain = 1;  // walker on a swimmer: disfavoured, half again
  EXPECT_EQ(candidateCost(w, 0, 1, 0), 4 * 256 + 2 * 256);
  w.entities[1].Domain = 2;  // a walker cannot strike a flyer
  EXPECT_EQ(candidateCost(w, 0, 1, 0), kNoEngagement);
  w.entities[0].Reach = 3;  // but a ranged attacker can, favoured
  EXPECT_EQ(candidateCost(w, 0, 1, 0), 2 * 256 - (2 * 256) / 4);
  EXPECT_EQ(candidateCost(w, 0, 1, 3), kNoEngagement);  // from where it stands: too far
  w.entities[1].X = 5;
  EXPECT_EQ(candidateCost(w, 0, 1, 3), 128);  // favoured in mode 3: halved
  // A marked target costs more.
  w.attached.push_back(AttachedEffect{.Target = 2, .Spell = w.game.scoreEffectSpell});
  EXPECT_EQ(candidateCost(w, 0, 1, 0), 192 + 127);
  // A small-minded target withholds the preference in the first game.
  w.entities[1].Mind = 10;
  EXPECT_EQ(candidateCost(w, 0, 1, 0), 256 + 127);
}

}  // namespace
}  // namespace vellmark::sim
