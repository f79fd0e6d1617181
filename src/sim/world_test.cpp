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

}  // namespace
}  // namespace vellmark::sim
