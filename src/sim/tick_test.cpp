#include "sim/tick.h"

#include <gtest/gtest.h>

#include <functional>

#include "sim/clock.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using testkit::dialectScript;
using testkit::simUnit;
using testkit::simWorld;

World tickTestWorld(int game) {
  std::vector<Entity> units{simUnit(4, 1, 1), simUnit(7, 3, 2), simUnit(9, 5, 5, 2)};
  return simWorld(units, game == 1 ? dialectScript(1) : nullptr);
}

TEST(StepTest, EachGameStepsOnItsOwnClock) {
  World first = tickTestWorld(0);
  ASSERT_TRUE(first.hasSessionClock);
  World second = tickTestWorld(1);
  ASSERT_FALSE(second.hasSessionClock);
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(stepWorld(first, {}, nullptr, nullptr, nullptr).has_value()) << i;
    ASSERT_TRUE(stepWorld(second, {}, nullptr, nullptr, nullptr).has_value()) << i;
  }
  // The first game counts full 16-tick cycles; the second only its tick.
  EXPECT_EQ(first.tick, 40u);
  EXPECT_EQ(first.fullTick, 2u);
  EXPECT_EQ(SessionClock(first).SubTick, 40u);
  EXPECT_TRUE(SessionClock(first).ok);
  EXPECT_EQ(second.tick, 40u);
  EXPECT_EQ(second.fullTick, 0u);
  EXPECT_FALSE(SessionClock(second).ok);
}

TEST(StepTest, StepReportedGivesTheTickAndThisStepsDamage) {
  World w = tickTestWorld(1);
  auto first = StepReported(w, {{.Kind = kCommandDamage, .Entity = 7, .X = 3},
                                {.Kind = kCommandDamage, .Entity = 7, .X = 2}});
  ASSERT_TRUE(first.has_value()) << first.error().message();
  EXPECT_EQ(first->Tick, 1u);
  EXPECT_EQ(first->damages, (std::vector<DamageEvent>{{7, 10, 7}, {7, 7, 5}}));
  auto second = StepReported(w, {});
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->Tick, 2u);
  EXPECT_TRUE(second->damages.empty());
  EXPECT_EQ(w.damageObservation, nullptr);
  EXPECT_EQ(w.castObservation, nullptr);
  EXPECT_FALSE(w.turnStepScope);
}

TEST(StepTest, DamageCommands) {
  struct Case {
    const char* name;
    std::int32_t hp;
    bool undying;
    std::int32_t max_hp;
    std::int32_t x;
    std::int32_t want;
  };
  const Case cases[] = {
      {"ordinary", 10, false, 10, 4, 6},
      {"zero damage", 10, false, 10, 0, 10},
      {"negative damage", 10, false, 10, -5, 10},
      {"no maximum", 10, false, 0, 4, 10},
      {"a corpse", -10, false, 10, 4, -10},
      {"an undying corpse", -10, true, 10, 4, -14},
      {"undying floor", -32760, true, 10, 100, -32768},
  };
  for (const auto& c : cases) {
    Entity u = simUnit(5, 2, 2);
    u.HP = c.hp;
    u.MaxHP = c.max_hp;
    u.Undying = c.undying;
    u.ActorLoad.Source.Class = 1;
    World w = simWorld({u});
    auto st =
        stepWorld(w, {{.Kind = kCommandDamage, .Entity = 5, .X = c.x}}, nullptr, nullptr, nullptr);
    ASSERT_TRUE(st.has_value()) << c.name << ": " << st.error().message();
    EXPECT_EQ(w.entities[0].HP, c.want) << c.name;
    // The game-form record mirrors the health in its ninth stat word.
    if (c.want != c.hp) {
      EXPECT_EQ(w.entities[0].ActorLoad.Source.Stats[8], static_cast<std::uint16_t>(c.want))
          << c.name;
    }
  }
}

TEST(StepTest, UnitCommandsSkipUnknownUnitsAndLateKinds) {
  World w = tickTestWorld(0);
  const World before = w;
  // Unknown units, kinds above 74 and kinds with no effect change nothing.
  auto st = stepWorld(w,
                      {{.Kind = kCommandDamage, .Entity = 99, .X = 3},
                       {.Kind = 75, .Entity = 4, .X = 3},
                       {.Kind = 200, .Entity = 4},
                       {.Kind = 26, .Entity = 4},
                       {.Kind = kCommandPickUp, .Entity = 4, .X = 2, .Y = 2, .Spell = 1},
                       {.Kind = 74, .Entity = 4}},
                      nullptr, nullptr, nullptr);
  ASSERT_TRUE(st.has_value()) << st.error().message();
  EXPECT_EQ(w.entities, before.entities);
  EXPECT_EQ(w.tick, before.tick + 1);
}

TEST(StepTest, AutoSpellCommand) {
  struct Case {
    std::int32_t x;
    std::uint16_t want;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{65535, 65535}, Case{65536, 0}, Case{-1, 0}}) {
    World w = tickTestWorld(0);
    w.entities[0].AutoSpell = 0;
    // The unit has no mana: the automatic casts of the same tick leave its spell as set.
    const std::vector<Command> cmds{{.Kind = 11, .Entity = 4, .X = c.x}};
    auto st = stepWorld(w, cmds, nullptr, nullptr, nullptr);
    ASSERT_TRUE(st) << st.error().message();
    EXPECT_EQ(w.entities[0].AutoSpell, c.want) << c.x;
  }
}

TEST(StepTest, SourceGuardRefusesAndChangesNothing) {
  World w = tickTestWorld(0);
  w.entities[1].ActorLoad.Source.Class = 2;
  w.entities[1].SpellFX = 4;
  const World before = w;
  auto r = StepReported(w, {{.Kind = kCommandDamage, .Entity = 4, .X = 3}});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "sim: unit 7 needs a source derivation the world lacks");
  EXPECT_EQ(w.entities, before.entities);
  EXPECT_EQ(w.tick, before.tick);
  EXPECT_EQ(w.fullTick, before.fullTick);
  EXPECT_EQ(w.rng, before.rng);
  EXPECT_FALSE(w.turnStepScope);
  EXPECT_EQ(w.damageObservation, nullptr);

  // With a derivation the same world steps.
  BindSourceDerive(
      w, [](std::int32_t, const rules::Rules&, const SourceActor& r) -> Result<SourceActor> {
        return r;
      });
  ASSERT_TRUE(StepReported(w, {}).has_value());
  EXPECT_EQ(w.tick, before.tick + 1);
}

TEST(StepTest, SpellEffectCountdown) {
  World w = tickTestWorld(1);
  w.entities[0].SpellFX = 0;
  w.entities[0].SpellFXSpell = 9;
  w.entities[1].SpellFX = 1;
  w.entities[1].SpellFXSpell = 9;
  w.entities[2].SpellFX = 3;
  w.entities[2].SpellFXSpell = 9;
  ASSERT_TRUE(stepWorld(w, {}, nullptr, nullptr, nullptr).has_value());
  EXPECT_EQ(w.entities[0].SpellFXSpell, 0);
  EXPECT_EQ(w.entities[1].SpellFX, 0);
  EXPECT_EQ(w.entities[1].SpellFXSpell, 0);
  EXPECT_EQ(w.entities[2].SpellFX, 2);
  EXPECT_EQ(w.entities[2].SpellFXSpell, 9);
}

TEST(StepTest, StructureRepairSeesTheTickAfterTheBeginPhase) {
  auto structures = [] {
    return std::vector<Structure>{
        {.ID = 1, .Field42 = 5, .MaxHealth = 9, .Kind = 15},
        {.ID = 2, .Field42 = 5, .MaxHealth = 9, .Kind = 16},
        {.ID = 3, .Field42 = 0x8005, .MaxHealth = 0xFFFF, .Kind = 15},  // bit 15: no repair
        {.ID = 4, .Field42 = 9, .MaxHealth = 9, .Kind = 16},            // whole
        {.ID = 5, .Field42 = 5, .MaxHealth = 9, .Kind = 14},            // another kind
    };
  };
  const std::vector<std::uint16_t> repaired{6, 6, 0x8005, 9, 5};
  const std::vector<std::uint16_t> untouched{5, 5, 0x8005, 9, 5};
  // The second game repairs in the step that starts at tick 60; the first in the step that
  // starts at sub-tick 59, its begin phase having advanced the sub-tick already.
  for (int game : {0, 1}) {
    const std::uint64_t repair_start = game == 1 ? 60 : 59;
    for (std::uint64_t start : {repair_start - 1, repair_start, repair_start + 1}) {
      World w = tickTestWorld(game);
      w.tick = start;
      w.structures = structures();
      ASSERT_TRUE(stepWorld(w, {}, nullptr, nullptr, nullptr).has_value());
      std::vector<std::uint16_t> health;
      for (const auto& s : w.structures) health.push_back(s.Field42);
      EXPECT_EQ(health, start == repair_start ? repaired : untouched)
          << "game " << game << " start " << start;
    }
  }
}

TEST(StepTest, GroupOrderFlagsLaterCommandsOfItsKindAndTag) {
  // Kind 7 with stance 2 does nothing beyond flagging its batch; a later kind-7 command of the
  // same tag is flagged with it and skips, one of another tag runs: the guard stance posts the
  // unit on its cell.
  World w = tickTestWorld(0);
  const std::vector<Command> same{{.Kind = 7, .Entity = 4, .X = 2, .Group = 5},
                                  {.Kind = 7, .Entity = 7, .X = 1, .Group = 5}};
  EXPECT_TRUE(stepWorld(w, same, nullptr, nullptr, nullptr).has_value());
  EXPECT_EQ(w.entities[1].PostX, 0);
  World v = tickTestWorld(0);
  const std::vector<Command> other{{.Kind = 7, .Entity = 4, .X = 2, .Group = 5},
                                   {.Kind = 7, .Entity = 7, .X = 1, .Group = 6}};
  EXPECT_TRUE(stepWorld(v, other, nullptr, nullptr, nullptr).has_value());
  EXPECT_EQ(v.entities[1].PostX, 3);
  EXPECT_EQ(v.entities[1].PostY, 2);
  // A group move sends the unit to the cell.
  World m = tickTestWorld(0);
  auto st = stepWorld(m, {{.Kind = 3, .Entity = 4, .X = 6, .Y = 4, .Group = 2}}, nullptr, nullptr,
                      nullptr);
  ASSERT_TRUE(st.has_value()) << st.error().message();
  EXPECT_TRUE(m.entities[0].HasTarget);
  EXPECT_EQ(m.entities[0].TargetX, 6);
  EXPECT_EQ(m.entities[0].TargetY, 4);
  // A group order whose units are all unknown or not alive has nobody to order.
  World u = tickTestWorld(0);
  const std::vector<Command> nobody{{.Kind = 3, .Entity = 99, .X = 1, .Y = 1, .Group = 2}};
  EXPECT_TRUE(stepWorld(u, nobody, nullptr, nullptr, nullptr).has_value());
}

TEST(StepTest, GroupDefendCommand) {
  const Command c = GroupDefend(12, 0xFFFFFFFF, 3);
  EXPECT_EQ(
      c, (Command{.Kind = 18, .Entity = 12, .Player = 0, .X = -1, .Y = 0, .Group = 3, .Spell = 0}));
}

TEST(StepTest, BodyReferencesClearForLivingUnits) {
  World w = tickTestWorld(1);
  for (auto& e : w.entities) e.BodyReferences = {1, 2, 3};
  ASSERT_TRUE(stepWorld(w, {}, nullptr, nullptr, nullptr).has_value());
  for (const auto& e : w.entities) EXPECT_EQ(e.BodyReferences, (std::array<std::uint32_t, 3>{}));
}

TEST(StepTest, CastRecoveryAgesEveryAliveUnit) {
  World w = tickTestWorld(0);
  w.entities[0].CastWait = 3;
  w.entities[1].CastWait = 0;
  ASSERT_TRUE(stepWorld(w, {}, nullptr, nullptr, nullptr).has_value());
  EXPECT_EQ(w.entities[0].CastWait, 2);
  EXPECT_EQ(w.entities[1].CastWait, 0);
}

TEST(StepTest, SameCommandsGiveTheSameWorld) {
  World a = tickTestWorld(1);
  World b = tickTestWorld(1);
  const std::vector<Command> cmds{{.Kind = kCommandDamage, .Entity = 9, .X = 1}};
  for (int i = 0; i < 9; ++i) {
    ASSERT_TRUE(stepWorld(a, cmds, nullptr, nullptr, nullptr).has_value());
    ASSERT_TRUE(stepWorld(b, cmds, nullptr, nullptr, nullptr).has_value());
  }
  EXPECT_EQ(a.entities, b.entities);
  EXPECT_EQ(a.tick, b.tick);
  EXPECT_EQ(a.entities[2].HP, 1);
}

// An attacker of player 2 beside its victim of player 3, at the given phase of its cycle.
World attackPassWorld(std::uint8_t phase) {
  Entity a = simUnit(1, 4, 4, 2);
  a.HasAttackTarget = true;
  a.AttackTarget = 2;
  a.AttackPhase = phase;
  Entity v = simUnit(2, 5, 4, 3);
  v.HP = v.MaxHP = 100;
  return simWorld({a, v});
}

TEST(StepTest, AttackPassSettlesEndedCycles) {
  struct Case {
    const char* name;
    std::function<void(World&)> change;
    bool attack_kept;
    bool goal_kept;
  };
  const Case cases[] = {
      // Phase 5 ends the cycle: with nowhere else to be the unit keeps its attack.
      {"cycle ends", [](World&) {}, true, false},
      // A unit with a move goal lets its attack go when the cycle ends.
      {"cycle ends with a move goal",
       [](World& w) {
         w.entities[0].HasTarget = true;
         w.entities[0].TargetX = 12;
         w.entities[0].TargetY = 12;
       },
       false, true},
      // Mid-charge the attack is kept whatever the goal.
      {"mid-charge with a move goal",
       [](World& w) {
         w.entities[0].AttackPhase = 1;
         w.entities[0].AttackCountdown = 9;
         w.entities[0].HasTarget = true;
         w.entities[0].TargetX = 12;
         w.entities[0].TargetY = 12;
       },
       true, true},
      // A victim gone ends the cycle with no attack left, and a goal the unit stands on is done.
      {"victim gone on the goal",
       [](World& w) {
         w.entities[1].OffMap = true;
         w.entities[0].HasTarget = true;
         w.entities[0].TargetX = 4;
         w.entities[0].TargetY = 4;
       },
       false, false},
  };
  for (const Case& c : cases) {
    World w = attackPassWorld(5);
    c.change(w);
    auto st = stepWorld(w, {}, nullptr, nullptr, nullptr);
    ASSERT_TRUE(st.has_value()) << c.name << ": " << st.error().message();
    EXPECT_EQ(w.entities[0].HasAttackTarget, c.attack_kept) << c.name;
    EXPECT_EQ(w.entities[0].HasTarget, c.goal_kept) << c.name;
  }
}

}  // namespace
}  // namespace vellmark::sim
