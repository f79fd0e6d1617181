#include "sim/spelleffect.h"

#include <gtest/gtest.h>

#include "sim/casting.h"
#include "sim/raise.h"
#include "sim/spellformula.h"
#include "sim/summons.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

// Caster 1 (owner 3) and target 2 (owner 4), with room to hurt and heal.
World landingWorld(bool second) {
  Entity caster = testkit::simUnit(1, 4, 4, 3);
  caster.MaxHP = caster.HP = 40;
  Entity target = testkit::simUnit(2, 6, 4, 4);
  target.MaxHP = 100;
  target.HP = 50;
  return testkit::simWorld({caster, target}, second ? testkit::dialectScript(1) : nullptr);
}

const SpellRule kHeal{.ID = 6, .DamageMin = 10, .DamageMax = 0, .Restorative = true};
const SpellRule kBolt{
    .ID = 1, .DamageMin = 10, .DamageMax = 0, .School = 1, .TargetsUnit = true, .Damaging = true};
const SpellRule kDrain{.ID = 11, .DamageMin = 200, .DamageMax = 0};

TEST(SpellLandingTest, HealingInBothGames) {
  for (bool second : {false, true}) {
    World w = landingWorld(second);
    w.relations.Set(3, 4, 1);  // owner 3 holds owner 4 hostile
    const World before = w;
    auto landed = ordinaryEffectPayload(w, 0, 1, 0, false, kHeal);
    ASSERT_TRUE(landed) << landed.error().message();
    EXPECT_TRUE(*landed);
    EXPECT_EQ(w.entities[1].HP, 50) << "a hostile caster's heal does nothing";
    EXPECT_EQ(w.rng, before.rng);

    Rng want = w.rng;
    landed = ordinaryEffectPayload(w, -1, 1, 0, false, kHeal);
    ASSERT_TRUE(landed && *landed) << second;
    want.uniform(second ? 0 : -1);  // a spread of 0: the first game still moves its generator
    EXPECT_EQ(w.rng, want);
    EXPECT_EQ(w.entities[1].HP, 61) << second;  // low 10, plus one

    w.entities[1].HP = 95;
    ASSERT_TRUE(applySpellHealing(w, 1, 0, kHeal));
    EXPECT_EQ(w.entities[1].HP, 100) << "never above the maximum";
  }
}

TEST(SpellLandingTest, DamageInBothGames) {
  for (bool second : {false, true}) {
    World w = landingWorld(second);
    Rng want = w.rng;
    auto landed = ordinaryEffectPayload(w, 0, 1, 0, false, kBolt);
    ASSERT_TRUE(landed) << landed.error().message();
    EXPECT_TRUE(*landed);
    if (!second) {
      want.uniform(0);
      want.uniform(200);
    }
    want.uniform(0);
    EXPECT_EQ(w.rng, want) << second;
    EXPECT_EQ(w.entities[1].HP, 40) << second;
    // The struck side turns hostile toward the caster's.
    EXPECT_NE(w.relations.Byte(4, 3) & 1, 0) << second;
  }
  World w = landingWorld(false);
  w.entities[1].Undying = true;
  w.entities[1].HP = -32000;
  SpellRule huge = kBolt;
  huge.DamageMin = 5000;
  huge.DamageMax = 0;
  ASSERT_TRUE(applySpellDamage(w, 0, 1, 0, huge));
  EXPECT_EQ(w.entities[1].HP, -32768) << "an undying unit stops at -32768";
}

TEST(SpellLandingTest, DrainTakesAtMostHealthPlusTen) {
  for (bool second : {false, true}) {
    World w = landingWorld(second);
    w.entities[0].HP = 45;  // above its maximum of 40
    w.entities[1].HP = 20;
    auto landed = ordinaryEffectPayload(w, 0, 1, 0, false, kDrain);
    ASSERT_TRUE(landed) << landed.error().message();
    EXPECT_TRUE(*landed);
    EXPECT_EQ(w.entities[1].HP, -10) << second;
    EXPECT_EQ(w.entities[0].HP, 40) << "the caster is healed, but only to its maximum";
    EXPECT_EQ(w.entities[1].HasKillCredit, second) << "only the second game credits a drain";
  }
}

TEST(SpellLandingTest, KindsThatNeedOtherTopicsOrFindNothing) {
  World w = landingWorld(true);
  // Teleport lands whether or not the caster fits on the target's cell.
  CastObservation seen;
  w.castObservation = &seen;
  auto teleport = ordinaryEffectPayload(w, 0, 1, 0, false, SpellRule{.ID = 26});
  ASSERT_TRUE(teleport) << teleport.error().message();
  EXPECT_TRUE(*teleport);
  EXPECT_EQ(w.entities[0].X, 4) << "the living target holds its cell";
  EXPECT_TRUE(seen.relocations.empty());
  World moved = w;
  moved.entities[1].Domain = 2;  // a flyer leaves the ground of its cell free
  teleport = ordinaryEffectPayload(moved, 0, 1, 0, false, SpellRule{.ID = 26});
  ASSERT_TRUE(teleport) << teleport.error().message();
  EXPECT_TRUE(*teleport);
  EXPECT_EQ(moved.entities[0].X, 6);
  ASSERT_EQ(seen.relocations.size(), 1u);
  EXPECT_EQ(seen.relocations[0],
            (Relocation{.Caster = 1, .Owner = 3, .FromX = 4, .FromY = 4, .ToX = 6, .ToY = 4}));
  w.castObservation = nullptr;
  EXPECT_FALSE(*ordinaryEffectPayload(w, -1, 1, 0, false, SpellRule{.ID = 26}));
  // No spell creature is declared: a summon makes nothing.
  EXPECT_FALSE(*ordinaryEffectPayload(w, 0, 1, 0, false, SpellRule{.ID = 25, .Arm = 65534}));
  // A lasting effect attaches to its target.
  auto haste = ordinaryEffectPayload(
      w, 0, 1, 30, false,
      SpellRule{.ID = 24, .SpellDuration = 10, .EffectKind = 5, .EffectMode = 1});
  ASSERT_TRUE(haste) << haste.error().message();
  EXPECT_TRUE(*haste);
  ASSERT_EQ(w.attached.size(), 1u);
  EXPECT_EQ(w.attached[0].Target, w.entities[1].ID);
  EXPECT_EQ(w.attached[0].Spell, 24);
  // A row without an effect kind lands nothing; nor does a spell on an invalid target.
  EXPECT_FALSE(*ordinaryEffectPayload(w, 0, 1, 0, false, SpellRule{.ID = 1}));
  EXPECT_FALSE(*ordinaryEffectPayload(w, 0, 7, 0, false, kBolt));
  // Control spirit on a living unit: no corpse to raise.
  EXPECT_FALSE(*ordinaryEffectPayload(w, 0, 1, 0, false, SpellRule{.ID = 22, .Arm = 25}));
}

TEST(PointEffectTest, KindsMagnitudesAndPetrification) {
  World first = landingWorld(false);
  World second = landingWorld(true);
  // Bless: its own kind, scaled by power.
  EXPECT_EQ(pointEffect(first, 1, 50, SpellRule{.ID = 23, .SpellDuration = 1}),
            (PointEffect{9, 60, lastingTicks(50, 1, 0), 1}));
  // Slow: the arm's magnitude rule.
  EXPECT_EQ(
      pointEffect(
          first, 1, 30,
          SpellRule{
              .ID = 28, .SpellDuration = 1, .EffectKind = 4, .EffectMode = 1, .EffectMagnitude = 9})
          .Magnitude,
      -3);
  // Poison: the game's poison rule.
  const SpellRule poison{.ID = 8, .EffectKind = 6, .EffectMode = 2, .EffectMagnitude = 10};
  EXPECT_EQ(pointEffect(second, 1, 45, poison).Magnitude, 20);
  EXPECT_EQ(pointEffect(first, 1, 15, poison).Magnitude, 15);
  // Petrification against full protection: one tick in the first game, none in the second.
  const SpellRule curse{.ID = 20, .SpellDuration = 10, .EffectKind = 7};
  first.entities[1].Protection[3] = 100;
  second.entities[1].Protection[3] = 100;
  EXPECT_EQ(pointEffect(first, 1, 50, curse).Duration, 1);
  const PointEffect drawn = pointEffect(second, 1, 50, curse);
  EXPECT_EQ(drawn.Duration, 0);
  EXPECT_EQ(drawn.Mode & 1, 1);
  second.entities[1].Protection[3] = 50;
  EXPECT_EQ(pointEffect(second, 1, 50, curse).Duration, 120);  // 50 x (2 x 50 x 240 / 100) / 100
  // A drawn duration of 0 fails the landing before anything is attached.
  second.entities[1].Protection[3] = 100;
  auto landed = ordinaryEffectPayload(second, 0, 1, 50, false, curse);
  ASSERT_TRUE(landed) << landed.error().message();
  EXPECT_FALSE(*landed);
}

TEST(PointEffectTest, RefusalsBeforeACastIsPaid) {
  World w = landingWorld(true);
  Entity corpse = testkit::simUnit(3, 6, 4, 4);
  corpse.HP = -20;
  corpse.Decay = 2;
  World bones = landingWorld(false);
  bones.entities.push_back(corpse);
  struct Case {
    const char* name;
    const World* world;
    std::int64_t caster, target;
    SpellRule rule;
    std::string want;
  };
  const Case cases[] = {
      {"damage never refused", &w, -1, 1, kBolt, ""},
      {"control spirit without caster", &w, -1, 1, {.ID = 25}, "control spirit has no caster"},
      {"control spirit on the living",
       &w,
       0,
       1,
       {.ID = 25},
       "control spirit target is not a bones corpse"},
      {"bones but no template", &bones, 0, 2, {.ID = 25}, "no ghost template loaded"},
      {"teleport without caster", &w, -1, 1, {.ID = 26}, "teleport has no caster"},
      {"teleport", &w, 0, 1, {.ID = 26}, ""},
      {"summon without caster", &w, -1, 1, {.ID = 25, .Arm = 65534}, "summon has no caster"},
      {"summon without creatures", &w, 0, 1, {.ID = 25, .Arm = 65534}, "no summon creature loaded"},
      {"no effect kind", &w, 0, 1, {.ID = 1}, "row carries no effect kind"},
      {"lasting with no duration",
       &w,
       0,
       1,
       {.ID = 1, .EffectKind = 3, .EffectMode = 1},
       "effect duration is zero"},
      {"one-time change", &w, 0, 1, {.ID = 1, .EffectKind = 3}, ""},
      {"blank curse skips the check", &w, 0, 1, {.ID = 20}, ""},
  };
  for (const Case& c : cases) {
    const CastRefusal r = pointEffectRefusal(*c.world, c.caster, c.target, 50, c.rule);
    EXPECT_EQ(r.Text, c.want) << c.name;
    EXPECT_EQ(r.Admits(), c.want.empty()) << c.name;
  }
  EXPECT_EQ(castRefusal("insufficient mana").Kind, CastRefusalKind::InsufficientMana);
  EXPECT_EQ(castRefusal("caster action busy").Kind, CastRefusalKind::CasterBusy);
  EXPECT_EQ(castRefusal("teleport has no caster").Kind, CastRefusalKind::Other);
}

TEST(SummonTest, CapPassFellsOneOfSeveralSummons) {
  // Summoner 1 has three summons (ids 3, 4, 5), summoner 2 a single one (id 6).
  std::vector<Entity> units;
  for (EntityID id = 1; id <= 6; ++id) units.push_back(testkit::simUnit(id, 8 + id, 8));
  for (EntityID id : {3u, 4u, 5u}) units[id - 1].summonKey = 2;
  units[5].summonKey = 3;
  // Seeds where the first key's draw fells and where it does not.
  for (bool fells : {true, false}) {
    std::uint64_t seed = 1;
    for (;; ++seed) {
      Rng probe{.state = seed};
      if ((probe.uniform(99) + 1 < 3) == fells) break;
    }
    World w = testkit::simWorld(units, nullptr, 32, 32, seed);
    Rng want = w.rng;
    want.uniform(99);
    want.uniform(99);  // one draw per summoner, in key order
    ASSERT_TRUE(summonCapPass(w));
    EXPECT_EQ(w.rng, want);
    EXPECT_EQ(w.entities[2].HP, fells ? -10000 : 10);
    EXPECT_EQ(w.entities[2].summonKey, fells ? 0u : 2u);
    EXPECT_EQ(w.entities[3].HP, 10);
    EXPECT_EQ(w.entities[5].HP, 10) << "a single summon is never felled";
  }
}

TEST(SummonTest, IdentitiesAcrossASummonAndPlacement) {
  World w =
      testkit::simWorld({testkit::simUnit(1, 3, 3), testkit::simUnit(5, 4, 4)}, nullptr, 32, 32);
  const SpellRule summon{.ID = 25, .Arm = 65534};
  const auto ids = summonIDs(w, 0, 9, summon);
  ASSERT_TRUE(ids);
  EXPECT_EQ(*ids, (std::array<EntityID, 2>{1, 0xFFFFFFFF}));
  EXPECT_FALSE(summonIDs(w, 0, 1, kBolt));
  EXPECT_EQ(summonIndices(w, std::nullopt, 1, 0), (std::array<std::int64_t, 2>{1, 0}));
  w.entities.insert(w.entities.begin(), testkit::simUnit(0, 9, 9));
  EXPECT_EQ(summonIndices(w, ids, 0, 1), (std::array<std::int64_t, 2>{1, -1}));

  // A caster at the map's edge places its summons inside the margin.
  const auto cell = secondPlacement(3, 3, 6)(w, 0);
  ASSERT_TRUE(cell);
  EXPECT_GE(cell->X, 8);
  EXPECT_GE(cell->Y, 8);
  // On a map narrower than the margin every clamped cell lies off the map.
  World small = testkit::simWorld({testkit::simUnit(1, 3, 3)}, nullptr, 8, 8);
  EXPECT_FALSE(secondPlacement(3, 3, 6)(small, 0));
}

}  // namespace
}  // namespace vellmark::sim
