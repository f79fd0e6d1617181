#include <gtest/gtest.h>

#include "sim/attack.h"
#include "sim/combat.h"
#include "sim/occupancy.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

constexpr std::uint32_t kTower = 50;

// A soldier at (3, 3) striking a 2x2 tower whose reference cell is (4, 3).
Entity soldier(EntityID id, std::int32_t x, std::int32_t y, std::uint8_t base,
               std::uint8_t spread) {
  Entity e = testkit::simUnit(id, x, y);
  e.SecondaryDamage = {.Base = base, .Spread = spread};
  e.AttackTarget = kTower;
  e.AttackTargetKind = 1;
  e.HasAttackTarget = true;
  return e;
}

Structure tower(std::uint16_t health) {
  return {.ID = kTower,
          .Field42 = health,
          .MaxHealth = 40,
          .Col = 4,
          .Row = 3,
          .Width = 2,
          .Height = 2,
          .Attach = 0xF};
}

World siegeWorld(std::vector<Entity> units, Structure s) {
  World w = testkit::simWorld(std::move(units));
  const Structure one[] = {s};
  EXPECT_TRUE(DeclareStructures(w, one));
  return w;
}

TEST(StructureCombat, ReachIsMeasuredToTheReferenceCell) {
  const Structure s = tower(10);
  struct Case {
    const char* name;
    std::int32_t x, y;
    std::uint8_t size, reach;
    bool in;
  };
  const Case cases[] = {
      {"beside the reference cell", 3, 3, 1, 1, true},
      {"beside the far side of the footprint only", 6, 3, 1, 1, false},
      {"two cells off with reach 1", 2, 3, 1, 1, false},
      {"two cells off with reach 2", 2, 3, 1, 2, true},
      // A 3-cell unit reaches one cell further from its own cell than a 1-cell unit.
      {"a large unit one cell further", 1, 3, 3, 2, true},
      {"a small unit there", 1, 3, 1, 2, false},
      {"size 0 counts as 1", 2, 3, 0, 2, true},
  };
  for (const Case& c : cases) {
    Entity a = testkit::simUnit(1, c.x, c.y);
    a.TokenSize = c.size;
    a.Reach = c.reach;
    EXPECT_EQ(InStructureReach(a, s), c.in) << c.name;
  }
}

TEST(StructureCombat, WhichStructuresCanBeStruck) {
  struct Case {
    const char* name;
    Structure s;
    bool struck;
  };
  Structure no_attach = tower(10);
  no_attach.Attach = 0xE;
  Structure flat = tower(10);
  flat.Height = 0;
  flat.Width = 0;
  const Case cases[] = {
      {"a standing tower", tower(10), true},
      {"a fallen tower", tower(0), false},
      {"health read as signed", tower(0x8001), false},
      {"attach bit 0 clear", no_attach, false},
      {"no footprint", flat, false},
  };
  for (const Case& c : cases) {
    World w = siegeWorld({soldier(1, 3, 3, 9, 2)}, c.s);
    EXPECT_EQ(attackStructure(w, 0) >= 0, c.struck) << c.name;
    // The cycle drops an attack on a structure that cannot be struck, and the unit's order.
    w.entities[0].TargetX = 9;
    w.entities[0].TargetY = 9;
    w.entities[0].HasTarget = true;
    ASSERT_TRUE(advanceAttack(w, 0, nullptr)) << c.name;
    EXPECT_EQ(w.entities[0].HasAttackTarget, c.struck) << c.name;
    EXPECT_EQ(w.entities[0].HasTarget, c.struck) << c.name;
  }
}

TEST(StructureCombat, BlowDamageAndDraws) {
  struct Case {
    const char* name;
    std::uint8_t base, spread;
    bool draws;
  };
  const Case cases[] = {
      {"no spread: no damage and no draw", 20, 0, false},
      {"base 5, spread 1: 0 or 1 damage", 5, 1, true},
      {"base 9, spread 4", 9, 4, true},
  };
  for (const Case& c : cases) {
    World w = siegeWorld({soldier(1, 3, 3, c.base, c.spread)}, tower(30));
    Rng expected = w.rng;
    std::int32_t damage = 0;
    if (c.draws) damage = std::max(c.base + expected.uniform(c.spread) - 5, 0);
    ASSERT_TRUE(resolveStructureBlow(w, 0)) << c.name;
    EXPECT_EQ(w.rng.state, expected.state) << c.name;
    EXPECT_EQ(w.structures[0].Field42, 30 - damage) << c.name;
  }
  // Out of reach, or a structure without maximum health: nothing, and no draw.
  for (bool far : {true, false}) {
    Structure s = tower(30);
    if (!far) s.MaxHealth = 0;
    World w = siegeWorld({soldier(1, far ? 0 : 3, 3, 9, 4)}, s);
    const std::uint64_t state = w.rng.state;
    ASSERT_TRUE(resolveStructureBlow(w, 0));
    EXPECT_EQ(w.rng.state, state) << far;
    EXPECT_EQ(w.structures[0].Field42, 30) << far;
  }
}

TEST(StructureCombat, AFallenStructureEndsEveryAttackOnItAndSilencesItsCasters) {
  Entity other = soldier(2, 8, 8, 9, 1);
  other.TargetX = 7;
  other.TargetY = 7;
  other.HasTarget = true;
  Entity queued = testkit::simUnit(3, 10, 10);
  queued.PendingAttackTarget = kTower;
  queued.PendingAttackTargetKind = 1;
  queued.HasPendingAttackTarget = true;
  Entity elsewhere = soldier(4, 12, 12, 9, 1);
  elsewhere.AttackTarget = kTower + 1;
  Structure second = tower(30);
  second.ID = kTower + 1;
  second.Col = 12;
  // Base 10 and spread 1: a blow of 5 or 6 on a tower with 1 health left.
  World w = testkit::simWorld({soldier(1, 3, 3, 10, 1), other, queued, elsewhere});
  const Structure list[] = {tower(1), second};
  ASSERT_TRUE(DeclareStructures(w, list));
  w.buildingCasters = {{.X = 4, .Y = 3, .Spell = 7, .Cell = 3 * 256 + 4},
                       {.X = 12, .Y = 3, .Spell = 7, .Cell = 3 * 256 + 12},
                       {.X = 4, .Y = 3, .Spell = 9, .Cell = 3 * 256 + 4}};
  ASSERT_TRUE(resolveStructureBlow(w, 0));
  EXPECT_LE(static_cast<std::int16_t>(w.structures[0].Field42), 0);
  ASSERT_EQ(w.structures.size(), 2u);
  ASSERT_EQ(w.buildingCasters.size(), 1u);
  EXPECT_EQ(w.buildingCasters[0].X, 12);
  for (std::size_t i : {0u, 1u}) {
    EXPECT_FALSE(w.entities[i].HasAttackTarget) << i;
    EXPECT_FALSE(w.entities[i].HasTarget) << i;
  }
  EXPECT_FALSE(w.entities[2].HasPendingAttackTarget);
  EXPECT_EQ(w.entities[2].PendingAttackTarget, 0u);
  EXPECT_TRUE(w.entities[3].HasAttackTarget);
}

TEST(StructureCombat, ClosingOnAStructure) {
  // Out of reach: the unit walks to a cell from which it can strike.
  World w = siegeWorld({soldier(1, 0, 8, 9, 1)}, tower(30));
  ScratchHandle s = tickRouteScratch(w);
  ASSERT_TRUE(approachStructure(w, *s, 0).has_value());
  ASSERT_TRUE(w.entities[0].HasTarget);
  Entity placed = w.entities[0];
  placed.X = placed.TargetX;
  placed.Y = placed.TargetY;
  EXPECT_TRUE(InStructureReach(placed, w.structures[0]));
  EXPECT_TRUE(w.entities[0].HasAttackTarget);

  // In reach: it rests and turns toward the structure.
  World near = siegeWorld({soldier(1, 3, 4, 9, 1)}, tower(30));
  near.entities[0].Facing = 128;
  near.entities[0].RotationSpeed = 8;
  near.entities[0].TargetX = 9;
  near.entities[0].TargetY = 9;
  near.entities[0].HasTarget = true;
  ASSERT_TRUE(approachStructure(near, *s, 0).has_value());
  EXPECT_FALSE(near.entities[0].HasTarget);
  EXPECT_NE(near.entities[0].DesiredFacing, 128);

  // Walled in: the attack, the pending order and the pending attack are given up.
  World shut = siegeWorld({soldier(1, 0, 8, 9, 1)}, tower(30));
  for (std::int32_t y = 0; y < 16; ++y) shut.grid[static_cast<std::size_t>(y) * 16 + 1] = 0x01;
  shut.entities[0].PendingAttackTarget = kTower;
  shut.entities[0].PendingAttackTargetKind = 1;
  shut.entities[0].HasPendingAttackTarget = true;
  ASSERT_TRUE(approachStructure(shut, *s, 0).has_value());
  EXPECT_FALSE(shut.entities[0].HasAttackTarget);
  EXPECT_FALSE(shut.entities[0].HasPendingAttackTarget);
  EXPECT_FALSE(shut.entities[0].HasTarget);
  releaseRouteScratch(std::move(s));
}

TEST(StructureCombat, AUnitDestroysATowerOverTicks) {
  World w = siegeWorld({soldier(1, 3, 3, 9, 2)}, tower(12));
  w.entities[0].Facing = 64;  // east, toward the reference cell
  int ticks = 0;
  while (w.entities[0].HasAttackTarget && ticks < 200) {
    const auto step = StepReported(w, {});
    ASSERT_TRUE(step) << step.error().message();
    ++ticks;
  }
  EXPECT_LT(ticks, 200);
  EXPECT_LE(static_cast<std::int16_t>(w.structures[0].Field42), 0);
  // Three blows at most: each takes 4 to 6.
  EXPECT_GE(ticks, 2);
  EXPECT_EQ(attackStructure(w, 0), -1);
}

}  // namespace
}  // namespace vellmark::sim
