#include "sim/facing.h"

#include <gtest/gtest.h>

#include "random/generators.h"
#include "sim/turn.h"

namespace vellmark::sim {
namespace {

Entity facingUnit(EntityID id, std::int32_t x, std::int32_t y, std::uint8_t size = 1) {
  Entity e;
  e.ID = id;
  e.X = x;
  e.Y = y;
  e.HP = 5;
  e.MaxHP = 5;
  e.TokenSize = size;
  e.RotationSpeed = 0;  // faces at once
  return e;
}

World facingWorld(std::vector<Entity> units) {
  World w;
  w.bounds = {32, 32};
  w.grid.assign(32 * 32, 0);
  w.entities = std::move(units);
  w.routes.resize(w.entities.size());
  return w;
}

TEST(Facing, TowardUnitsCentresAndCells) {
  // One cell west and three rows below a unit of size 2: its centre is north-east, its
  // origin cell straight north.
  World w = facingWorld({facingUnit(1, 4, 8), facingUnit(2, 5, 5, 2)});
  EXPECT_EQ(headingBetween(w, 0, 1), 32);
  EXPECT_FALSE(turnToActor(w, 0, 1));  // rotation speed 0: faces at once
  EXPECT_EQ(w.entities[0].Facing, 32);
  EXPECT_FALSE(turnToActor(w, 0, 0));
  // Cells use the plain differences.
  turnToCell(w, 0, 10, 9);  // (6, 1): east
  EXPECT_EQ(w.entities[0].Facing, 64);
  turnToCell(w, 0, 4, 8);  // its own cell: north-west
  EXPECT_EQ(w.entities[0].Facing, 224);
  // A cast aim at a missing unit does not turn.
  EXPECT_FALSE(turnToCastAim(w, 0, 99, false, 0, 0));
  EXPECT_EQ(w.entities[0].Facing, 224);
  Structure s;
  s.Col = 4;
  s.Row = 2;
  EXPECT_EQ(structureHeading(w, 0, s), 0);
}

TEST(Facing, IdleLookAroundDraws) {
  // A unit that is not pending draws once and stays when the draw is 205 or more, and draws a
  // second time to turn when it is below.
  for (bool turns : {false, true}) {
    World w = facingWorld({facingUnit(1, 3, 3)});
    Rng probe;
    std::uint64_t seed = 1;
    for (;; ++seed) {
      probe.state = seed;
      if ((probe.raw() < 205) == turns) break;
    }
    w.rng.state = seed;
    Rng expect = w.rng;
    expect.raw();
    std::int64_t second = 0;
    if (turns) second = expect.raw();
    stepIdleTurn(w, 0);
    EXPECT_EQ(w.rng.state, expect.state) << turns;
    const auto want = static_cast<std::uint8_t>(turns ? second * 190 / 32768 + 33 : 0);
    EXPECT_EQ(w.entities[0].Facing, want) << turns;
  }
  // A pending unit turns on its first draw and loses the flag.
  World w = facingWorld({facingUnit(1, 3, 3)});
  w.entities[0].EscortTurnPending = true;
  w.rng.state = 77;
  Rng expect = w.rng;
  const std::int64_t v = expect.raw();
  stepIdleTurn(w, 0);
  EXPECT_FALSE(w.entities[0].EscortTurnPending);
  EXPECT_EQ(w.entities[0].Facing, static_cast<std::uint8_t>(v * 190 / 32768 + 33));
  EXPECT_EQ(w.rng.state, expect.state);
}

TEST(Facing, PlacementFacings) {
  World w = facingWorld({facingUnit(3, 1, 1), facingUnit(9, 2, 2), facingUnit(12, 3, 3)});
  // Outside the game's own generator a unit's facing depends on its identity alone.
  Rng engine;
  engine.state = 5;
  ConstructPlacementFacings(&w, &engine, {0, 2, 3}, {{9, 2}});
  EXPECT_EQ(engine.state, 5u);
  EXPECT_EQ(w.entities[0].Facing,
            static_cast<std::uint8_t>(random::Keyed(0x666163696e67, "start-facing", 3, 128) + 64));
  EXPECT_EQ(w.entities[1].Facing, 64);  // map facing 3 (index 2): east
  EXPECT_EQ(w.entities[1].DesiredFacing, 64);
  EXPECT_GE(w.entities[2].Facing, 64);
  EXPECT_LE(w.entities[2].Facing, 192);
  // With the game's own generator every unit and every extra position at most the unit count
  // draws once; a position past it does not.
  World g = facingWorld({facingUnit(3, 1, 1), facingUnit(9, 2, 2)});
  Rng game;
  game.original = true;
  game.state = 1234;
  Rng expect = game;
  for (int i = 0; i < 2 + 2; ++i) expect.uniform(128);
  ConstructPlacementFacings(&g, &game, {0, 2, 7}, {});
  EXPECT_EQ(game.state, expect.state);
  // A world past its first tick keeps its facings.
  g.tick = 1;
  g.entities[0].Facing = 7;
  ConstructPlacementFacings(&g, &game, {}, {});
  EXPECT_EQ(g.entities[0].Facing, 7);
}

}  // namespace
}  // namespace vellmark::sim
