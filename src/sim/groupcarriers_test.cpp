#include <gtest/gtest.h>

#include "sim/groups.h"
#include "sim/helpers_test.h"
#include "sim/motionfixtures_test.h"
#include "sim/motions.h"
#include "sim/savedstate.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using namespace motiontest;

std::uint32_t raw32(const SavedActorOrder& o, std::size_t at) {
  return static_cast<std::uint32_t>(o.Raw[at] | o.Raw[at + 1] << 8 | o.Raw[at + 2] << 16 |
                                    o.Raw[at + 3] << 24);
}

// A mage (1) and its foe (2), each with its game-form identity and order record; the mage has a
// spell book whose slot for spell 5 has range 7, and a game-form motion standing at its cell.
World carrierWorld() {
  Entity mage = testkit::simUnit(1, 3, 3);
  mage.SourceBinding.Identity = 0x101;
  mage.Book.State = 2;
  mage.KnownSpells = 1u << 5;
  mage.Book.Slots[4].Range = 7;
  Entity foe = testkit::simUnit(2, 6, 3, 2);
  foe.SourceBinding.Identity = 0x202;
  World w = testkit::simWorld({mage, foe});
  testkit::buildGroupTable(w);
  w.savedMotion = SavedActorMotionState{.Motions = {standing(1, 3, 3)}};
  return w;
}

TEST(CurrentActionCarriers, CastsWriteTheirOperandsAndActionCodes) {
  struct Case {
    const char* name;
    std::function<void(World&)> set;
    std::uint8_t range;
    std::uint32_t target_key;
    std::uint8_t x, y, at_unit;
    std::uint32_t action;
  };
  const Case cases[] = {
      {"book cast at a unit",
       [](World& w) { w.bookCasts = {{.Caster = 1, .Target = 2, .Spell = 5, .X = 6, .Y = 3}}; }, 7,
       0x202, 6, 3, 1, 13},
      {"book cast at a cell",
       [](World& w) {
         w.bookCasts = {{.Caster = 1, .Target = 2, .Spell = 5, .X = 300, .Y = 7, .AtCell = true}};
       },
       7, 0, 44, 7, 0, 14},
      {"admitted cast order at a cell",
       [](World& w) {
         w.entities[0].PendingOrder = {
             .Kind = 5, .RowAdmitted = true, .Spell = 5, .X = 300, .Y = 7};
       },
       7, 0, 44, 7, 0, 14},
      {"scroll cast at a unit",
       [](World& w) { w.scrollCasts = {{.Caster = 1, .Target = 2, .X = 6, .Y = 3}}; }, 0, 0x202, 6,
       3, 1, 13},
  };
  for (const Case& c : cases) {
    World w = carrierWorld();
    c.set(w);
    ASSERT_TRUE(syncCurrentActionCarriers(w)) << c.name;
    const SavedActorOrder& o = *savedOrder(w, 1);
    EXPECT_EQ(o.Raw[20], c.range) << c.name;
    EXPECT_EQ(raw32(o, 40), c.target_key) << c.name;
    EXPECT_EQ(raw32(o, 48), 0u) << c.name;
    EXPECT_EQ(o.Raw[60], c.x) << c.name;
    EXPECT_EQ(o.Raw[61], c.y) << c.name;
    EXPECT_EQ(o.Raw[92], c.at_unit) << c.name;
    EXPECT_EQ(motionFor(w, 1)->ActorAction, c.action) << c.name;
  }
}

TEST(CurrentActionCarriers, CastsThatWriteNothingOrOnlyTheOrder) {
  const World base = carrierWorld();
  struct Case {
    const char* name;
    std::function<void(World&)> set;
    bool order_written;
  };
  const Case cases[] = {
      {"book spell 0", [](World& w) { w.bookCasts = {{.Caster = 1, .Target = 2, .X = 6}}; }, false},
      {"book spell 29",
       [](World& w) { w.bookCasts = {{.Caster = 1, .Target = 2, .Spell = 29, .X = 6}}; }, false},
      {"queued scroll",
       [](World& w) { w.scrollCasts = {{.Caster = 1, .Target = 2, .X = 6, .Queued = true}}; },
       false},
      {"scroll being read, not admitted",
       [](World& w) {
         w.entities[0].PendingOrder = {.Kind = 6};
         w.scrollCasts = {{.Caster = 1, .Target = 2, .X = 6}};
         savedOrder(w, 1)->Raw[20] = 9;
         savedOrder(w, 1)->Raw[48] = 9;
       },
       true},
  };
  for (const Case& c : cases) {
    World w = carrierWorld();
    c.set(w);
    ASSERT_TRUE(syncCurrentActionCarriers(w)) << c.name;
    EXPECT_EQ(*motionFor(w, 1), *motionFor(base, 1)) << c.name << ": the motion is left";
    const SavedActorOrder& o = *savedOrder(w, 1);
    if (!c.order_written) {
      EXPECT_EQ(o, *savedOrder(base, 1)) << c.name;
      continue;
    }
    EXPECT_EQ(o.Raw[20], 0) << c.name;
    EXPECT_EQ(raw32(o, 48), 0u) << c.name;
    EXPECT_EQ(raw32(o, 40), 0x202u) << c.name;
    EXPECT_EQ(o.Raw[60], 6) << c.name;
    EXPECT_EQ(o.Raw[92], 1) << c.name;
  }
}

TEST(CurrentActionCarriers, MotionRecordsFollowTheUnit) {
  struct Case {
    const char* name;
    std::uint32_t action;
    bool current;
    const char* issue;
    bool attacking;
    std::uint32_t want_action;
    bool projected;
  };
  const Case cases[] = {
      {"finished cast, attacking", 13, true, "", true, 3, false},
      {"finished cast, idle", 14, true, "", false, 0, false},
      {"stale motion, attacking", 0, false, "native movement continues the imported route", true, 3,
       false},
      {"stale walking code, idle", 1, false, "native movement continues the imported route", false,
       1, false},
      {"stale motion is projected", 1, false, "", false, 0, true},
      {"stale motion is projected, attacking", 1, false, "", true, 3, true},
      {"current motion keeps its code", 1, true, "", true, 1, false},
  };
  for (const Case& c : cases) {
    World w = carrierWorld();
    SavedActorMotion& m = w.savedMotion->Motions[0];
    m.ActorAction = c.action;
    m.Current = c.current;
    m.Issue = c.issue;
    m.Position.Cell = m.Position.PackedCell = key(1, 1);  // where the game last saw it
    if (c.attacking) {
      w.entities[0].HasAttackTarget = true;
      w.entities[0].AttackTarget = 2;
    }
    syncCurrentActorCarriers(w, 0);
    const SavedActorMotion& after = *motionFor(w, 1);
    EXPECT_EQ(after.ActorAction, c.want_action) << c.name;
    EXPECT_EQ(after.Position.Cell, c.projected ? key(3, 3) : key(1, 1)) << c.name;
    EXPECT_EQ(after.Current, c.current) << c.name;
    EXPECT_EQ(after.Issue, c.issue) << c.name;
  }
}

TEST(CurrentActionCarriers, UnitsWithoutRecordsAreLeftAlone) {
  World w = carrierWorld();
  w.savedGroups.reset();
  w.savedMotion.reset();
  w.bookCasts = {{.Caster = 1, .Target = 2, .Spell = 5, .X = 6, .Y = 3}};
  w.entities[0].HasAttackTarget = true;
  w.entities[0].AttackTarget = 2;
  const World before = w;
  ASSERT_TRUE(syncCurrentActionCarriers(w));
  syncCurrentActorCarriers(w, 0);
  syncCurrentCastOperands(w, 1, 2, false, 6, 3, 0, 7);
  EXPECT_EQ(w.entities, before.entities);
  EXPECT_EQ(w.bookCasts, before.bookCasts);
  EXPECT_FALSE(w.savedMotion.has_value());
}

}  // namespace
}  // namespace vellmark::sim
