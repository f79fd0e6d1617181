#include <gtest/gtest.h>

#include <vector>

#include "sim/helpers_test.h"
#include "sim/script.h"
#include "sim/scripts.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

// Ground unit 1 at (10, 10), flyer 2 at (12, 12), unit 3 at (14, 14); none has an owner.
World relocationWorld() {
  std::vector<Entity> units{testkit::simUnit(1, 10, 10, 0), testkit::simUnit(2, 12, 12, 0),
                            testkit::simUnit(3, 14, 14, 0)};
  units[1].Domain = 2;
  return testkit::simWorld(units, testkit::dialectScript(1), 32, 32);
}

TEST(SecondGameScriptRowsTest, TheFirstGroundOccupantOfACellIsRelocated) {
  const ScriptCheckFn relocate = secondGameScriptRows().check.at(22);
  struct Case {
    const char* name;
    std::array<std::int32_t, 4> args;  // from cell, to cell
    std::int32_t value;
    std::int32_t x;  // where unit 1 ends
  };
  const Case cases[] = {
      {"to an open cell", {10, 10, 20, 21}, 1, 20},
      {"cells are bytes", {10 + 256, 10, 20, 21 + 512}, 1, 20},
      {"onto an occupied cell: counted, not moved", {10, 10, 14, 14}, 1, 10},
      {"a cell with a flyer only", {12, 12, 20, 21}, 0, 10},
      {"an empty cell", {5, 5, 20, 21}, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = relocationWorld();
    ScriptCheck check;
    std::copy(c.args.begin(), c.args.end(), check.Args.begin());
    auto value = relocate(w, check);
    ASSERT_TRUE(value.has_value()) << messageOf(value);
    EXPECT_EQ(*value, c.value);
    EXPECT_EQ(w.entities[0].X, c.x);
    EXPECT_EQ(w.entities[1].X, 12);
  }
}

TEST(SecondGameScriptRowsTest, AMovedUnitIsReported) {
  const ScriptInstantFn move = secondGameScriptRows().instant.at(27);
  World w = relocationWorld();
  CastObservation seen;
  ASSERT_TRUE(move(w, &seen, ScriptInstant{.Args = {20, 21}, .Unit = 1, .HasUnit = true}));
  EXPECT_EQ(w.entities[0].X, 20);
  EXPECT_EQ(w.entities[0].Y, 21);
  EXPECT_EQ(
      seen.relocations,
      (std::vector<Relocation>{{.Caster = 1, .FromX = 10, .FromY = 10, .ToX = 20, .ToY = 21}}));

  // A fallen unit stays where it lies.
  w.entities[2].HP = -20;
  ASSERT_TRUE(move(w, &seen, ScriptInstant{.Args = {22, 22}, .Unit = 3, .HasUnit = true}));
  EXPECT_EQ(w.entities[2].X, 14);
  EXPECT_EQ(seen.relocations.size(), 1u);
}

}  // namespace
}  // namespace vellmark::sim
