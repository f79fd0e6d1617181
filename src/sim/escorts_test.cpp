#include "sim/escorts.h"

#include <gtest/gtest.h>

#include <functional>

#include "sim/attack.h"
#include "sim/byteform.h"
#include "sim/groupservices.h"
#include "sim/movement_services.h"
#include "sim/world.h"
#include "testkit/simworld.h"
#include "testkit/walk_world.h"

#include "sim/helpers_test.h"
#include "sim/sections_test.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;
using simtest::Section;
using simtest::splitSection;

Entity unit(EntityID id, std::int32_t x, std::int32_t y, std::uint32_t owner) {
  Entity e = testkit::simUnit(id, x, y, owner);
  e.ScanRange = 8;
  e.Speed = 30;
  e.RotationSpeed = 32;
  return e;
}

// An escort of `subject` in `state`, keeping `range` cells.
Entity escort(EntityID id, std::int32_t x, std::int32_t y, std::uint8_t state, EntityID subject,
              std::uint8_t range, std::uint32_t owner = 2) {
  Entity e = unit(id, x, y, owner);
  e.ActorState = state;
  e.EscortTarget = subject;
  e.HasEscortTarget = true;
  e.EscortRange = range;
  return e;
}

World escortWorld(int game, std::vector<Entity> units) {
  World w = testkit::simWorld(std::move(units), game ? testkit::dialectScript(1) : nullptr, 32, 32);
  w.relations.cells.assign(kRelationBytes, 0);
  w.relations.Set(1, 2, kRelationHostile);
  w.relations.Set(2, 1, kRelationHostile);
  return w;
}

TEST(EscortStepAway, GoalOnTheRayFromTheSubject) {
  struct Case {
    const char* name;
    int game;
    std::uint8_t state;
    std::int32_t ex, ey, sx, sy, range;
    std::int32_t want_x, want_y;
  };
  const Case cases[] = {
      // dx = -512, dy = -256: the point (2048, 2304) in fine units.
      {"first game, x major", 0, 17, 10, 10, 12, 11, 4, 8, 9},
      {"first game, y major", 0, 17, 12, 10, 12, 11, 3, 12, 8},
      {"clamped to the border band", 0, 17, 3, 3, 4, 4, 4, 8, 8},
      {"first game defender", 0, 8, 14, 14, 12, 13, 3, 15, 14},
      // From the escort's centre (3712, 3712), three cells on along the major axis.
      {"second game defender", 1, 8, 14, 14, 12, 13, 3, 17, 16},
      {"second game follower", 1, 17, 14, 14, 12, 13, 3, 15, 14},
  };
  for (const Case& c : cases) {
    Entity e = escort(1, c.ex, c.ey, c.state, 2, static_cast<std::uint8_t>(c.range));
    e.EscortOrder = 1;
    World w = escortWorld(c.game, {e, unit(2, c.sx, c.sy, 2)});
    escortStepAway(w, 0, 1, c.range);
    const Entity& got = w.entities[0];
    EXPECT_TRUE(got.HasTarget) << c.name;
    EXPECT_EQ(got.TargetX, c.want_x) << c.name;
    EXPECT_EQ(got.TargetY, c.want_y) << c.name;
    EXPECT_EQ(got.EscortOrder, 0) << c.name << ": stepping away ends the closing in";
  }
}

TEST(EscortArming, FollowerClosesStepsAwayOrAcquires) {
  struct Case {
    const char* name;
    std::int32_t ex;  // the follower's column; the subject stands at (16, 16)
    bool closes;
    bool steps_away;
  };
  const Case cases[] = {
      {"out of range", 10, true, false},
      {"at the range", 12, false, false},
      {"next to it", 17, false, true},
  };
  for (const Case& c : cases) {
    World w = escortWorld(0, {escort(1, c.ex, 16, 17, 2, 4), unit(2, 16, 16, 2)});
    ASSERT_EQ(messageOf(armFollow(w, 0)), "") << c.name;
    const Entity& e = w.entities[0];
    EXPECT_EQ(e.EscortOrder == 1 && e.TargetX == 16 && e.TargetY == 16, c.closes) << c.name;
    EXPECT_EQ(e.HasTarget && e.TargetX == 20, c.steps_away) << c.name;
    EXPECT_EQ(e.HasTarget, c.closes || c.steps_away) << c.name;
    EXPECT_EQ(e.ActorState, 17) << c.name;
  }
}

TEST(EscortArming, ADeadSubjectStandsTheEscortDown) {
  struct Case {
    std::int32_t hp;
    bool undying;
    bool stands_down;
  };
  const Case cases[] = {{-10, false, true}, {-9, false, false}, {-30, true, false}};
  for (const Case& c : cases) {
    Entity subject = unit(2, 16, 16, 2);
    subject.HP = c.hp;
    subject.Undying = c.undying;
    World w = escortWorld(0, {escort(1, 12, 14, 8, 2, 3), subject});
    w.savedGroups.emplace();
    w.savedGroups->Orders.push_back(
        {.Entity = 1, .State = 8, .EscortTarget = 2, .EscortBound = true});
    w.savedGroups->Orders[0].Raw[raw::kEscortRange] = 3;
    ASSERT_EQ(messageOf(armDefend(w, 0)), "") << c.hp;
    const Entity& e = w.entities[0];
    EXPECT_EQ(e.ActorState, c.stands_down ? 12 : 8) << c.hp;
    EXPECT_EQ(e.HasEscortTarget, !c.stands_down) << c.hp;
    if (!c.stands_down) continue;
    EXPECT_EQ(e.PostX, 12);
    EXPECT_EQ(e.PostY, 14);
    EXPECT_EQ(e.EscortRange, 0);
    // Stopping its target order records the standing state in the order record.
    const SavedActorOrder& o = *savedOrder(w, 1);
    EXPECT_EQ(o.State, 12u);
    EXPECT_TRUE(o.Authored);
    EXPECT_FALSE(o.EscortBound);
    EXPECT_EQ(o.Raw[raw::kEscortRange], 0);
    EXPECT_EQ(o.Raw[raw::kPhase], 11) << "the computer's unit acquired nothing";
  }
}

TEST(EscortArming, DefenderCoversItsSubject) {
  // A hostile three cells from the subject is attacked; one beyond the radius is not.
  for (std::int32_t hx : {19, 22}) {
    World w = escortWorld(0, {escort(1, 14, 16, 8, 2, 4), unit(2, 16, 16, 2), unit(3, hx, 16, 1)});
    ASSERT_EQ(messageOf(armDefend(w, 0)), "") << hx;
    EXPECT_EQ(w.entities[0].HasAttackTarget, hx == 19) << hx;
    if (hx == 19) {
      EXPECT_EQ(w.entities[0].AttackTarget, 3u);
    }
  }
  // Second game: a defender on a walk of its own is left to it.
  Entity walker = escort(1, 14, 16, 8, 2, 4);
  walker.TargetX = 3;
  walker.TargetY = 3;
  walker.HasTarget = true;
  World w = escortWorld(1, {walker, unit(2, 25, 16, 2)});
  const World before = w;
  ASSERT_EQ(messageOf(armDefend(w, 0)), "");
  EXPECT_EQ(w.entities, before.entities);
  // Without the walk the out-of-range defender closes in.
  w.entities[0].HasTarget = false;
  auto far = armEscortOrder(w, 0, 8, true);
  ASSERT_TRUE(far) << far.error().message();
  EXPECT_TRUE(*far);
  EXPECT_EQ(w.entities[0].TargetX, 25);
}

TEST(EscortHeal, WhenTheHealerMeansToHeal) {
  struct Case {
    const char* name;
    std::int32_t max_mana;
    std::uint32_t policy;
    std::int32_t subject_hp;
    std::uint8_t book_state;
    bool due;
  };
  const Case cases[] = {
      {"reserve 10, subject at 30 of 100", 40, 0, 30, 2, true},
      {"subject at half health", 40, 0, 50, 2, false},
      {"subject at 60", 40, 0, 60, 2, false},
      {"no spells", 40, 0, 30, 1, false},
      {"reserve 0: any hurt subject", 3, 0, 99, 2, true},
      {"reserve 0, subject whole", 3, 0, 100, 2, false},
      {"policy of 50 percent", 40, 50, 30, 2, true},
      {"policy beyond the mana", 40, 120, 30, 3, false},
  };
  for (const Case& c : cases) {
    Entity healer = unit(1, 10, 10, 2);
    healer.MaxMana = c.max_mana;
    healer.Book.State = c.book_state;
    Entity subject = unit(2, 11, 10, 2);
    subject.MaxHP = 100;
    subject.HP = c.subject_hp;
    World w = escortWorld(0, {healer, subject});
    if (c.policy != 0) w.autoHealing[2] = {.Present = true, .Percent = c.policy};
    EXPECT_EQ(escortHealDue(w, 0, 1), c.due) << c.name;
  }
  // A book state of 0 holds spells once the unit knows any.
  Entity healer = unit(1, 10, 10, 2);
  healer.MaxMana = 40;
  healer.KnownSpells = 4;
  Entity subject = unit(2, 11, 10, 2);
  subject.MaxHP = 100;
  subject.HP = 20;
  World w = escortWorld(0, {healer, subject});
  EXPECT_TRUE(escortHealDue(w, 0, 1));
  // With no spell of the table to cast, no heal begins.
  auto healed = escortHeal(w, 0, 1);
  ASSERT_TRUE(healed);
  EXPECT_FALSE(*healed);
}

TEST(EscortWalk, ClosesInRestsFacingTheSubjectThenStandsDown) {
  World w = escortWorld(0, {escort(1, 8, 16, 17, 2, 3), unit(2, 20, 16, 2)});
  ASSERT_TRUE(armEscortOrder(w, 0, 17, true));
  ASSERT_EQ(w.entities[0].EscortOrder, 1);
  for (int tick = 0; tick < 600 && w.entities[0].HasTarget; ++tick) {
    ASSERT_TRUE(testkit::walkingTick(w)) << tick;
  }
  for (int tick = 0; tick < 40; ++tick) ASSERT_TRUE(testkit::walkingTick(w)) << tick;
  const Entity& e = w.entities[0];
  EXPECT_FALSE(e.HasTarget);
  EXPECT_EQ(e.EscortOrder, 1);
  EXPECT_LE(strikeDistance(e, w.entities[1]), 3);
  EXPECT_GT(e.X, 14);
  EXPECT_EQ(e.Facing, 64) << "turned to face the subject to the east";

  // The subject falls for good: the next arming stands the follower down where it is.
  w.entities[1].HP = -12;
  ASSERT_EQ(messageOf(armFollow(w, 0)), "");
  EXPECT_EQ(w.entities[0].ActorState, 12);
  EXPECT_EQ(w.entities[0].PostX, w.entities[0].X);
}

TEST(EscortWalk, StepsAwayFromASubjectItCrowds) {
  World w = escortWorld(0, {escort(1, 16, 15, 17, 2, 3), unit(2, 16, 16, 2)});
  ASSERT_EQ(messageOf(armFollow(w, 0)), "");
  ASSERT_TRUE(w.entities[0].HasTarget);
  EXPECT_EQ(w.entities[0].TargetX, 16);
  EXPECT_EQ(w.entities[0].TargetY, 13);
  for (int tick = 0; tick < 600 && w.entities[0].HasTarget; ++tick) {
    ASSERT_TRUE(testkit::walkingTick(w)) << tick;
  }
  EXPECT_EQ(w.entities[0].X, 16);
  EXPECT_EQ(w.entities[0].Y, 13);
}

TEST(EscortWalk, IdleLookAroundAndStrayResidues) {
  // An escort order of 2 makes the unit look around idly in the walking pass.
  Entity e = escort(1, 10, 10, 17, 2, 3);
  e.EscortOrder = 2;
  World w = escortWorld(0, {e, unit(2, 12, 10, 2)});
  ScratchHandle s = tickRouteScratch(w);
  EXPECT_TRUE(stepEscortOrder(w, *s, 0));
  releaseRouteScratch(std::move(s));

  // Second game: a computer's unit standing on its guard order looks around too; the first
  // game's, a player's or a fighting one does not.
  struct Case {
    const char* name;
    int game;
    std::uint32_t owner;
    bool fights;
    bool looks;
  };
  const Case cases[] = {{"second game computer guard", 1, 2, false, true},
                        {"first game", 0, 2, false, false},
                        {"player's unit", 1, 1, false, false},
                        {"fighting", 1, 2, true, false}};
  for (const Case& c : cases) {
    Entity guard = unit(5, 20, 20, c.owner);
    guard.HasAttackTarget = c.fights;
    guard.AttackTarget = 6;
    World g = escortWorld(c.game, {guard, unit(6, 21, 20, c.owner == 1 ? 2 : 1)});
    g.savedGroups.emplace();
    g.savedGroups->Orders.push_back({.Entity = 5, .State = 11});
    g.savedGroups->Orders[0].Raw[raw::kPhase] = 11;
    ScratchHandle gs = tickRouteScratch(g);
    EXPECT_EQ(stepEscortOrder(g, *gs, 0), c.looks) << c.name;
    releaseRouteScratch(std::move(gs));
  }

  // Residues outside an escort are faults.
  Entity stray = unit(3, 1, 1, 2);
  stray.EscortOrder = 1;
  ASSERT_TRUE(escortResidueFault(stray));
  EXPECT_EQ(escortResidueFault(stray)->message(), "sim: invalid escort continuation for actor 3");
  Entity three = e;
  three.EscortOrder = 3;
  EXPECT_TRUE(escortResidueFault(three));
  EXPECT_FALSE(escortResidueFault(e));
}

TEST(EscortSection, RoundTripsAndRefusesBadRecords) {
  auto world = [] {
    return escortWorld(
        0, {escort(1, 10, 10, 8, 2, 3), unit(2, 12, 10, 2), escort(4, 14, 10, 17, 2, 0)});
  };
  World w = world();
  EXPECT_EQ((*MarshalBinary(w))[0], 95) << "no residues, no section";
  w.entities[0].EscortOrder = 1;
  w.entities[2].EscortOrder = 2;
  w.entities[2].EscortTurnPending = true;
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  ASSERT_EQ((*form)[0], 116);
  const Section s = splitSection(*form, 116);
  EXPECT_EQ(s.payload, (Bytes{2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 4, 0, 0, 0, 2, 1}));
  World back = world();
  ASSERT_EQ(messageOf(UnmarshalBinary(back, *form)), "");
  EXPECT_EQ(back.entities, w.entities);

  const simtest::BadPayload bads[] = {
      {"both bytes zero", [](Bytes& p) { p[8] = 0; }},
      {"turn byte 2", [](Bytes& p) { p[9] = 2; }},
      {"escort order 3", [](Bytes& p) { p[8] = 3; }},
      {"count zero", [](Bytes& p) { p[0] = 0; }},
      {"count past the units", [](Bytes& p) { p[0] = 4; }},
      {"one byte short", [](Bytes& p) { p.pop_back(); }},
      {"names a unit that escorts no one", [](Bytes& p) { p[4] = 2; }},
      {"identities not rising", [](Bytes& p) { std::swap(p[4], p[10]); }},
  };
  simtest::expectPayloadsRefused(s, 116, bads, "malformed escort continuation", world);
  w.entities[1].EscortOrder = 1;
  EXPECT_EQ(messageOf(MarshalBinary(w)), "sim: invalid escort continuation for actor 2");
}

}  // namespace
}  // namespace vellmark::sim
