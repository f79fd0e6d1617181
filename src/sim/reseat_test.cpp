#include "sim/reseat.h"

#include <gtest/gtest.h>

#include <functional>

#include "sim/byteform.h"
#include "sim/helpers_test.h"
#include "sim/structures.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

// Structure 3 attaches two cells and blocks only the first; structure 7 blocks its one cell.
World mission() {
  World w = testkit::simWorld({testkit::simUnit(1, 1, 1)});
  w.structures = {
      {.ID = 3, .Col = 2, .Row = 2, .Width = 2, .Height = 1, .Attach = 3, .Blocking = 1},
      {.ID = 7, .Col = 6, .Row = 6, .Width = 1, .Height = 1, .Attach = 1, .Blocking = 1}};
  rebuildStructureSlots(w);
  return w;
}

TEST(Reseat, AFormWithoutBlockingMasksTakesTheMissionsOwnWhenItsStructuresAreTheSame) {
  struct Case {
    const char* name;
    std::function<void(World&)> snapshot;  // the world the snapshot was taken of
    std::uint32_t blocking;                // structure 3's mask after the reseat
  };
  const Case cases[] = {
      {"the form's own masks", [](World& s) { s.structures[0].Blocking = 2; }, 2},
      {"no masks in the form", [](World& s) { s.structures[0].Blocking = 3; }, 1},
      {"other structures",
       [](World& s) {
         s.structures[0].Blocking = 3;
         s.structures[1].Col = 5;
         rebuildStructureSlots(s);
       },
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World snap = mission();
    snap.entities[0].X = 4;
    c.snapshot(snap);
    const auto form = MarshalBinary(snap);
    ASSERT_TRUE(form) << messageOf(form);
    World w = mission();
    ASSERT_EQ(messageOf(ReseatWorld(w, *form)), "");
    EXPECT_EQ(w.entities[0].X, 4);
    EXPECT_EQ(w.structures[0].Blocking, c.blocking);
    EXPECT_EQ(w.structures[1].Col, snap.structures[1].Col);
  }
}

TEST(Reseat, ARefusedFormLeavesTheMissionAsItWas) {
  const auto form = MarshalBinary(mission());
  ASSERT_TRUE(form);
  World w = mission();
  w.entities[0].X = 9;
  const std::uint64_t before = Hash(w);
  const Bytes cut(form->begin(), form->end() - 5);
  const Bytes newer = [&] {
    Bytes b = *form;
    b[0] = 250;
    return b;
  }();
  for (const Bytes& bad : {Bytes{}, cut, newer}) {
    EXPECT_NE(messageOf(ReseatWorld(w, bad)), "");
    EXPECT_EQ(Hash(w), before);
  }
}

}  // namespace
}  // namespace vellmark::sim
