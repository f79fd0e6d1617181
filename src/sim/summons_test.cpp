#include "sim/summons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/casting.h"
#include "sim/helpers_test.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

TEST(SummonNameTest, KindAndLevelFromTheAstralSkill) {
  struct Case {
    std::int32_t kind, astral;
    const char* name;
  };
  const Case cases[] = {
      {0, 0, "Squirrel"},        {0, 24, "Squirrel"}, {0, 25, "Squirrel.2"},
      {1, 74, "Turtle.3"},       {1, 75, "Turtle.4"}, {2, 500, "Foot_Animated.4"},
      {2, -30, "Foot_Animated"},
  };
  for (const Case& c : cases) EXPECT_EQ(summonName(c.kind, c.astral), c.name) << c.astral;
}

// A creature of each kind at level 1 and 2, each with a health of its own and a potion.
std::vector<SpellCreature> creatures() {
  std::vector<SpellCreature> out;
  std::int32_t hp = 10;
  for (const char* name : {"Squirrel", "Turtle", "Foot_Animated", "Squirrel.2"}) {
    SpellCreature c{.Name = name, .Actor = testkit::simUnit(0, 0, 0, 0)};
    c.Actor.MaxHP = c.Actor.HP = hp++;
    c.Pack = {{ItemInstance{.Code = 9, .Kind = 1, .Price = 1}, 2}};
    out.push_back(std::move(c));
  }
  return out;
}

World summonWorld(std::int32_t x) {
  Entity caster = testkit::simUnit(4, x, 12, 3);
  World w = testkit::simWorld({caster}, testkit::dialectScript(1), 32, 32, 7);
  const auto list = creatures();
  DeclareSpellCreatures(w, list);
  return w;
}

TEST(SummonTest, ACreatureOfADrawnKindJoinsTheCaster) {
  for (std::int32_t astral : {0, 30}) {
    SCOPED_TRACE(astral);
    World w = summonWorld(12);
    w.entities[0].Skill[5] = astral;
    Rng want = w.rng;
    const std::int32_t kind = want.uniform(2);
    const std::string name = summonName(kind, astral);
    CastObservation obs;
    w.castObservation = &obs;
    auto made = castSummon(w, 0);
    ASSERT_TRUE(made.has_value()) << messageOf(made);
    const SpellCreature* creature = spellCreatureNamed(w, name);
    if (creature == nullptr) {
      EXPECT_FALSE(*made) << name << " is not declared";
      EXPECT_EQ(w.entities.size(), 1u);
      EXPECT_TRUE(obs.createdActors.empty());
      continue;
    }
    ASSERT_TRUE(*made) << name;
    ASSERT_EQ(w.entities.size(), 2u);
    const Entity& s = w.entities[1];
    EXPECT_EQ(s.Owner, 3u);
    EXPECT_EQ(s.summonKey, 5u) << "the summoner's identity + 1";
    EXPECT_EQ(s.MaxHP, creature->Actor.MaxHP);
    EXPECT_EQ(w.carried[1], creature->Pack);
    EXPECT_LE(std::abs(s.X - 12), 3);
    EXPECT_LE(std::abs(s.Y - 12), 3);
    ASSERT_EQ(obs.createdActors.size(), 1u);
    EXPECT_EQ(obs.createdActors[0].ID, s.ID);
    EXPECT_EQ(obs.createdActors[0].Name, name);
  }
}

TEST(SummonTest, NothingIsMadeWithoutTheCreatureOrACell) {
  World none = summonWorld(12);
  none.spellCreatures = {creatures()[3]};  // only Squirrel.2
  auto made = castSummon(none, 0);
  ASSERT_TRUE(made.has_value()) << messageOf(made);
  EXPECT_FALSE(*made);
  EXPECT_EQ(none.entities.size(), 1u);

  // On a map narrower than the placement margin no cell is placeable: creation fails quietly.
  World small = testkit::simWorld({testkit::simUnit(1, 3, 3)}, testkit::dialectScript(1), 8, 8);
  DeclareSpellCreatures(small, creatures());
  made = castSummon(small, 0);
  ASSERT_TRUE(made.has_value()) << messageOf(made);
  EXPECT_FALSE(*made);
  EXPECT_EQ(small.entities.size(), 1u);
}

TEST(SummonTest, TheCapFellsTheFirstOfThreeSummonsOfOneCaster) {
  World w = summonWorld(12);
  // Every kind at level 1, so that each summon finds its creature.
  const std::vector<SpellCreature> all = creatures();
  DeclareSpellCreatures(w, std::span(all).first(3));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(*castSummon(w, 0)) << i;
  ASSERT_EQ(w.entities.size(), 4u);
  // A generator whose first draw fells (0 or 1 of 0..99).
  std::uint64_t seed = 1;
  for (;; ++seed) {
    Rng probe{.state = seed};
    if (probe.uniform(99) + 1 < 3) break;
  }
  w.rng = Rng{.state = seed};
  ASSERT_TRUE(summonCapPass(w));
  EXPECT_EQ(w.entities[1].HP, -10000);
  EXPECT_EQ(w.entities[1].summonKey, 0u);
  EXPECT_EQ(w.entities[2].summonKey, 5u);
  EXPECT_EQ(w.entities[3].summonKey, 5u);
}

TEST(SummonTest, TheCreatureListIsCopied) {
  World w = summonWorld(12);
  std::vector<SpellCreature> copies = SpellCreatures(w);
  ASSERT_EQ(copies.size(), 4u);
  copies[0].Pack[0].Item.Effects.push_back({.Kind = 6});
  copies[0].Pack.clear();
  EXPECT_EQ(w.spellCreatures[0].Pack.size(), 1u);
  EXPECT_TRUE(w.spellCreatures[0].Pack[0].Item.Effects.empty());
}

}  // namespace
}  // namespace vellmark::sim
