#include "sim/creatureaim.h"

#include <gtest/gtest.h>

#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

World aimWorld(bool second, std::int32_t cx, std::int32_t cy, std::int32_t vx, std::int32_t vy) {
  return testkit::simWorld({testkit::simUnit(1, cx, cy, 2), testkit::simUnit(2, vx, vy, 1)},
                           second ? testkit::dialectScript(1) : nullptr);
}

TEST(CreatureAimTest, StepCellsAtTheEdgeAndOnTheSamePoint) {
  // Caster and victim on one point at the left edge: heading 224, one cell up and left.
  const auto first = creatureStepCell(aimWorld(false, 0, 5, 0, 5), 0, 1);
  EXPECT_EQ(first, (std::pair{0, 4})) << "the first game clamps to the map";
  const auto second = creatureStepCell(aimWorld(true, 0, 5, 0, 5), 0, 1);
  EXPECT_EQ(second, (std::pair{255, 255})) << "the packed cell word wraps";
  const auto same = creatureStepCell(aimWorld(true, 5, 5, 5, 5), 0, 1);
  EXPECT_EQ(same, (std::pair{4, 4}));
}

TEST(CreatureAimTest, OperandsByAimKind) {
  // First game: arms decide (6 heals the caster, 3 the victim's cell, 1 the victim).
  World w = aimWorld(false, 4, 4, 8, 4);
  EXPECT_EQ(creatureAimOperands(w, 0, 2, 6), (CastAim{.Target = 1, .X = 4, .Y = 4, .Ok = true}));
  EXPECT_EQ(creatureAimOperands(w, 0, 2, 3), (CastAim{.X = 8, .Y = 4, .AtCell = true, .Ok = true}));
  EXPECT_EQ(creatureAimOperands(w, 0, 2, 1), (CastAim{.Target = 2, .X = 8, .Y = 4, .Ok = true}));
  EXPECT_FALSE(creatureAimOperands(w, 0, 2, 25).Ok) << "raising is no creature spell";
  EXPECT_FALSE(creatureAimOperands(w, 0, 99, 1).Ok) << "a victim gone";
  EXPECT_EQ(victimAimOperands(w, 2), (CastAim{.Target = 2, .X = 8, .Y = 4, .Ok = true}));

  // Second game: spell 23 scans for a free cell beside a victim more than two cells away.
  World s = aimWorld(true, 4, 4, 8, 4);
  EXPECT_EQ(creatureAim(s, 23), 5);
  EXPECT_EQ(creatureAimOperands(s, 0, 2, 23),
            (CastAim{.X = 7, .Y = 3, .AtCell = true, .Ok = true}));
  s.entities[1].X = 6;
  EXPECT_FALSE(creatureAimOperands(s, 0, 2, 23).Ok) << "two cells away is too near";
}

}  // namespace
}  // namespace vellmark::sim
