#include <gtest/gtest.h>

#include "sim/actors.h"
#include "sim/byteform.h"
#include "sim/lifestate.h"
#include "sim/skills.h"
#include "sim/tick.h"
#include "testkit/simworld.h"

#include "sim/helpers_test.h"

namespace vellmark::sim {
namespace {

using testkit::simUnit;

// A hero of slot 1 that fell at (5, 5) and whose corpse has decayed, beside a living unit at
// (1, 1).
World fallenHero() {
  Entity hero = simUnit(5, 5, 5, 1);
  hero.HP = -20;
  hero.MaxHP = 40;
  hero.MaxMana = 30;
  hero.Decay = 4;
  hero.CorpseDecayed = true;
  hero.Dwell = 7;
  hero.deadRank = 1;
  hero.CommandGroup = 3;
  hero.Defence = 6;
  hero.SkillXP = {100, 19, 5, -7, 0, 10};
  return testkit::simWorld({simUnit(1, 1, 1), hero});
}

const Entity& unitOf(const World& w, EntityID id) {
  const std::int64_t i = indexOfEntity(w.entities, id);
  EXPECT_GE(i, 0) << id;
  return w.entities[static_cast<std::size_t>(i < 0 ? 0 : i)];
}

TEST(ReturnHero, TheHeroStandsAgainNearTheReturnCell) {
  World w = fallenHero();
  ASSERT_TRUE(returnHero(w, 1, 9, 9));
  const Entity& e = unitOf(w, 5);
  EXPECT_TRUE(Alive(e));
  EXPECT_EQ(std::pair(e.X, e.Y), std::pair(9, 9));  // the return cell itself, being open
  EXPECT_EQ(e.HP, 40);
  EXPECT_EQ(e.Mana, 30);
  EXPECT_EQ(e.Decay, 0);
  EXPECT_FALSE(e.CorpseDecayed);
  EXPECT_EQ(e.Dwell, 0);
  EXPECT_EQ(e.deadRank, 0u);
  EXPECT_EQ(e.CommandGroup, 0u);
  EXPECT_EQ(e.Defence, 12);
  // Skill 0 keeps its experience; the others lose a tenth, rounded toward zero.
  EXPECT_EQ(e.SkillXP, (std::array<std::int32_t, 6>{100, 17, 4, -6, 0, 9}));
  for (std::int32_t s = 1; s <= 5; ++s) {
    EXPECT_EQ(e.NativeTraining.Levels[static_cast<std::size_t>(s)],
              heldLevel(w, e.SkillXP[static_cast<std::size_t>(s)]))
        << s;
  }
  EXPECT_EQ(w.entities.size(), 2u);
  auto form = MarshalBinary(w);
  EXPECT_TRUE(form) << form.error().message();
}

TEST(ReturnHero, EquallyNearCellsGoToTheLowerRowThenColumn) {
  // The return cell holds the living unit; of its four neighbours the one above comes first.
  World w = fallenHero();
  ASSERT_TRUE(returnHero(w, 1, 1, 1));
  const Entity& e = unitOf(w, 5);
  EXPECT_EQ(std::pair(e.X, e.Y), std::pair(1, 0));
}

TEST(ReturnHero, OnlyAFallenDecayedHeroWithoutAGameRecordReturns) {
  struct Case {
    const char* name;
    void (*change)(Entity&);
  };
  const Case cases[] = {
      {"alive", [](Entity& e) { e.HP = 3; }},
      {"a corpse not yet decayed", [](Entity& e) { e.CorpseDecayed = false; }},
      {"a game-form record", [](Entity& e) { e.ActorLoad.Source.Class = 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = fallenHero();
    c.change(w.entities[1]);
    const World before = w;
    ASSERT_TRUE(returnHero(w, 1, 9, 9));
    EXPECT_EQ(w.entities, before.entities);
  }
}

TEST(ReturnHero, TheStepCarriesOutCommand73) {
  World w = fallenHero();
  // A command naming a unit the world does not hold is skipped.
  auto step = StepReported(
      w, {{.Kind = 73, .Entity = 44, .X = 2, .Y = 2}, {.Kind = 73, .Entity = 5, .X = 2, .Y = 2}});
  ASSERT_TRUE(step) << step.error().message();
  const Entity& e = unitOf(w, 5);
  EXPECT_TRUE(Alive(e));
  EXPECT_EQ(std::pair(e.X, e.Y), std::pair(2, 2));
}

TEST(FillReturnedPools, FillsALivingUnitAndItsGameRecord) {
  World w = testkit::simWorld({simUnit(1, 1, 1), simUnit(2, 2, 2), simUnit(3, 3, 3)});
  Entity& plain = w.entities[0];
  plain.HP = 3;
  plain.MaxHP = 50;
  plain.Mana = 1;
  plain.MaxMana = 20;
  Entity& recorded = w.entities[1];
  recorded.HP = 4;
  recorded.MaxHP = 70;
  recorded.MaxMana = 9;
  recorded.ActorLoad.Source.Class = 2;
  Entity& undying = w.entities[2];
  undying.Undying = true;
  undying.HP = 1;
  undying.MaxHP = -40000;

  EXPECT_TRUE(FillReturnedPools(w, 1));
  EXPECT_EQ(std::pair(w.entities[0].HP, w.entities[0].Mana), std::pair(50, 20));
  EXPECT_TRUE(FillReturnedPools(w, 2));
  EXPECT_EQ(w.entities[1].ActorLoad.Source.Stats[8], 70);
  EXPECT_EQ(w.entities[1].ActorLoad.Source.Stats[11], 9);
  EXPECT_TRUE(FillReturnedPools(w, 3));
  EXPECT_EQ(w.entities[2].HP, -32768);

  EXPECT_FALSE(FillReturnedPools(w, 44));
  World dead = fallenHero();
  const World before = dead;
  EXPECT_FALSE(FillReturnedPools(dead, 5));
  EXPECT_EQ(dead.entities, before.entities);
}

}  // namespace
}  // namespace vellmark::sim
