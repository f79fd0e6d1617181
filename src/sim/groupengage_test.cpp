#include <gtest/gtest.h>

#include "sim/castadmission.h"
#include "sim/casting.h"
#include "sim/grouppass.h"
#include "sim/groups.h"
#include "sim/world.h"
#include "testkit/castworld.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using testkit::kCastBolt;
using testkit::kCastHeal;
using testkit::kCastPrism;

constexpr std::uint16_t kFallback = 28;
constexpr std::uint16_t kPastLast = 29;

// A computer mage (owner 3) that knows only the bolt, hostile to unit 2 two cells east, with a
// costly spell 28 (no candidate while the mage cannot pay it) and a damaging spell 29 in its table.
World mageWorld(bool second) {
  World w = testkit::castWorld(second);
  w.entities[0].Owner = 3;
  w.entities[0].KnownSpells = 1U << kCastBolt;
  w.relations.Set(3, 2, kRelationHostile);
  w.relations.Set(2, 3, kRelationHostile);
  for (std::uint16_t id : {kFallback, kPastLast}) {
    w.spells.push_back({.ID = id,
                        .ManaCost = id == kFallback ? 50 : 1,
                        .DamageMin = 4,
                        .MaxRange = 4,
                        .TargetsUnit = true,
                        .Damaging = true});
  }
  return w;
}

void knowOnly(World& w, std::uint16_t spell) {
  w.entities[0].KnownSpells = 1U << spell;
}

SpellRule& rowOf(World& w, std::uint16_t id) {
  for (SpellRule& r : w.spells) {
    if (r.ID == id) return r;
  }
  ADD_FAILURE() << "no row " << id;
  return w.spells.front();
}

TEST(MageEngageCastTest, StartsApproachesOrDeclines) {
  constexpr std::uint8_t kNone = 255;
  struct Case {
    const char* name;
    bool second;
    void (*change)(World&);
    bool want;
    std::uint8_t phase;  // of the mage's book cast
    std::uint16_t spell;
  };
  const Case cases[] = {
      {"in range: the cast starts", false, [](World&) {}, true, bookCharging, kCastBolt},
      {"second game, in range", true, [](World&) {}, true, bookCharging, kCastBolt},
      {"out of range: the mage approaches", false, [](World& w) { w.entities[1].X = 12; }, true,
       bookApproach, kCastBolt},
      {"a human player's mage", false, [](World& w) { w.entities[0].Owner = 1; }, false, kNone, 0},
      {"no mana pool", false, [](World& w) { w.entities[0].MaxMana = 0; }, false, kNone, 0},
      {"knows nothing", false, [](World& w) { w.entities[0].KnownSpells = 0; }, false, kNone, 0},
      {"a defensive spell is not thrown", false,
       [](World& w) { rowOf(w, kCastBolt).Defensive = true; }, false, kNone, 0},
      {"a spell it cannot pay is not thrown", false, [](World& w) { w.entities[0].Mana = 4; },
       false, kNone, 0},
      {"spells past 28 are never picked", false, [](World& w) { knowOnly(w, kPastLast); }, false,
       kNone, 0},
      // Spell 28 costs more than the mage holds: the cast is queued to wait for the mana.
      {"first game: falls back to spell 28", false, [](World& w) { knowOnly(w, kFallback); }, true,
       bookPending, kFallback},
      {"second game: never falls back", true, [](World& w) { knowOnly(w, kFallback); }, false,
       kNone, 0},
      {"first game: only defensive spells, then 28", false,
       [](World& w) {
         w.entities[0].KnownSpells |= 1U << kFallback;
         rowOf(w, kCastBolt).Defensive = true;
       },
       true, bookPending, kFallback},
  };
  for (const Case& c : cases) {
    for (bool via_creature : {false, true}) {
      World w = mageWorld(c.second);
      c.change(w);
      // A unit without creature spells takes the mage's way from the creature engage cast.
      auto got = via_creature ? creatureEngageCast(w, 0, 2) : mageEngageCast(w, 0, 2);
      ASSERT_TRUE(got) << c.name << ": " << got.error().message();
      EXPECT_EQ(*got, c.want) << c.name;
      const BookCast* b = bookCastOf(w, 1);
      if (c.phase == kNone) {
        EXPECT_EQ(b, nullptr) << c.name;
        continue;
      }
      ASSERT_NE(b, nullptr) << c.name;
      EXPECT_EQ(b->Phase, c.phase) << c.name;
      EXPECT_TRUE(b->Retained) << c.name;
      EXPECT_EQ(b->Target, 2u) << c.name;
      EXPECT_EQ(b->Spell, c.spell) << c.name;
    }
  }
}

// Only a mage of mind 60 or more draws to hold back (30 in 100); every cast then draws its pick
// among the candidates in table order. Either way a stale approach is let go.
TEST(MageEngageCastTest, HoldBackAndPickDraws) {
  const std::uint16_t candidates[] = {kCastBolt, kCastPrism};
  for (std::int32_t mind : {59, 60}) {
    bool held = false;
    bool cast = false;
    bool picked[2] = {false, false};
    for (std::uint64_t seed = 1; seed <= 64; ++seed) {
      World w = mageWorld(false);
      w.entities[0].KnownSpells |= 1U << kCastPrism;
      w.entities[0].Mind = mind;
      w.rng.state = seed;
      // An approach left from an earlier pass: dropped whether the mage holds back or casts.
      ASSERT_TRUE(queueBookCast(w, BookCast{.Caster = 1,
                                            .Target = 2,
                                            .Spell = kCastHeal,
                                            .Phase = bookApproach,
                                            .Retained = true}));
      Rng replay = w.rng;
      const bool hold = mind >= 60 && std::int64_t{replay.raw()} * 100 / 32768 < 30;
      auto got = mageEngageCast(w, 0, 2);
      ASSERT_TRUE(got) << got.error().message();
      EXPECT_EQ(*got, !hold) << "mind " << mind << " seed " << seed;
      const BookCast* b = bookCastOf(w, 1);
      if (hold) {
        held = true;
        EXPECT_EQ(b, nullptr);
        EXPECT_EQ(w.rng, replay) << "a mage that holds back draws no pick";
        continue;
      }
      cast = true;
      const std::size_t at = static_cast<std::size_t>(std::int64_t{2} * replay.raw() / 32768);
      picked[at] = true;
      EXPECT_EQ(w.rng, replay) << "mind " << mind << " seed " << seed;
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->Spell, candidates[at]) << "mind " << mind << " seed " << seed;
      EXPECT_EQ(b->Phase, bookCharging) << "mind " << mind << " seed " << seed;
    }
    EXPECT_EQ(held, mind >= 60) << "mind " << mind;
    EXPECT_TRUE(cast) << "mind " << mind;
    EXPECT_TRUE(picked[0] && picked[1]) << "mind " << mind;
  }
}

// A group of two guards of player 2, one of them a mage, sees player 1's unit: the engagement
// pass sends the fighter at it and has the mage throw its bolt.
TEST(MageEngageCastTest, AMageOfAnEngagingGroupCasts) {
  for (bool second : {false, true}) {
    Entity enemy = testkit::simUnit(1, 4, 8, 1);
    Entity mage = testkit::simUnit(2, 9, 8, 2);
    Entity fighter = testkit::simUnit(3, 10, 9, 2);
    for (Entity* e : {&enemy, &mage, &fighter}) {
      e->HP = e->MaxHP = 30;
      e->ScanRange = 8;
      e->DamageBase = 2;
      e->ToHit = 300;
      e->RotationSpeed = 16;
    }
    mage.MaxMana = mage.Mana = 20;
    mage.KnownSpells = 1U << kCastBolt;
    World w = testkit::simWorld({enemy, mage, fighter},
                                second ? testkit::dialectScript(1) : nullptr, 32, 32);
    w.spells = {{.ID = kCastBolt,
                 .ManaCost = 5,
                 .DamageMin = 4,
                 .School = 1,
                 .MaxRange = 8,
                 .TargetsUnit = true,
                 .Damaging = true}};
    w.relations.cells.assign(2500, 0);
    w.relations.Set(1, 2, kRelationHostile);
    w.relations.Set(2, 1, kRelationHostile);
    auto groups = constructedGroups(w, false);
    ASSERT_TRUE(groups) << groups.error().message();
    w.savedGroups = *groups;
    w.tick = 16 + 6;
    const Status pass = engagementPassTraced(w, nullptr, nullptr);
    ASSERT_TRUE(pass) << pass.error().message();

    const BookCast* b = bookCastOf(w, 2);
    ASSERT_NE(b, nullptr) << second;
    EXPECT_EQ(b->Spell, kCastBolt) << second;
    EXPECT_EQ(b->Target, 1u) << second;
    EXPECT_TRUE(b->Retained) << second;
    // The fighter, with no mana, goes for the enemy in the ordinary way.
    EXPECT_EQ(bookCastOf(w, 3), nullptr) << second;
    EXPECT_TRUE(w.entities[2].HasAttackTarget) << second;
    EXPECT_EQ(w.entities[2].AttackTarget, 1u) << second;
  }
}

}  // namespace
}  // namespace vellmark::sim
