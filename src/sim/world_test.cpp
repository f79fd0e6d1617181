#include "sim/world.h"

#include <gtest/gtest.h>

namespace vellmark::sim {
namespace {

Entity worldTestUnit(EntityID id, std::int32_t x, std::int32_t y) {
  Entity e;
  e.ID = id;
  e.X = x;
  e.Y = y;
  e.HP = 10;
  e.MaxHP = 10;
  e.Reach = 1;
  e.ActorState = 11;
  return e;
}

World worldTestTwoUnits() {
  World w;
  w.bounds = {4, 3};
  w.grid.assign(12, 0);
  w.cost.assign(12, 8);
  w.height.assign(12, 0);
  w.height[2 * 4 + 3] = 7;
  w.entities = {worldTestUnit(3, 0, 0), worldTestUnit(9, 1, 2)};
  w.routes.resize(2);
  w.routes[1] = {{1, 1}, {2, 1}};
  w.carried.resize(2);
  w.equipment.resize(2);
  return w;
}

TEST(WorldRecord, LooksUpUnitsByIdentity) {
  const World w = worldTestTwoUnits();
  struct Case {
    EntityID id;
    std::int64_t index;
    std::size_t insert;
  };
  for (const Case c : {Case{0, -1, 0}, Case{3, 0, 0}, Case{4, -1, 1}, Case{9, 1, 1},
                       Case{10, -1, 2}, Case{0xFFFFFFFF, -1, 2}}) {
    EXPECT_EQ(indexOfEntity(w.entities, c.id), c.index) << c.id;
    EXPECT_EQ(entityInsertPosition(w.entities, c.id), c.insert) << c.id;
  }
  auto [found, ok] = w.Entity(9);
  EXPECT_TRUE(ok);
  EXPECT_EQ(found.X, 1);
  auto [missing, none] = w.Entity(5);
  EXPECT_FALSE(none);
  EXPECT_EQ(missing, Entity{});
  EXPECT_TRUE(w.EntityAlive(3));
  EXPECT_FALSE(w.EntityAlive(4));
  EXPECT_EQ(w.Route(9), (std::vector<Cell>{{1, 1}, {2, 1}}));
  EXPECT_TRUE(w.Route(3).empty());
  EXPECT_TRUE(w.Route(77).empty());
}

TEST(WorldRecord, ReadsPlanesThroughTheGameFormPlanesFirst) {
  World w = worldTestTwoUnits();
  w.cost[1 * 4 + 2] = 13;
  EXPECT_EQ(w.costAt(2, 1), 13);
  EXPECT_EQ(w.costAt(-1, 0), 0);
  EXPECT_EQ(w.costAt(4, 0), 0);
  EXPECT_EQ(w.heightAt(3, 2), 7);
  EXPECT_EQ(w.heightAt(3, 3), 0);
  w.savedCellPlanes.emplace();
  w.savedCellPlanes->Cost[2 | 1 << 8] = 40;
  w.savedCellPlanes->Height[3 | 2 << 8] = 90;
  // A cost the game's planes do not know falls back to the search cost.
  EXPECT_EQ(w.costAt(2, 1), 13);
  w.savedCellPlanes->CostKnown[2 | 1 << 8] = 1;
  EXPECT_EQ(w.costAt(2, 1), 40);
  EXPECT_EQ(w.heightAt(3, 2), 90);
  // Beyond the game's 256 x 256 planes only the world's own bounds count.
  w.bounds = {400, 6};
  w.cost.assign(2400, 8);
  w.cost[5 * 400 + 300] = 21;
  EXPECT_EQ(w.costAt(300, 5), 21);
  EXPECT_EQ(w.costAt(-1, 0), 0);
}

TEST(WorldRecord, AnswersSpellsAndCasts) {
  World w = worldTestTwoUnits();
  w.spells = {{.ID = 4, .ManaCost = 1}, {.ID = 4, .ManaCost = 2}, {.ID = 6, .ManaCost = 3}};
  EXPECT_EQ(w.Spell(4).first.ManaCost, 1);
  EXPECT_TRUE(w.Spell(4).second);
  EXPECT_FALSE(w.Spell(5).second);
  EXPECT_EQ(w.Spell(5).first, SpellRule{});

  ItemInstance scroll{.Code = 14 << 8 | 3, .Kind = 4, .Effects = {{41, 0, 0x00070116}}};
  w.scrollCasts = {{.Caster = 9, .Started = true, .Remaining = 5, .Item = scroll}};
  w.bookCasts = {{.Caster = 9, .Spell = 12, .Remaining = 2, .Phase = 1},
                 {.Caster = 3, .Spell = 8, .Remaining = 4, .Phase = 1}};
  const World::Casting scroll_cast = w.CastingSpell(9);
  EXPECT_EQ(scroll_cast.spell, 0x16);
  EXPECT_EQ(scroll_cast.remaining, 5);
  EXPECT_TRUE(scroll_cast.ok);
  w.scrollCasts[0].Item.Price = -1;
  EXPECT_EQ(w.CastingSpell(9).spell, 0);
  EXPECT_TRUE(w.CastingSpell(9).ok);
  w.scrollCasts[0].Queued = true;
  EXPECT_EQ(w.CastingSpell(9).spell, 12);
  EXPECT_EQ(w.CastingSpell(9).remaining, 2);
  w.bookCasts[1].Phase = 2;
  EXPECT_FALSE(w.CastingSpell(3).ok);
}

TEST(UnitInvariants, NameTheFirstFault) {
  auto unit = [](auto change) {
    Entity e = worldTestUnit(1, 0, 0);
    change(e);
    return e;
  };
  struct Case {
    Entity e;
    std::optional<Error> (*fault)(const Entity&);
    std::string want;
  };
  const std::vector<Case> cases = {
      {unit([](Entity& e) { e.ActorState = 4; }), patrolFault,
       "actor state is 4, which is not one of guard (11), patrol (10), defend (8), acquire "
       "(12), follow (17), retreat (22), engage (3), pickup completion (2) or support (23)"},
      {unit([](Entity& e) { e.PatrolLeg = 2; }), patrolFault,
       "patrol leg is 2, which is neither head (0) nor tail (1)"},
      {unit([](Entity& e) { e.PatrolTailX = -4; }), patrolFault,
       "a patrol ring ((0,0)-(-4,0), leg 0) on an entity in actor state 11, which is not patrol"},
      {unit([](Entity& e) {
         e.ActorState = 10;
         e.HP = 0;
       }),
       patrolFault, "actor state is patrol on an entity at 0/10, which is not alive"},
      {unit([](Entity& e) { e.EscortRange = 2; }), patrolFault,
       "an escort order (target 0, present false, range 2) on an entity in actor state 11, which "
       "is not defend (8) or follow (17)"},
      {unit([](Entity& e) { e.ActorState = 8; }), patrolFault,
       "actor state is 8, an escort state, with no escort target"},
      {unit([](Entity& e) {
         e.ActorState = 12;
         e.HP = -1;
       }),
       patrolFault, "actor state is 12 on an entity at -1/10, which is not alive"},
      {unit([](Entity& e) {
         e.ActorState = 2;
         e.GroupSpeed = 1;
       }),
       patrolFault, "pickup completion carries movement, attack or group-speed residue"},
      {unit([](Entity& e) { e.Decay = 5; }), decayFault,
       "decay stage is 5, the deepest a body is stored at is 4"},
      {unit([](Entity& e) { e.Transit = 3; }), transitFault,
       "3 transit tick(s) owed with no transit to owe them to"},
      {unit([](Entity& e) {
         e.Transit = 4;
         e.TransitTotal = 4;
       }),
       transitFault, "4 transit tick(s) owed on a transit of 4, which no tick can leave"},
      {unit([](Entity& e) { e.Reach = 0; }), reachFault,
       "reach is 0, which can never strike anything and has no value to fold onto"},
      {unit([](Entity& e) { e.CurrentProfileBasis = 3; }), regenFault,
       "invalid current profile basis 3"},
      {unit([](Entity& e) {
         e.CurrentProfileBasis = 1;
         e.MaxMana = 5;
         e.ManaRegenPeriod = 0x30000;
       }),
       regenFault, "source-current nonzero mana maximum with zero regeneration divisor"},
      {unit([](Entity& e) { e.HealthHundredths = 100; }), regenFault,
       "health remainder is 100, the largest legal value is 99"},
      {unit([](Entity& e) { e.ManaHundredths = 200; }), regenFault,
       "mana remainder is 200, the largest legal value is 99"},
  };
  for (const Case& c : cases) {
    auto err = c.fault(c.e);
    ASSERT_TRUE(err.has_value()) << c.want;
    EXPECT_EQ(err->message(), c.want);
  }
  const std::vector<Case> clean = {
      {unit([](Entity& e) {
         e.ActorState = 10;
         e.PatrolHeadX = 3;
         e.PatrolLeg = 1;
       }),
       patrolFault, ""},
      {unit([](Entity& e) {
         e.ActorState = 17;
         e.HasEscortTarget = true;
         e.EscortRange = 3;
       }),
       patrolFault, ""},
      {unit([](Entity& e) { e.HP = 0; }), patrolFault, ""},
      {unit([](Entity& e) {
         e.Transit = 255;
         e.TransitTotal = 256;
       }),
       transitFault, ""},
      {unit([](Entity& e) { e.Decay = 4; }), decayFault, ""},
      {unit([](Entity& e) {
         e.Reach = 0;
         e.ActorLoad.Source.EquipmentRuntimePresent = true;
       }),
       reachFault, ""},
      {unit([](Entity& e) {
         e.CurrentProfileBasis = 2;
         e.HealthHundredths = 150;
       }),
       regenFault, ""},
  };
  for (const Case& c : clean) EXPECT_FALSE(c.fault(c.e).has_value());
  EXPECT_FALSE(experienceSlotFault(5).has_value());
  EXPECT_EQ(experienceSlotFault(6)->message(),
            "experience slot is 6, the six this package holds are 0..5");
}

TEST(Planes, RefuseWrongLengthsAndReservedBits) {
  EXPECT_EQ(*newGrid(0, 5, {}, std::nullopt), std::vector<std::uint8_t>{});
  EXPECT_EQ(*newGrid(2, 1, {}, std::nullopt), std::vector<std::uint8_t>(2, 0));
  const std::uint8_t bit3[] = {0x07, 0x08};
  EXPECT_EQ(newGrid(2, 1, bit3, std::nullopt).error().message(),
            "sim: grid cell 1 is 0x08: reserved block bits must be zero");
  EXPECT_EQ(newGrid(2, 1, bit3, std::uint8_t{0}).error().message(),
            "sim: grid cell 1 is 0x08: reserved block bits must be zero");
  EXPECT_EQ(*newGrid(2, 1, bit3, std::uint8_t{1}), std::vector<std::uint8_t>(bit3, bit3 + 2));
  const std::uint8_t bit4[] = {0x10, 0x00};
  EXPECT_FALSE(newGrid(2, 1, bit4, std::uint8_t{1}));
  EXPECT_EQ(newGrid(3, 2, bit3, std::nullopt).error().message(),
            "sim: grid carries 2 cell(s), want 6 for bounds 3x2");
  EXPECT_EQ(*newPlane(2, 2, {}, 8, "cost"), std::vector<std::uint8_t>(4, 8));
  EXPECT_EQ(newPlane(2, 2, bit3, 8, "height").error().message(),
            "sim: height plane carries 2 cell(s), want 4 for bounds 2x2");
}

}  // namespace
}  // namespace vellmark::sim
