#include "sim/creaturecasts.h"

#include <gtest/gtest.h>

#include "sim/byteform.h"
#include "sim/castadmission.h"
#include "sim/casting.h"
#include "sim/groups.h"
#include "sim/world.h"
#include "testkit/castworld.h"
#include "testkit/simworld.h"

#include "sim/helpers_test.h"
#include "sim/sections_test.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;
using testkit::kCastBolt;

TEST(CreatureSpellPickTest, EverySlotDrawsAndTheLastPassingWins) {
  struct Case {
    std::array<CreatureSpell, 3> slots;
    int draws;
  };
  const Case cases[] = {
      {{{{1, 0}, {2, 32768}, {3, 16384}}}, 3},
      {{{{0, 32768}, {2, 0x80000000u}, {3, 16384}}}, 2},  // a slot without a spell draws nothing
      {{{{0, 0}, {0, 0}, {0, 0}}}, 0},
  };
  for (const Case& c : cases) {
    World w = testkit::castWorld(false);
    w.entities[0].CreatureSpells = c.slots;
    Rng replay = w.rng;
    std::uint32_t want = 0;
    for (const CreatureSpell& s : c.slots) {
      if (s.ID == 0) continue;
      if (replay.raw() < static_cast<std::int32_t>(s.Threshold)) want = s.ID;
    }
    Rng before = w.rng;
    EXPECT_EQ(creatureSpellPick(w, w.entities[0]), want);
    EXPECT_EQ(w.rng, replay);
    for (int k = 0; k < c.draws; ++k) before.raw();
    EXPECT_EQ(w.rng, before) << c.draws << " draws";
  }
}

// A computer creature (owner 3) whose one slot always draws the bolt, hostile to unit 2.
World creatureWorld(bool second) {
  World w = testkit::castWorld(second);
  w.entities[0].Owner = 3;
  w.entities[0].CreatureSpells[0] = {.ID = kCastBolt, .Threshold = 32768};
  w.relations.Set(3, 2, kRelationHostile);
  w.relations.Set(2, 3, kRelationHostile);
  return w;
}

TEST(CreatureEngageCastTest, StartsArmsOrDeclines) {
  struct Case {
    const char* name;
    bool second;
    void (*change)(World&);
    bool want;
    std::uint8_t phase;  // of the creature's book cast; 255 for none
    bool drew;
  };
  const Case cases[] = {
      {"in range: the cast starts, retained", false, [](World&) {}, true, bookCharging, true},
      {"second game, in range", true, [](World&) {}, true, bookCharging, true},
      {"out of range: an approach", false, [](World& w) { w.entities[1].X = 12; }, true,
       bookApproach, true},
      {"no owner", false, [](World& w) { w.entities[0].Owner = 0; }, false, 255, false},
      {"a human player's mage with reach 1", false, [](World& w) { w.entities[0].Owner = 1; },
       false, 255, false},
      {"an off-map victim in the second game", true, [](World& w) { w.entities[1].OffMap = true; },
       true, 255, false},
      {"the pick is not known", false,
       [](World& w) { w.entities[0].KnownSpells &= ~(1U << kCastBolt); }, true, 255, true},
  };
  for (const Case& c : cases) {
    World w = creatureWorld(c.second);
    c.change(w);
    auto got = creatureEngageCast(w, 0, 2);
    ASSERT_TRUE(got) << c.name << ": " << got.error().message();
    EXPECT_EQ(*got, c.want) << c.name;
    const BookCast* b = bookCastOf(w, 1);
    if (c.phase == 255) {
      EXPECT_EQ(b, nullptr) << c.name;
      EXPECT_FALSE(w.entities[0].HasAttackTarget) << c.name;
    } else {
      ASSERT_NE(b, nullptr) << c.name;
      EXPECT_EQ(b->Phase, c.phase) << c.name;
      EXPECT_TRUE(b->Retained) << c.name;
      EXPECT_EQ(b->Target, 2u) << c.name;
      EXPECT_EQ(b->Spell, kCastBolt) << c.name;
    }
    EXPECT_EQ(w.engageDrew == std::vector<EntityID>{1}, c.drew) << c.name;
  }
}

TEST(CreatureSpellSection, RoundTripsFillsOrderWindowsAndRefusesBadRecords) {
  World w = creatureWorld(true);
  w.entities[1].CreatureSpells[2] = {.ID = 0, .Threshold = 7};
  testkit::buildGroupTable(w);
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  const simtest::Section s = simtest::innerSection(*form, 103);
  ASSERT_EQ(s.payload.size(), 4u + 2 * 28);
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *form)) << messageOf(UnmarshalBinary(back, *form));
  EXPECT_EQ(back.entities[0].CreatureSpells, w.entities[0].CreatureSpells);
  EXPECT_EQ(back.entities[1].CreatureSpells, w.entities[1].CreatureSpells);
  // The saved order of the creature carries its slots; the form leaves the window out.
  ASSERT_TRUE(back.savedGroups);
  int orders = 0;
  for (const SavedActorOrder& o : back.savedGroups->Orders) {
    if (o.Entity != 1) continue;
    ++orders;
    EXPECT_EQ(o.Raw[120], kCastBolt);
    EXPECT_EQ(o.Raw[132], 0);
    EXPECT_EQ(o.Raw[133], 0x80);
    EXPECT_EQ(maskedOrderRaw(back, o)[120], 0);
  }
  EXPECT_EQ(orders, 1);
  EXPECT_EQ(*MarshalBinary(back), *form);

  const simtest::BadPayload bads[] = {
      {"count 0", [](Bytes& p) { p[0] = 0; }},
      {"ids out of order", [](Bytes& p) { std::swap(p[4], p[32]); }},
      {"an absent unit", [](Bytes& p) { p[32] = 9; }},
      {"an all-zero record", [](Bytes& p) { std::fill(p.begin() + 36, p.end(), 0); }},
      {"a byte short", [](Bytes& p) { p.pop_back(); }},
  };
  simtest::expectPayloadsRefused(s, 103, bads, "malformed creature spell section", [] {
    World w = testkit::castWorld(true);
    testkit::buildGroupTable(w);
    return w;
  });
}

}  // namespace
}  // namespace vellmark::sim
