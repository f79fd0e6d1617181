#include "sim/training.h"

#include <gtest/gtest.h>

#include <functional>

#include "sim/skills.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using testkit::simUnit;
using testkit::simWorld;

TEST(NativeTraining, TrainedLevelsFollowSkillLessBonusWhenNoneIsKept) {
  Entity e = simUnit(1, 0, 0);
  e.Skill = {-4, 7, 2, 5, 0, 9};
  const std::array<std::int32_t, 6> bonus = {3, 3, 3, 0, 2, 0};
  EXPECT_EQ(TrainedSkills(e, bonus), (std::array<std::int32_t, 6>{-7, 4, 0, 5, 0, 9}))
      << "slot 0 may go negative, the others stop at 0";
  e.NativeTraining = {.Present = true, .Levels = {1, 2, 3, 4, 5, 6}};
  EXPECT_EQ(TrainedSkills(e, bonus), e.NativeTraining.Levels);
}

TEST(NativeTraining, SetterRefusesWithoutChange) {
  struct Case {
    const char* name;
    EntityID id;
    NativeTraining training;
    std::function<void(Entity&)> setup;
    bool ok;
  };
  const NativeTraining kept{.Present = true, .Levels = {0, 1, 2, 3, 4, 5}};
  const Case cases[] = {
      {"present", 1, kept, [](Entity&) {}, true},
      {"absent, all zero", 1, {}, [](Entity&) {}, true},
      {"absent with a level", 1, {.Levels = {0, 0, 0, 1, 0, 0}}, [](Entity&) {}, false},
      {"no such unit", 9, kept, [](Entity&) {}, false},
      {"game-form source class", 1, kept, [](Entity& e) { e.ActorLoad.Source.Class = 2; }, false},
  };
  for (const Case& c : cases) {
    World w = simWorld({simUnit(1, 2, 2)});
    w.entities[0].NativeTraining = {.Present = true, .Levels = {9, 9, 9, 9, 9, 9}};
    c.setup(w.entities[0]);
    const World before = w;
    EXPECT_EQ(SetNativeTraining(w, c.id, c.training), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(w.entities[0].NativeTraining, c.training) << c.name;
    } else {
      EXPECT_EQ(w.entities, before.entities) << c.name;
    }
  }
}

TEST(NativeTraining, FlaggedSlotsReachOnlyKnownBaseBytes) {
  World w = simWorld({simUnit(1, 2, 2)});
  NativeActorBasis& basis = w.entities[0].NativeBasis;
  basis.BasePresent = true;
  basis.Base.fill(0xEE);
  // Slot 1's bytes 4 and 5 are both known; slot 2 only its low byte 6; slot 3 (8, 9) none.
  basis.BaseKnown = (1u << 4) | (1u << 5) | (1u << 6) | (1u << 10) | (1u << 11);
  const NativeTraining t{.Present = true, .Levels = {0x111, 0x0302, 0x0504, 0x0706, 0x0908, 0}};
  ASSERT_TRUE(
      SetNativeTraining(w, 1, t, std::array<bool, 6>{true, true, true, true, false, false}));
  const auto& b = w.entities[0].NativeBasis.Base;
  EXPECT_EQ(b[2], 0xEE) << "slot 0 never reaches the base";
  EXPECT_EQ(b[4], 0x02);
  EXPECT_EQ(b[5], 0x03);
  EXPECT_EQ(b[6], 0x04);
  EXPECT_EQ(b[7], 0xEE) << "an unknown byte stays";
  EXPECT_EQ(b[8], 0xEE);
  EXPECT_EQ(b[10], 0xEE) << "slot 4's flag is clear";
  EXPECT_EQ(w.entities[0].NativeBasis.BaseKnown, basis.BaseKnown);
}

TEST(NativeTraining, AbsentTrainingWithLevelsIsAFault) {
  World w = simWorld({simUnit(1, 2, 2), simUnit(4, 3, 3)});
  EXPECT_FALSE(nativeTrainingFault(w));
  w.entities[1].NativeTraining.Levels[5] = 2;
  ASSERT_TRUE(nativeTrainingFault(w));
  EXPECT_EQ(nativeTrainingFault(w)->message(),
            "sim: absent native training retains levels for actor 4");
}

}  // namespace
}  // namespace vellmark::sim
