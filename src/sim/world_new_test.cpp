#include <gtest/gtest.h>

#include "sim/world.h"

namespace vellmark::sim {
namespace {

Entity newWorldUnit(EntityID id) {
  Entity e;
  e.ID = id;
  e.X = static_cast<std::int32_t>(id % 4);
  e.Y = 1;
  e.HP = 20;
  e.MaxHP = 20;
  e.Reach = 1;
  return e;
}

Result<World> newWorldOf(std::vector<Entity> units, WorldSetup setup = {}) {
  return NewStructuredWorld(7, 4, 3, 0, units, nullptr, std::move(setup));
}

std::string newWorldError(std::vector<Entity> units, WorldSetup setup = {}) {
  auto w = newWorldOf(std::move(units), std::move(setup));
  return w ? std::string("no error") : w.error().message();
}

TEST(NewWorld, SortsUnitsAndLeavesTheCallersListAlone) {
  const std::vector<Entity> given = {newWorldUnit(9), newWorldUnit(2), newWorldUnit(5)};
  auto w = newWorldOf(given);
  ASSERT_TRUE(w) << w.error().message();
  ASSERT_EQ(w->entities.size(), 3u);
  EXPECT_EQ(w->entities[0].ID, 2u);
  EXPECT_EQ(w->entities[1].ID, 5u);
  EXPECT_EQ(w->entities[2].ID, 9u);
  EXPECT_EQ(given[0].ID, 9u);
  EXPECT_EQ(given[0].ActorState, 0);
  EXPECT_EQ(w->routes.size(), 3u);
  EXPECT_EQ(w->carried.size(), 3u);
  EXPECT_EQ(w->equipment.size(), 3u);
  EXPECT_EQ(w->rng.state, 7u);
  EXPECT_EQ(w->entityIDFloor, 10u);
  for (std::uint8_t f : w->formations) EXPECT_EQ(f, 2);
  EXPECT_EQ(w->Bounds(), (Bounds{4, 3}));
}

TEST(NewWorld, RefusesUnitsOutsideTheirBounds) {
  auto with = [](auto change) {
    Entity e = newWorldUnit(4);
    change(e);
    return e;
  };
  struct Case {
    std::vector<Entity> units;
    std::string want;
  };
  const std::vector<Case> cases = {
      {{newWorldUnit(4), newWorldUnit(4)}, "sim: duplicate entity id 4"},
      {{with([](Entity& e) { e.Stall = 16; })},
       "sim: entity 4 has stall count 16, the limit is 16"},
      {{with([](Entity& e) { e.Domain = 3; })},
       "sim: entity 4 is in movement domain 3, which is not defined"},
      {{with([](Entity& e) { e.PotionStats[2] = 101; })}, "sim: invalid potion state for entity 4"},
      {{with([](Entity& e) { e.PotionHeadroom[0] = -1; })},
       "sim: invalid potion state for entity 4"},
      {{with([](Entity& e) { e.XPSlot = 6; })},
       "sim: entity 4: experience slot is 6, the six this package holds are 0..5"},
      {{with([](Entity& e) { e.TransitTotal = 257; })},
       "sim: entity 4: transit length is 257, the longest the law can produce is 256"},
      {{with([](Entity& e) { e.SecondaryDamage.Selector = 5; })},
       "sim: entity 4: secondary-damage selector 5 is not defined"},
      {{with([](Entity& e) {
         e.HP = -20;
         e.Decay = 5;
       })},
       "sim: entity 4: decay stage is 5, the deepest a body is stored at is 4"},
      {{with([](Entity& e) { e.WeaponSpellSource = 2; })},
       "sim: entity 4: weapon-spell source 2 has a zero pair"},
  };
  for (const Case& c : cases) EXPECT_EQ(newWorldError(c.units), c.want);
  EXPECT_TRUE(newWorldOf({with([](Entity& e) {
    e.Stall = 15;
    e.HasTarget = true;
  })}));
}

TEST(NewWorld, RefusesSetupsItCannotBuild) {
  WorldSetup bad_grid;
  bad_grid.Terrain.Block.assign(12, 0);
  bad_grid.Terrain.Block[5] = 0x08;
  WorldSetup short_cost;
  short_cost.Terrain.Cost.assign(11, 1);
  WorldSetup fault;
  fault.Terrain.BaseFault = Error("no planes");
  WorldSetup relations;
  relations.Relations.assign(10, 1);
  WorldSetup twin;
  twin.Structures = {{.ID = 3}, {.ID = 3}};
  WorldSetup half;
  half.Structures = {{.ID = 4, .Width = 2}};
  struct Case {
    WorldSetup setup;
    std::string want;
  };
  std::vector<Case> cases;
  cases.push_back({bad_grid, "sim: grid cell 5 is 0x08: reserved block bits must be zero"});
  cases.push_back({short_cost, "sim: cost plane carries 11 cell(s), want 12 for bounds 4x3"});
  cases.push_back({fault, "sim: installed terrain planes: no planes"});
  cases.push_back({relations, "sim: relation carries 10 byte(s), want 2500 for 50 slots"});
  cases.push_back({twin, "sim: duplicate structure id 3"});
  cases.push_back({half, "sim: structure 4 has incomplete footprint 2x0"});
  for (Case& c : cases) EXPECT_EQ(newWorldError({newWorldUnit(1)}, std::move(c.setup)), c.want);
  auto w = NewStructuredWorld(1, 4, 3, 2, {}, nullptr, {});
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().message(), "sim: routing mode 2 is not defined");
}

TEST(NewWorld, FillsAbsentPlanesAndRelations) {
  auto w = newWorldOf({});
  ASSERT_TRUE(w);
  EXPECT_EQ(w->grid, std::vector<std::uint8_t>(12, 0));
  EXPECT_EQ(w->cost, std::vector<std::uint8_t>(12, 8));
  EXPECT_EQ(w->height, std::vector<std::uint8_t>(12, 0));
  EXPECT_TRUE(w->relations.cells.empty());
  EXPECT_EQ(w->Relations(), std::vector<std::uint8_t>(2500, 0));
  WorldSetup given;
  given.Relations.assign(2500, 0);
  given.Relations[51] = 3;
  auto r = newWorldOf({}, given);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Relations(), given.Relations);
}

TEST(NewWorld, PutsUnitsOnGuardAtTheirCell) {
  Entity patrol = newWorldUnit(6);
  patrol.X = 3;
  patrol.Y = 2;
  patrol.ActorState = 10;
  patrol.PatrolHeadX = 1;
  patrol.PatrolTailY = 2;
  patrol.PatrolLeg = 1;
  Entity escort = newWorldUnit(7);
  escort.ActorState = 17;
  escort.HasEscortTarget = true;
  escort.EscortTarget = 6;
  escort.EscortRange = 3;
  auto w = newWorldOf({patrol, escort});
  ASSERT_TRUE(w) << w.error().message();
  for (const Entity& e : w->entities) {
    EXPECT_EQ(e.ActorState, 11);
    EXPECT_EQ(e.PostX, e.X);
    EXPECT_EQ(e.PostY, e.Y);
    EXPECT_EQ(e.PatrolHeadX, 0);
    EXPECT_EQ(e.PatrolTailY, 0);
    EXPECT_EQ(e.PatrolLeg, 0);
    EXPECT_FALSE(e.HasEscortTarget);
    EXPECT_EQ(e.EscortTarget, 0u);
    EXPECT_EQ(e.EscortRange, 0);
  }
  EXPECT_EQ(w->entities[0].PostX, 3);
  EXPECT_EQ(w->entities[0].PostY, 2);
}

TEST(NewWorld, SettlesBodies) {
  struct Case {
    std::int32_t hp;
    std::uint8_t decay;
    std::int32_t dying_time;
    std::uint8_t want_decay;
    std::uint16_t want_dwell;
    bool want_decayed;
  };
  const Case cases[] = {
      {0, 0, 70000, 1, 65535, false}, {-3, 0, -5, 1, 0, false}, {-3, 0, 40, 1, 40, false},
      {-12, 3, 40, 3, 0, true},       {-12, 2, 0, 2, 0, true},  {5, 3, 40, 0, 0, false},
  };
  for (const Case& c : cases) {
    Entity e = newWorldUnit(2);
    e.HP = c.hp;
    e.Decay = c.decay;
    e.DyingTime = c.dying_time;
    e.Dwell = 9;
    e.HasTarget = true;
    e.TargetX = 3;
    e.GroupSpeed = 4;
    e.CastWait = 2;
    e.Transit = 1;
    e.TransitTotal = 4;
    auto w = newWorldOf({e});
    ASSERT_TRUE(w) << w.error().message();
    const Entity& got = w->entities[0];
    EXPECT_EQ(got.Decay, c.want_decay) << c.hp << "/" << int(c.decay);
    EXPECT_EQ(got.Dwell, c.want_dwell) << c.hp << "/" << int(c.decay);
    EXPECT_EQ(got.CorpseDecayed, c.want_decayed) << c.hp << "/" << int(c.decay);
    const bool dead = c.hp <= 0;
    EXPECT_EQ(got.HasTarget, !dead);
    EXPECT_EQ(got.GroupSpeed, dead ? 0 : 4);
    EXPECT_EQ(got.CastWait, dead ? 0 : 2);
    EXPECT_EQ(got.TransitTotal, dead ? 0 : 4);
  }
}

TEST(NewWorld, NormalisesRemaindersAndMoveGoals) {
  Entity e = newWorldUnit(3);
  e.Reach = 0;
  e.HealthHundredths = 100;
  e.ManaHundredths = 99;
  e.Facing = 5;
  e.DesiredFacing = 9;
  e.TurnTotal = 0;
  e.TargetX = 2;
  e.TargetY = 1;
  Entity credited = newWorldUnit(4);
  credited.HasKillCredit = true;
  credited.KillCreditSource = 99;
  Entity kept = newWorldUnit(5);
  kept.HasKillCredit = true;
  kept.KillCreditSource = 3;
  auto w = newWorldOf({e, credited, kept});
  ASSERT_TRUE(w) << w.error().message();
  const Entity& got = w->entities[0];
  EXPECT_EQ(got.Reach, 1);
  EXPECT_EQ(got.HealthHundredths, 0);
  EXPECT_EQ(got.ManaHundredths, 99);
  EXPECT_EQ(got.DesiredFacing, 5);
  EXPECT_EQ(got.TargetX, 0);
  EXPECT_EQ(got.TargetY, 0);
  EXPECT_FALSE(w->entities[1].HasKillCredit);
  EXPECT_EQ(w->entities[1].KillCreditSource, 0u);
  EXPECT_TRUE(w->entities[2].HasKillCredit);
  EXPECT_EQ(w->entities[2].KillCreditSource, 3u);
}

TEST(NewWorld, ChoosesTheProfileFromTheScript) {
  auto first = newWorldOf({});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->game.dialect, 0);
  EXPECT_FALSE(first->kes2.has_value());

  const ScriptRef empty_first = *NewScript({}, {}, {});
  auto dropped = NewStructuredWorld(1, 4, 3, 0, {}, empty_first, {});
  ASSERT_TRUE(dropped);
  EXPECT_EQ(dropped->script, nullptr);

  const ScriptRef second = *NewKES2Script({}, {}, {});
  auto kept = NewStructuredWorld(1, 4, 3, 0, {}, second, {});
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->script, second);
  EXPECT_EQ(kept->game.dialect, 1);
  EXPECT_TRUE(kept->kes2.has_value());
}

}  // namespace
}  // namespace vellmark::sim
