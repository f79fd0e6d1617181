#include <gtest/gtest.h>

#include "sim/combat.h"
#include "sim/groups.h"
#include "sim/spells.h"
#include "sim/strikewindow.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

// A player's unit 1 at (3, 4) and computer units 2 at (6, 4) and 3 at (9, 9).
World noticeWorld(bool second = false) {
  return testkit::simWorld(
      {testkit::simUnit(1, 3, 4, 1), testkit::simUnit(2, 6, 4, 2), testkit::simUnit(3, 9, 9, 2)},
      second ? testkit::dialectScript(1) : nullptr);
}

// Gives unit 2 a game-form order, bound in a group of the given kind.
SavedActorOrder& giveOrder(World& w, std::uint8_t group_kind = 0) {
  SavedGroup g;
  g.ID = 1;
  g.Members = {{.Entity = 2, .Bound = true}};
  g.AI[ai::kOrder] = group_kind;
  w.savedGroups = SavedGroupState{.Groups = {g}, .Orders = {{.Entity = 2}}};
  return w.savedGroups->Orders[0];
}

TEST(AttackNotices, TheVictimRemembersWhereTheBlowCameFrom) {
  for (std::uint8_t state : {11, 8, 17}) {
    World w = noticeWorld();
    w.entities[1].ActorState = state;
    rememberAttacker(w, 0, 1);
    EXPECT_EQ(w.entities[1].attackNotice, (AttackNotice{4 << 8 | 3, 0}));
    EXPECT_EQ(w.entities[1].EscortTurnPending, state != 11) << int{state};
  }
  // A unit with a game-form order keeps the notice and the alarm there; the second game also
  // records the strike.
  for (bool second : {false, true}) {
    World w = noticeWorld(second);
    w.entities[1].attackNotice = {0x0101, 4};
    giveOrder(w);
    w.tick = 77;
    rememberAttacker(w, 0, 1);
    const SavedActorOrder& o = w.savedGroups->Orders[0];
    EXPECT_EQ(w.entities[1].attackNotice, AttackNotice{});
    EXPECT_EQ(o.Raw[raw::kNoticeCell], 3);
    EXPECT_EQ(o.Raw[raw::kNoticeCell + 1], 4);
    EXPECT_EQ(o.Raw[raw::kNoticeScans], 0);
    EXPECT_EQ(o.Raw[kAlarmByte], 1);
    EXPECT_EQ(o.Strike.Held, second);
    if (second) {
      EXPECT_EQ(o.Strike.Attacker, 1u);
      EXPECT_EQ(o.Strike.Clock, 77u);
      // Ten cells on from (6, 4), away from (3, 4): column 16 limited to 15.
      EXPECT_EQ(o.Strike.Away, 4 * 256 + 15);
    }
  }
}

TEST(AttackNotices, SightCountsNoticesAndTheyFade) {
  World w = noticeWorld();
  w.entities[0].attackNotice = {0x0505, 0};  // a player's unit: not counted
  w.entities[1].attackNotice = {0x0505, 0};
  w.entities[2].attackNotice = {0x0505, 0};
  const std::size_t all[] = {0, 1, 2};
  std::vector<std::uint8_t> plane(w.grid.size(), 0);
  stampAttackNotices(w, plane, all, false);
  EXPECT_EQ(plane[5 * 16 + 5], 2);
  // Fallen, off the map, or a cell off the map: not counted.
  w.entities[1].HP = -1;
  w.entities[2].OffMap = true;
  w.entities[0].Owner = 2;
  w.entities[0].attackNotice = {0x2005, 0};
  std::fill(plane.begin(), plane.end(), 0);
  stampAttackNotices(w, plane, all, false);
  EXPECT_EQ(std::count(plane.begin(), plane.end(), 0), static_cast<std::ptrdiff_t>(plane.size()));

  // Counted 21 times with ageing, the notice goes; the count keeps its last value.
  World a = noticeWorld();
  a.entities[1].attackNotice = {0x0505, 0};
  const std::size_t one[] = {1};
  for (int i = 1; i <= 21; ++i) {
    std::vector<std::uint8_t> p(a.grid.size(), 0);
    stampAttackNotices(a, p, one, true);
    EXPECT_EQ(p[5 * 16 + 5], 1) << i;
    EXPECT_EQ(a.entities[1].attackNotice.Scans, i) << i;
    EXPECT_EQ(a.entities[1].attackNotice.Cell, i < 21 ? 0x0505 : 0) << i;
  }
  // On a unit with a game-form order the notice ages in the order.
  World o = noticeWorld();
  SavedActorOrder& order = giveOrder(o);
  order.Raw[raw::kNoticeCell] = 5;
  order.Raw[raw::kNoticeCell + 1] = 6;
  order.Raw[raw::kNoticeScans] = 20;
  std::vector<std::uint8_t> p(o.grid.size(), 0);
  stampAttackNotices(o, p, one, true);
  EXPECT_EQ(p[6 * 16 + 5], 1);
  EXPECT_EQ(o.savedGroups->Orders[0].Raw[raw::kNoticeCell], 0);
  EXPECT_EQ(o.savedGroups->Orders[0].Raw[raw::kNoticeScans], 21);
}

TEST(AttackNotices, DamageObservation) {
  struct Case {
    const char* name;
    std::int32_t before, after, max_hp;
    bool undying;
    bool loss, blow;
  };
  const Case cases[] = {
      {"a hit", 8, 5, 10, false, true, true},
      {"a miss", 8, 8, 10, false, false, true},
      {"a heal", 5, 8, 10, false, false, true},
      {"from standing to past the cutoff", 5, -12, 10, false, true, true},
      {"from dead to past the cutoff", -5, -12, 10, false, true, false},
      {"already past the cutoff", -12, -15, 10, false, false, false},
      {"undying past the cutoff", -12, -15, 10, true, true, true},
      {"no maximum health", 5, 2, 0, false, false, false},
  };
  for (const Case& c : cases) {
    World w = noticeWorld();
    DamageObservation obs;
    w.damageObservation = &obs;
    Entity& v = w.entities[1];
    v.MaxHP = c.max_hp;
    v.Undying = c.undying;
    v.HP = c.before;
    const Entity before = v;
    v.HP = c.after;
    observeLoss(w, 1, c.before);
    EXPECT_EQ(obs.events.size(), c.loss ? 1u : 0u) << c.name;
    obs.events.clear();
    reportPhysicalBlow(w, 1, before);
    ASSERT_EQ(obs.events.size(), c.blow ? 1u : 0u) << c.name;
    if (c.blow) {
      EXPECT_EQ(obs.events[0], (DamageEvent{2, c.before, c.after})) << c.name;
    }
    w.damageObservation = nullptr;
    // Nothing observes: nothing is recorded.
    observeLoss(w, 1, c.before);
    reportPhysicalBlow(w, 1, before);
  }
}

TEST(StrikeWindows, TheAwayCell) {
  struct Case {
    const char* name;
    std::int32_t ax, ay, vx, vy;
    std::uint16_t away;
  };
  const Case cases[] = {
      {"on the victim's own cell", 6, 6, 6, 6, 6 * 256 + 6},
      {"straight along a row", 5, 6, 6, 6, 6 * 256 + 15},
      {"the longer axis sets the step", 4, 5, 6, 6, 11 * 256 + 15},
      {"beyond the top-left edge", 9, 9, 3, 2, 0 * 256 + 0},
      {"diagonally past the corner", 3, 3, 2, 2, 0 * 256 + 0},
      {"from one cell west", 1, 2, 2, 2, 2 * 256 + 12},
  };
  for (const Case& c : cases) {
    World w = testkit::simWorld(
        {testkit::simUnit(1, c.ax, c.ay), testkit::simUnit(2, c.vx, c.vy, 2)}, nullptr, 16, 16);
    SavedActorOrder o;
    recordBlow(w, 0, 1, o);
    EXPECT_EQ(o.Strike.Away, c.away) << c.name;
    EXPECT_TRUE(o.Strike.Held) << c.name;
  }
}

TEST(StrikeWindows, MissedApproachesStampTheWindow) {
  struct Case {
    const char* name;
    bool second;
    std::uint8_t code, group_kind;
    std::int32_t tx;
    bool stamped;
  };
  // Unit 2 at (6, 4) with reach 1; the pursuit reached (6, 4) and the target stands at tx.
  const Case cases[] = {
      {"a windowed group, target beyond reach", true, 5, 18, 9, true},
      {"target within reach", true, 5, 18, 7, false},
      {"first game", false, 5, 18, 9, false},
      {"another order code", true, 1, 18, 9, false},
      {"another group kind", true, 5, 3, 9, false},
  };
  for (const Case& c : cases) {
    World w = noticeWorld(c.second);
    SavedActorOrder& o = giveOrder(w, c.group_kind);
    o.Raw[raw::kPhase] = c.code;
    w.tick = 16 * 70 + 5;
    ASSERT_TRUE(stampMissedApproach(w, 1, 6, 4, c.tx, 4)) << c.name;
    const SavedStrike& s = w.savedGroups->Orders[0].Strike;
    EXPECT_EQ(s.Stamped, c.stamped) << c.name;
    EXPECT_EQ(CommandStamp(s), c.stamped ? 70 : kNoStamp) << c.name;
  }
  // Without an order nothing happens.
  World bare = noticeWorld(true);
  ASSERT_TRUE(stampMissedApproach(bare, 1, 6, 4, 12, 4));
  EXPECT_FALSE(bare.savedGroups.has_value());
}

TEST(StrikeWindows, ClearingACast) {
  World w = noticeWorld();
  w.bookCasts = {{.Caster = 1, .Spell = 3}, {.Caster = 2, .Spell = 4}, {.Caster = 3, .Spell = 5}};
  w.entities[1].CastWait = 3;
  ASSERT_TRUE(clearActorCast(w, 1));
  ASSERT_EQ(w.bookCasts.size(), 2u);
  EXPECT_EQ(w.bookCasts[0].Caster, 1u);
  EXPECT_EQ(w.bookCasts[1].Caster, 3u);
  EXPECT_EQ(w.entities[1].CastWait, 0);
}

}  // namespace
}  // namespace vellmark::sim
