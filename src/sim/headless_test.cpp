#include "sim/headless.h"
#include "sim/headlessops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "sim/byteform.h"
#include "testkit/simworld.h"

#include "sim/helpers_test.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

// Units 1 to 4 of slot 2 at (1, 1) to (4, 4); unit 3 has no health system, unit 4 is a corpse.
World headlessWorld() {
  std::vector<Entity> units;
  for (EntityID id = 1; id <= 4; ++id) {
    units.push_back(
        testkit::simUnit(id, static_cast<std::int32_t>(id), static_cast<std::int32_t>(id), 2));
  }
  units[2].MaxHP = 0;
  units[2].HP = 0;
  units[3].HP = -10;
  return testkit::simWorld(units);
}

TEST(Headless, RefusalsLeaveTheWorldAsItWas) {
  struct Case {
    const char* name;
    Status (*run)(World&);
    const char* want;
  };
  const Case cases[] = {
      {"wound an unknown unit", [](World& w) { return HeadlessDamage(w, 9, 3); },
       "sim: HeadlessDamage names entity 9, which this world does not hold"},
      {"a wound of 0", [](World& w) { return HeadlessDamage(w, 1, 0); },
       "sim: HeadlessDamage of 0 on entity 1 at 10/10 is not an ordinary wound"},
      {"wound a corpse", [](World& w) { return HeadlessDamage(w, 4, 5); },
       "sim: HeadlessDamage of 5 on entity 4 at -10/10 is not an ordinary wound"},
  };
  for (const Case& c : cases) {
    World w = headlessWorld();
    const Bytes before = *MarshalBinary(w);
    EXPECT_EQ(messageOf(c.run(w)), c.want) << c.name;
    EXPECT_EQ(*MarshalBinary(w), before) << c.name;
  }
}

TEST(Headless, WoundsStayInTheHealthField) {
  World w = headlessWorld();
  ASSERT_TRUE(HeadlessDamage(w, 1, 3));
  EXPECT_EQ(w.entities[0].HP, 7);

  // A wound beyond the field never heals: the unit dies, or (while felling waits for the death
  // topic) the wound is refused and the unit keeps its health.
  World v = headlessWorld();
  const Status st = HeadlessDamage(v, 1, 40000);
  EXPECT_EQ(v.entities[0].HP, st ? -32768 : 10) << messageOf(st);
}

TEST(Headless, KillsAndHealsGoThroughTheHealthProperty) {
  // A kill clears what the felled unit was doing; a unit without a health system is passed over.
  World w = headlessWorld();
  w.entities[0].AttackTarget = 2;
  w.entities[0].HasAttackTarget = true;
  auto killed = HeadlessKillPlayer(w, 2);
  ASSERT_TRUE(killed) << messageOf(killed);
  EXPECT_EQ(*killed, 2);  // units 1 and 2; unit 3 has no health system, unit 4 is a corpse
  EXPECT_EQ(w.entities[0].HP, -10);
  EXPECT_FALSE(w.entities[0].HasAttackTarget);
  EXPECT_EQ(w.entities[2].HP, 0);
  EXPECT_EQ(w.entities[3].HP, -10);

  // An undying unit at the cutoff is killed again; healing a dying unit revives it.
  World v = headlessWorld();
  v.entities[3].Undying = true;
  ASSERT_TRUE(HeadlessKill(v, 4));
  EXPECT_EQ(v.entities[3].HP, -10);
  v.entities[1].HP = 0;
  v.entities[1].Decay = 1;
  ASSERT_TRUE(HeadlessHeal(v, 2));
  EXPECT_EQ(v.entities[1].HP, 10);
  EXPECT_EQ(v.entities[1].Decay, 0);
}

TEST(Headless, PlaceSetsTheUnitNearTheAnchorOrBackWhereItWas) {
  World w = headlessWorld();
  ASSERT_TRUE(HeadlessPlace(w, 1, 2, 2));  // (2, 2) holds unit 2: the nearest free cell
  const Entity& e = w.entities[0];
  EXPECT_FALSE(e.OffMap);
  EXPECT_LE(std::abs(e.X - 2) + std::abs(e.Y - 2), 2);
  EXPECT_FALSE(e.X == 2 && e.Y == 2);

  // A map with no open cell: the unit is put back and the call fails, leaving it where it was.
  World full = headlessWorld();
  std::fill(full.grid.begin(), full.grid.end(), std::uint8_t{1});
  const Status st = HeadlessPlace(full, 1, 0, 0);
  EXPECT_EQ(messageOf(st), "sim: HeadlessPlace found no cell near (0,0) that fits entity 1");
  EXPECT_FALSE(full.entities[0].OffMap);
  EXPECT_EQ(full.entities[0].X, 1);
  EXPECT_EQ(full.entities[0].Y, 1);
}

TEST(Cheats, KillPlayerSetsEveryUnitOfTheSlot) {
  World w = headlessWorld();
  EXPECT_EQ(*CheatKillPlayer(w, 7), 0);
  for (Entity& e : w.entities) e.Undying = true;
  w.entities[0].Owner = 5;
  w.entities[3].Owner = 5;  // already a corpse: set again and counted
  auto set = CheatKillPlayer(w, 5);
  ASSERT_TRUE(set) << set.error().message();
  EXPECT_EQ(*set, 2);
  EXPECT_EQ(w.entities[0].HP, -50);
  EXPECT_EQ(w.entities[3].HP, -50);
  EXPECT_EQ(w.entities[1].HP, 10);
}

}  // namespace
}  // namespace vellmark::sim
