#include <gtest/gtest.h>

#include "sim/effectpass.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

// Mage 1 of player 1 at (4, 4) casting at foe 2 (owner 2) at (8, 4); player 1's flyer 3 and
// ground unit 4 stand beside the foe, unit 5 of owner 3 behind it.
World safetyWorld(bool second) {
  Entity mage = testkit::simUnit(1, 4, 4, 1);
  mage.MaxMana = mage.Mana = 20;
  Entity flyer = testkit::simUnit(3, 9, 4, 1);
  flyer.Domain = 2;
  World w = testkit::simWorld({mage, testkit::simUnit(2, 8, 4, 2), flyer,
                               testkit::simUnit(4, 8, 6, 1), testkit::simUnit(5, 7, 4, 3)},
                              second ? testkit::dialectScript(1) : nullptr, 32, 32);
  w.relations.Set(1, 2, 1);
  return w;
}

SpellRule areaAt(std::int32_t duration, std::uint8_t radius, std::uint8_t hits) {
  return SpellRule{.ID = 30,
                   .DamageMin = 5,
                   .Damaging = true,
                   .Area = true,
                   .AreaHits = hits,
                   .AreaDuration = duration,
                   .Radius = radius};
}

bool unsafe(const World& w, std::size_t caster, const SpellRule& rule) {
  auto r = unsafeUnorderedArea(w, caster, 1, rule);
  EXPECT_TRUE(r) << r.error().message();
  return r && *r;
}

TEST(UnorderedAreaTest, OwnSideInTheAreaStopsTheCast) {
  struct Case {
    const char* name;
    SpellRule rule;
    bool want;
  };
  const Case cases[] = {
      {"a blast over the own flyer", areaAt(0, 1, 0), true},
      {"a cloud passes over the own flyer", areaAt(2, 1, 0), false},
      {"a wider cloud reaches the own ground unit", areaAt(2, 2, 0), true},
      {"a blast that spares the own side", areaAt(0, 2, 1), false},
      {"a blast that hits only the hostile", areaAt(0, 2, 2), false},
      {"no area at all", SpellRule{.ID = 30, .Damaging = true}, false},
  };
  World w = safetyWorld(false);
  for (const Case& c : cases) EXPECT_EQ(unsafe(w, 0, c.rule), c.want) << c.name;

  // A side without the locked bit is no concern; with it, it is.
  World locked = safetyWorld(false);
  locked.entities[2].Owner = 3;
  locked.entities[3].Owner = 3;
  EXPECT_FALSE(unsafe(locked, 0, areaAt(0, 1, 0)));
  locked.relations.Set(1, 3, 2);
  EXPECT_TRUE(unsafe(locked, 0, areaAt(0, 1, 0)));
}

TEST(UnorderedAreaTest, WhoIsNeverStopped) {
  const SpellRule blast = areaAt(0, 1, 0);
  EXPECT_FALSE(unsafe(safetyWorld(true), 0, blast)) << "the second game";
  World w = safetyWorld(false);
  w.entities[0].MaxMana = 0;
  EXPECT_FALSE(unsafe(w, 0, blast)) << "a caster without mana";
  w = safetyWorld(false);
  for (Entity& e : w.entities) e.Owner = e.Owner == 1 ? 4 : e.Owner;
  EXPECT_FALSE(unsafe(w, 0, blast)) << "a computer player's caster";
  w = safetyWorld(false);
  w.entities[0].ActorState = 3;
  w.entities[0].HasAttackTarget = true;
  EXPECT_FALSE(unsafe(w, 0, blast)) << "player 1 in an attack on a unit";
  // A blast over the caster alone.
  w = safetyWorld(false);
  w.entities[2].X = 20;
  w.entities[3].X = 20;
  EXPECT_TRUE(unsafe(w, 0, areaAt(0, 4, 0)));
  EXPECT_FALSE(unsafe(w, 0, areaAt(0, 4, 1)));
}

}  // namespace
}  // namespace vellmark::sim
