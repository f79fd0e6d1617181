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

namespace vellmark::sim {
namespace {

Entity human(EntityID id, std::int32_t x, std::uint32_t owner, std::int32_t type, std::int32_t hp) {
  Entity e = testkit::simUnit(id, x, 1, owner);
  e.TypeID = type;
  e.HP = hp;
  e.MaxHP = 50;
  e.MaxMana = 20;
  return e;
}

TEST(MissionSurvivors, TheBoundaryIsThePlayersLivingHumans) {
  Entity undying = human(7, 7, 1, 40, -200);
  undying.Undying = true;
  const World w = testkit::simWorld({
      human(1, 1, 1, 33, 10),  // the first human kind
      human(2, 2, 1, 63, 1),   // the last
      human(3, 3, 1, 32, 10),  // not a human kind
      human(4, 4, 1, 64, 10),  // nor this
      human(5, 5, 2, 40, 10),  // another player's
      human(6, 6, 1, 40, -5),  // knocked down: not yet a survivor
      undying,
  });
  EXPECT_EQ(BoundarySurvivors(w, 1), (std::vector<EntityID>{1, 2, 7}));
  EXPECT_EQ(BoundarySurvivors(w, 2), (std::vector<EntityID>{5}));
  EXPECT_TRUE(BoundarySurvivors(w, 3).empty());
  EXPECT_TRUE(BoundarySurvivors(World{}, 1).empty());
}

// Player 1's humans: a busy one, one knocked down at -5, one dead at -10, and a non-human.
World leavingMission() {
  Entity busy = human(1, 1, 1, 40, 10);
  busy.Mana = 2;
  busy.ActorState = 3;
  busy.GroupSpeed = 3;
  busy.PatrolHeadX = 4;
  busy.PatrolLeg = 2;
  busy.CommandGroup = 4;
  busy.HasTarget = true;
  busy.TargetX = 5;
  busy.Stall = 2;
  busy.EscortTarget = 9;
  busy.HasEscortTarget = true;
  busy.EscortRange = 3;
  busy.SpellFX = 4;
  busy.SpellFXSpell = 7;
  busy.MapUnitID = 9;
  busy.CastWait = 5;
  busy.ActionClock = {true, 100};
  busy.PendingAttackTarget = 9;
  busy.HasPendingAttackTarget = true;
  Entity down = human(2, 2, 1, 40, -5);
  down.Decay = 1;
  down.Dwell = 5;
  down.Defence = 4;
  Entity dead = human(3, 3, 1, 40, -10);
  dead.Decay = 1;
  World w = testkit::simWorld({busy, down, dead, human(4, 4, 1, 20, 10), human(9, 9, 2, 40, 10)});
  w.routes[0] = {{2, 1}, {3, 1}};
  w.bookCasts = {{.Caster = 1, .Target = 9}, {.Caster = 9, .Target = 1}};
  w.structureUses = {{1, 6}, {9, 6}};
  return w;
}

TEST(MissionSurvivors, NormalizingHealsRevivesAndStopsEverything) {
  for (bool culls : {false, true}) {
    SCOPED_TRACE(culls ? "the second game's rule" : "the first game's rule");
    World w = leavingMission();
    w.game.cullClearsActionClock = culls;
    ASSERT_TRUE(NormalizeMissionSurvivors(w, 1));
    EXPECT_EQ(BoundarySurvivors(w, 1), (std::vector<EntityID>{1, 2}));
    const Entity& busy = w.entities[0];
    EXPECT_EQ(std::pair(busy.HP, busy.Mana), std::pair(50, 20));
    EXPECT_EQ(busy.ActorState, 11);
    EXPECT_EQ(busy.GroupSpeed, 0);
    EXPECT_EQ(std::pair(busy.PatrolHeadX, int{busy.PatrolLeg}), std::pair(0, 0));
    EXPECT_EQ(busy.CommandGroup, 0u);
    EXPECT_FALSE(busy.HasTarget);
    EXPECT_EQ(std::pair(busy.TargetX, int{busy.Stall}), std::pair(0, 0));
    EXPECT_FALSE(busy.HasEscortTarget);
    EXPECT_EQ(busy.EscortTarget, 0u);
    EXPECT_EQ(busy.SpellFX, 0);
    EXPECT_EQ(busy.MapUnitID, 0);
    EXPECT_EQ(busy.CastWait, 0);
    EXPECT_FALSE(busy.HasPendingAttackTarget);
    EXPECT_EQ(busy.ActionClock, culls ? ActionClock{} : (ActionClock{true, 100}));
    EXPECT_TRUE(w.routes[0].empty());
    // Only the survivor's cast and structure use go.
    EXPECT_EQ(w.bookCasts, (std::vector<BookCast>{{.Caster = 9, .Target = 1}}));
    EXPECT_EQ(w.structureUses, (std::vector<StructureUse>{{9, 6}}));

    const Entity& down = w.entities[1];
    EXPECT_TRUE(Alive(down));
    EXPECT_EQ(down.HP, 50);
    EXPECT_EQ(down.Decay, 0);
    EXPECT_EQ(down.Dwell, 0);
    EXPECT_EQ(down.Defence, 8);  // halved when it fell
    EXPECT_EQ(w.entities[2].HP, -10);
    EXPECT_EQ(w.entities[4].HP, 10);  // another player's unit is left alone
  }
}

TEST(MissionSurvivors, NothingToCarryOrARefusalLeavesTheWorld) {
  World gone = testkit::simWorld({human(1, 1, 1, 40, -10), human(2, 2, 1, 40, -30)});
  const World gone_before = gone;
  ASSERT_TRUE(NormalizeMissionSurvivors(gone, 1));
  EXPECT_EQ(gone.entities, gone_before.entities);

  World w = leavingMission();
  w.attached = {{.Target = 2, .Spell = 3}};
  const World before = w;
  EXPECT_EQ(simtest::messageOf(NormalizeMissionSurvivors(w, 1)),
            "sim: removing an attached effect is not available yet");
  EXPECT_EQ(w.entities, before.entities);
  EXPECT_EQ(w.bookCasts, before.bookCasts);
}

}  // namespace
}  // namespace vellmark::sim
