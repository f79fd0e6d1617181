#include "sim/byteform.h"

#include <gtest/gtest.h>

#include "sim/byteform_internal.h"
#include "sim/players.h"
#include "sim/tick.h"
#include "testkit/savedobjects_world.h"
#include "testkit/simworld.h"
#include "testkit/world_builder.h"

namespace vellmark::sim {
namespace {

using testkit::RichWorld;

std::string formError(const Status& s) {
  return s ? std::string("no error") : s.error().message();
}

TEST(ByteForm, RoundTripsWorldsOfBothGames) {
  for (std::uint8_t dialect : {0, 1}) {
    const World w = RichWorld(dialect);
    auto form = MarshalBinary(w);
    ASSERT_TRUE(form) << form.error().message();
    EXPECT_EQ((*form)[0], 147);
    World back;
    ASSERT_TRUE(UnmarshalBinary(back, *form)) << formError(UnmarshalBinary(back, *form));
    auto again = MarshalBinary(back);
    ASSERT_TRUE(again) << again.error().message();
    EXPECT_EQ(*again, *form) << int(dialect);
    EXPECT_EQ(back.entities, w.entities);
    EXPECT_EQ(back.routes, w.routes);
    EXPECT_EQ(back.groups, w.groups);
    EXPECT_EQ(back.sacks, w.sacks);
    EXPECT_EQ(back.carried, w.carried);
    EXPECT_EQ(back.equipment, w.equipment);
    EXPECT_EQ(back.spells, w.spells);
    EXPECT_EQ(back.casts, w.casts);
    EXPECT_EQ(back.bookCasts, w.bookCasts);
    EXPECT_EQ(back.effects, w.effects);
    EXPECT_EQ(back.attached, w.attached);
    EXPECT_EQ(back.scrollCasts, w.scrollCasts);
    EXPECT_EQ(back.structures, w.structures);
    EXPECT_EQ(back.structureUses, w.structureUses);
    EXPECT_EQ(back.originalDead, w.originalDead);
    EXPECT_EQ(back.cellTails, w.cellTails);
    EXPECT_EQ(back.relations, w.relations);
    EXPECT_EQ(back.scorchedCells, w.scorchedCells);
    ASSERT_NE(back.script, nullptr);
    EXPECT_EQ(back.script->Checks(), w.script->Checks());
    EXPECT_EQ(back.script->Instants(), w.script->Instants());
    EXPECT_EQ(back.script->Triggers(), w.script->Triggers());
    EXPECT_EQ(back.registers, w.registers);
    EXPECT_EQ(back.latches, w.latches);
    EXPECT_EQ(back.tick, w.tick);
    EXPECT_EQ(back.rng.state, w.rng.state);
    EXPECT_EQ(back.rng.original, w.rng.original);
    EXPECT_EQ(back.hasSessionClock, w.hasSessionClock);
    EXPECT_EQ(back.fullTick, w.fullTick);
    EXPECT_EQ(back.entityIDFloor, w.entityIDFloor);
    EXPECT_EQ(back.game.dialect, dialect);
    EXPECT_EQ(back.kes2, w.kes2);
  }
}

// The section versions of a form, outermost first.
std::vector<int> sectionVersions(Bytes form) {
  std::vector<int> versions;
  while (!form.empty() && formWrapperOf(form[0]) != nullptr) {
    const Opened o = readWrapper(form, form[0]);
    if (!o.ok) break;
    versions.push_back(form[0]);
    form.resize(o.payloadStart);
    form[0] = o.inner;
  }
  return versions;
}

TEST(ByteForm, EverySectionRoundTrips) {
  for (std::uint8_t dialect : {0, 1}) {
    const World w = testkit::EverySectionWorld(dialect);
    ASSERT_TRUE(w.savedObjects);
    ASSERT_EQ(testkit::savedObjectsFault(w), "") << int(dialect);
    auto form = MarshalBinary(w);
    ASSERT_TRUE(form) << form.error().message();
    std::vector<int> want = {147, 145, 139, 138, 134, 132, 128, 127, 123, 120,
                             119, 116, 115, 114, 113, 112, 111, 109, 107};
    if (dialect == 1) want.push_back(106);
    want.push_back(104);
    want.push_back(100);
    want.push_back(99);
    EXPECT_EQ(sectionVersions(*form), want) << int(dialect);
    World back;
    ASSERT_TRUE(UnmarshalBinary(back, *form)) << formError(UnmarshalBinary(back, *form));
    auto again = MarshalBinary(back);
    ASSERT_TRUE(again) << again.error().message();
    EXPECT_EQ(*again, *form) << int(dialect);
    EXPECT_EQ(back.entities, w.entities);
    EXPECT_EQ(back.runtimeOrphans, w.runtimeOrphans);
    EXPECT_EQ(back.sacks, w.sacks);
    EXPECT_EQ(back.structures, w.structures);
    EXPECT_EQ(back.areaCosts, w.areaCosts);
    EXPECT_EQ(back.originalDead, w.originalDead);
    EXPECT_EQ(back.equipment, w.equipment);
    EXPECT_EQ(back.currentTerminalActors, w.currentTerminalActors);
    EXPECT_EQ(back.removedNativeBases, w.removedNativeBases);
    EXPECT_EQ(back.passiveBodies, w.passiveBodies);
    EXPECT_EQ(back.carried, w.carried);
    EXPECT_EQ(back.savedObjects, w.savedObjects);
    ASSERT_NE(back.currentPlayers, nullptr);
    EXPECT_EQ(*back.currentPlayers, *w.currentPlayers);
    EXPECT_EQ(Hash(back), Hash(w));
  }
}

// A world that has stepped holds what the tick sets up (live area costs, the clocks moved on);
// its form is written and read back to the same bytes.
TEST(ByteForm, SteppedWorldsRoundTrip) {
  for (std::uint8_t dialect : {0, 1}) {
    World w = testkit::simWorld(
        {testkit::simUnit(1, 2, 2), testkit::simUnit(2, 5, 3, 2), testkit::simUnit(3, 9, 9, 3)},
        dialect == 1 ? testkit::dialectScript(1) : nullptr);
    testkit::buildGroupTable(w);
    for (int i = 0; i < 40; ++i) {
      auto st = stepWorld(w, {}, nullptr, nullptr, nullptr);
      ASSERT_TRUE(st) << st.error().message();
    }
    auto form = MarshalBinary(w);
    ASSERT_TRUE(form) << int(dialect) << ": " << form.error().message();
    World back;
    ASSERT_TRUE(UnmarshalBinary(back, *form)) << formError(UnmarshalBinary(back, *form));
    EXPECT_EQ(back.tick, 40u);
    EXPECT_EQ(back.game.dialect, dialect);
    auto again = MarshalBinary(back);
    ASSERT_TRUE(again) << again.error().message();
    EXPECT_EQ(*again, *form) << int(dialect);
    EXPECT_EQ(Hash(back), Hash(w));
  }
}

// Two units of players 2 and 3 trading blows for a few ticks: attack cycles in flight, turns
// toward the foe, health lost and attack notices set travel through the form.
TEST(ByteForm, AWorldInAFightRoundTrips) {
  for (std::uint8_t dialect : {0, 1}) {
    // The attacker is player 1's, so the second game's activity mask takes both fighters.
    Entity a = testkit::simUnit(1, 4, 4, 1);
    Entity v = testkit::simUnit(2, 5, 4, 3);
    for (Entity* e : {&a, &v}) {
      e->HP = e->MaxHP = 30;
      e->DamageBase = 2;
      e->ToHit = 300;
      e->RotationSpeed = 16;
    }
    a.HasAttackTarget = true;
    a.AttackTarget = 2;
    v.HasAttackTarget = true;
    v.AttackTarget = 1;
    World w = testkit::simWorld({a, v}, dialect == 1 ? testkit::dialectScript(1) : nullptr);
    testkit::buildGroupTable(w);
    for (int i = 0; i < 5; ++i) {
      auto st = stepWorld(w, {}, nullptr, nullptr, nullptr);
      ASSERT_TRUE(st) << st.error().message();
    }
    // The first game has struck; the second game's long charge is under way.
    if (dialect == 0) {
      ASSERT_TRUE(w.entities[0].HP < 30 || w.entities[1].HP < 30);
      // The struck unit has an order record, which holds its attack notice.
      const SavedActorOrder* o = savedOrder(w, 2);
      ASSERT_NE(o, nullptr);
      ASSERT_NE(o->Raw[raw::kNoticeCell] | o->Raw[raw::kNoticeCell + 1], 0);
    } else {
      ASSERT_NE(w.entities[0].AttackPhase, 0);
    }
    auto form = MarshalBinary(w);
    ASSERT_TRUE(form) << form.error().message();
    World back;
    ASSERT_TRUE(UnmarshalBinary(back, *form)) << formError(UnmarshalBinary(back, *form));
    EXPECT_EQ(back.entities, w.entities) << int(dialect);
    auto again = MarshalBinary(back);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *form) << int(dialect);
  }
}

}  // namespace
}  // namespace vellmark::sim
