#include "sim/playercommands.h"

#include <gtest/gtest.h>

#include "sim/movement_services.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/simworld.h"

#include "sim/helpers_test.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;
using testkit::dialectScript;
using testkit::simUnit;
using testkit::simWorld;

Command parameter(std::uint32_t slot, std::int32_t kind, std::int32_t value) {
  return Command{.Kind = 70, .Player = slot, .X = kind, .Y = value};
}

Command stance(EntityID unit, std::int32_t s, std::uint32_t group = 1) {
  return Command{.Kind = 7, .Entity = unit, .X = s, .Group = group};
}

Status step(World& w, std::vector<Command> commands) {
  return stepWorld(w, commands, nullptr, nullptr, nullptr);
}

TEST(PlayerParameters, FormationAndAutoCast) {
  struct Case {
    const char* name;
    std::int32_t kind, value;
    std::uint32_t slot;
    std::uint8_t want_formation, want_cast;
  };
  // Slot 3 starts with formation 9 and auto-cast setting 0x18.
  const Case cases[] = {
      {"formation 0", 2, 0, 3, 0, 0x18},
      {"formation 1 is mode 2", 2, 1, 3, 2, 0x18},
      {"formation 2 is mode 1", 2, 2, 3, 1, 0x18},
      {"any other formation is mode 2", 2, 7, 3, 2, 0x18},
      {"auto-cast at level 8", 5, 0x09, 3, 9, 0x09},
      {"auto-cast at level 56", 5, 0x3A, 3, 9, 0x3A},
      {"auto-cast level 16 changes nothing", 5, 0x10, 3, 9, 0x18},
      {"auto-cast level 0 clears", 5, 0x07, 3, 9, 0},
      {"auto-cast with bit 6 is refused", 5, 0x4F, 3, 9, 0x18},
      {"auto-cast above a byte is refused", 5, 0x108, 3, 9, 0x18},
      {"an unknown parameter", 9, 1, 3, 9, 0x18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = simWorld({simUnit(1, 2, 2, 3)});
    w.formations[3] = 9;
    w.autoCastSetting[3] = 0x18;
    ASSERT_TRUE(applyPlayerParameter(w, c.slot, c.kind, c.value));
    EXPECT_EQ(w.formations[3], c.want_formation);
    EXPECT_EQ(w.autoCastSetting[3], c.want_cast);
  }
  World w = simWorld({simUnit(1, 2, 2, 3)});
  ASSERT_TRUE(applyPlayerParameter(w, 50, 5, 0x08));  // no such slot
  EXPECT_EQ(w.autoCastSetting, decltype(w.autoCastSetting){});
}

TEST(PlayerParameters, TheTickAppliesThem) {
  World w = simWorld({simUnit(1, 2, 2, 1)});
  w.entities[0].MaxHP = 50;
  ASSERT_TRUE(step(w, {parameter(1, 2, 2), parameter(1, 3, 1)}));
  EXPECT_EQ(w.formations[1], 1);
  EXPECT_EQ(w.entities[0].Withdraw, 5);
}

// Units of player 1: 1 a plain fighter, 2 a humanoid caster, 3 a humanoid archer, 4 a humanoid
// swordsman, 5 a humanoid flyer with reach 3; unit 6 belongs to player 2.
World squad(bool second_game) {
  std::vector<Entity> units;
  for (EntityID id = 1; id <= 6; ++id) {
    Entity e = simUnit(id, static_cast<std::int32_t>(id), 2, id == 6 ? 2 : 1);
    e.MaxHP = 90;
    e.Humanoid = id >= 2;
    units.push_back(e);
  }
  units[1].KnownSpells = 1;
  units[2].Reach = 4;
  units[4].Reach = 3;
  units[4].Domain = 2;
  for (Entity& e : units) {
    e.Withdraw = 7;
    e.Wimpy = 7;
  }
  return simWorld(units, second_game ? dialectScript(1) : nullptr);
}

TEST(RetreatModes, SetThresholdsByGame) {
  struct Case {
    const char* name;
    bool second;
    std::int32_t mode;
    std::vector<std::int32_t> withdraw, wimpy;  // units 1 to 6
  };
  const Case cases[] = {
      {"first game, cautious", false, 2, {27, 27, 27, 27, 27, 7}, {0, 0, 0, 0, 0, 7}},
      {"first game, brave", false, 1, {9, 9, 9, 9, 9, 7}, {0, 0, 0, 0, 0, 7}},
      {"first game, none", false, 0, {0, 0, 0, 0, 0, 7}, {0, 0, 0, 0, 0, 7}},
      {"first game, unknown mode changes nothing",
       false,
       3,
       {7, 7, 7, 7, 7, 7},
       {7, 7, 7, 7, 7, 7}},
      // Classes: 0 plain, 2 caster, 1 archer, 0 swordsman, 0 flyer.
      {"second game, cautious", true, 2, {0, 81, 54, 0, 0, 7}, {27, 27, 27, 27, 27, 7}},
      {"second game, brave", true, 1, {0, 27, 18, 0, 0, 7}, {9, 9, 9, 9, 9, 7}},
      {"second game, unknown mode clears", true, 3, {0, 0, 0, 0, 0, 7}, {0, 0, 0, 0, 0, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = squad(c.second);
    ASSERT_TRUE(setRetreatMode(w, 1, c.mode));
    std::vector<std::int32_t> withdraw, wimpy;
    for (const Entity& e : w.entities) {
      withdraw.push_back(e.Withdraw);
      wimpy.push_back(e.Wimpy);
    }
    EXPECT_EQ(withdraw, c.withdraw);
    EXPECT_EQ(wimpy, c.wimpy);
  }
  World w = squad(true);
  const World before = w;
  ASSERT_TRUE(setRetreatMode(w, 50, 2));
  EXPECT_EQ(w.entities, before.entities);
}

TEST(RetreatModes, WithdrawalClass) {
  World w = squad(true);
  std::vector<int> classes;
  for (std::size_t i = 0; i < w.entities.size(); ++i)
    classes.push_back(withdrawalClass(w, i).value());
  EXPECT_EQ(classes, (std::vector<int>{0, 2, 1, 0, 0, 0}));
  for (std::uint8_t state : {2, 3}) {
    w.entities[3].Book.State = state;
    EXPECT_EQ(withdrawalClass(w, 3).value(), 2);
  }
  w.entities[1].Book.State = 1;  // knows spells, book shut: a plain humanoid
  EXPECT_EQ(withdrawalClass(w, 1).value(), 0);
}

// Unit 1 of player 1 fights unit 3 of player 2; unit 2 of player 1 walks; all in group 1.
World skirmish(bool second_game = false) {
  World w = simWorld({simUnit(1, 4, 4, 1), simUnit(2, 6, 6, 1), simUnit(3, 5, 4, 2)},
                     second_game ? dialectScript(1) : nullptr);
  w.relations.Set(1, 2, kRelationHostile);
  w.relations.Set(2, 1, kRelationHostile);
  Entity& a = w.entities[0];
  a.AttackTarget = 3;
  a.HasAttackTarget = true;
  a.ActorState = 3;
  Entity& b = w.entities[1];
  b.TargetX = 12;
  b.TargetY = 12;
  b.HasTarget = true;
  return w;
}

TEST(Stances, StandGroundHoldsEveryUnitWhereItIs) {
  for (AttackPhase phase : {0, 2}) {
    SCOPED_TRACE(int(phase));
    World w = skirmish();
    w.entities[0].AttackPhase = phase;
    w.entities[0].PendingOrder = {.Kind = 2};
    std::vector<std::size_t> rows{0, 1};
    ASSERT_TRUE(commandStance(w, rows, 3));
    const Entity& a = w.entities[0];
    // In mid-blow the unit keeps its victim and finishes the blow on its cell.
    EXPECT_EQ(a.HasAttackTarget, phase != 0);
    EXPECT_EQ(a.HasTarget, phase != 0);
    if (phase != 0) {
      EXPECT_EQ(a.TargetX, 4);
      EXPECT_EQ(a.TargetY, 4);
    }
    EXPECT_EQ(a.PendingOrder.Kind, 0);
    EXPECT_EQ(a.ActorState, 11);
    EXPECT_EQ(a.PostX, 4);
    const Entity& b = w.entities[1];
    EXPECT_FALSE(b.HasTarget);
    EXPECT_EQ(b.PostX, 6);
    EXPECT_EQ(b.PostY, 6);
  }
}

TEST(Stances, ThroughTheTick) {
  struct Case {
    const char* name;
    bool second;
    std::int32_t stance;
    std::uint8_t want_state;
    bool walks_on;
  };
  const Case cases[] = {
      {"stand ground", false, 3, 11, false},
      {"guard only posts", false, 1, 3, true},
      {"support in the second game", true, 19, 23, false},
      {"no support in the first game", false, 19, 3, true},
      {"stance 2 is nothing", false, 2, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = skirmish(c.second);
    ASSERT_TRUE(step(w, {stance(1, c.stance), stance(2, c.stance)}));
    EXPECT_EQ(w.entities[0].ActorState, c.want_state);
    EXPECT_EQ(w.entities[1].HasTarget, c.walks_on);
  }
}

TEST(Defend, EscortsGatherAroundTheDefendedUnit) {
  World w = skirmish();
  w.entities[0].GroupSpeed = 3;
  std::vector<Command> commands{GroupDefend(1, 2, 1), GroupDefend(2, 2, 1)};
  ASSERT_TRUE(step(w, commands));
  const Entity& a = w.entities[0];
  EXPECT_EQ(a.ActorState, 8);
  EXPECT_EQ(a.EscortTarget, 2u);
  EXPECT_TRUE(a.HasEscortTarget);
  EXPECT_EQ(a.EscortRange, 3);
  EXPECT_EQ(a.GroupSpeed, 0);
  EXPECT_FALSE(a.HasAttackTarget);  // between blows the attack ends
  const Entity& b = w.entities[1];
  EXPECT_EQ(b.ActorState, 12);  // the defended unit acquires in place
  EXPECT_FALSE(b.HasEscortTarget);
  EXPECT_FALSE(b.HasTarget);
  EXPECT_EQ(b.PostX, 6);
  EXPECT_EQ(b.PostY, 6);
}

TEST(Defend, NothingForAMissingOrOffMapUnit) {
  for (EntityID defended : {2u, 9u}) {
    World w = skirmish();
    w.entities[1].OffMap = true;
    const World before = w;
    std::vector<std::size_t> rows{0};
    ASSERT_TRUE(commandDefend(w, rows, defended));
    EXPECT_EQ(w.entities, before.entities);
  }
}

TEST(StandScripted, MembersStandAndAcquire) {
  World w = skirmish();
  Entity& b = w.entities[1];
  b.PatrolHeadX = 3;
  b.PatrolTailY = 4;
  b.PatrolLeg = 1;
  b.GroupSpeed = 2;
  std::vector<std::size_t> rows{1};
  ASSERT_TRUE(standScriptedMembers(w, rows));
  EXPECT_EQ(w.entities[1].ActorState, 12);
  EXPECT_EQ(w.entities[1].PatrolHeadX, 0);
  EXPECT_EQ(w.entities[1].PatrolTailY, 0);
  EXPECT_EQ(w.entities[1].PatrolLeg, 0);
  EXPECT_EQ(w.entities[1].GroupSpeed, 0);
  EXPECT_FALSE(w.entities[1].HasTarget);
}

TEST(SupportPass, ResetsTheOrderCodeOfLivingUnitsOnTheMap) {
  struct Case {
    const char* name;
    std::function<void(Entity&)> tweak;
    std::uint8_t want;
  };
  const Case cases[] = {
      {"the player's unit", [](Entity&) {}, 0},
      {"a computer's unit", [](Entity& e) { e.Owner = 2; }, 11},
      {"a dead unit keeps its code", [](Entity& e) { e.HP = 0; }, 0xAA},
      {"an unit off the map keeps its code", [](Entity& e) { e.OffMap = true; }, 0xAA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = skirmish();
    SavedGroupState table;
    SavedActorOrder o;
    o.Entity = 1;
    o.Raw.fill(0xAA);
    table.Orders.push_back(o);
    w.savedGroups = table;
    c.tweak(w.entities[0]);
    supportPass(w, 0);
    EXPECT_EQ(w.savedGroups->Orders[0].Raw[8], c.want);
  }
}

TEST(WalkGoal, HeldByAnEnemyOnlyNextToAPlayerUnit) {
  struct Case {
    const char* name;
    std::function<void(World&)> tweak;
    bool want;
  };
  auto none = [](World&) {};
  const Case cases[] = {
      {"enemy on the adjacent goal", none, true},
      {"goal two cells away", [](World& w) { w.entities[0].TargetX = 6; }, false},
      {"player 2's unit",
       [](World& w) {
         w.entities[0].Owner = 2;
         w.entities[1].Owner = 1;
       },
       false},
      {"friend on the goal", [](World& w) { w.entities[1].Owner = 1; }, false},
      {"dead enemy", [](World& w) { w.entities[1].HP = 0; }, false},
      {"no walk goal", [](World& w) { w.entities[0].HasTarget = false; }, false},
      {"attacking", [](World& w) { w.entities[0].HasAttackTarget = true; }, false},
      {"pending order", [](World& w) { w.entities[0].PendingOrder.Kind = 2; }, false},
      {"large enemy covering the goal",
       [](World& w) {
         w.entities[1].X = 4;
         w.entities[1].Y = 3;
         w.entities[1].TokenSize = 2;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = simWorld({simUnit(1, 4, 4, 1), simUnit(2, 5, 4, 2)});
    w.relations.Set(1, 2, kRelationHostile);
    w.relations.Set(2, 1, kRelationHostile);
    w.entities[0].TargetX = 5;
    w.entities[0].TargetY = 4;
    w.entities[0].HasTarget = true;
    c.tweak(w);
    EXPECT_EQ(walkGoalHeldByEnemy(w, 0), c.want);
  }
}

}  // namespace
}  // namespace vellmark::sim
