#include <gtest/gtest.h>

#include "sim/helpers_test.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

ActorLoadSnapshot snapshot() {
  return ActorLoadSnapshot{
      .Inventory = {.Present = true, .OwnWeight = 6, .ContainerPresent = true, .Accumulator = 30},
      .Load = 21,
      .Capacity = 50,
      .Speed = 9,
      .SpeedModifier = 1,
      .HealthHundredths = 99,
      .ManaHundredths = 12};
}

TEST(ActorLoadSnapshotTest, Validate) {
  using Edit = std::function<void(ActorLoadSnapshot&)>;
  struct Case {
    Edit edit;
    const char* error;  // empty: valid
  };
  const Case cases[] = {
      {[](ActorLoadSnapshot&) {}, ""},
      {[](ActorLoadSnapshot& s) { s.Inventory.Present = false; },
       "sim: absent actor load has residue"},
      {[](ActorLoadSnapshot& s) { s.Inventory = {}; }, "sim: live actor load lacks bookkeeping"},
      {[](ActorLoadSnapshot& s) { s.Load = 32768; },
       "sim: original actor load/capacity exceeds signed word"},
      {[](ActorLoadSnapshot& s) { s.Capacity = -32769; },
       "sim: original actor load/capacity exceeds signed word"},
      {[](ActorLoadSnapshot& s) {
         s.Load = -32768;
         s.Capacity = 32767;
       },
       ""},
      {[](ActorLoadSnapshot& s) {
         s.Movement = {
             .Present = true, .RawSpeed = 4, .NativeSpeed = 9, .Load = 21, .Capacity = 50};
       },
       ""},
      {[](ActorLoadSnapshot& s) {
         s.Movement = {
             .Present = true, .RawSpeed = 4, .NativeSpeed = 9, .Load = 22, .Capacity = 50};
       },
       "sim: current load movement disagrees with actor"},
      {[](ActorLoadSnapshot& s) {
         s.Movement = {
             .Present = true, .RawSpeed = 4, .NativeSpeed = 8, .Load = 21, .Capacity = 50};
       },
       "sim: current load movement disagrees with actor"},
      {[](ActorLoadSnapshot& s) { s.Movement.RawSpeed = 3; },
       "sim: absent current movement has residue"},
      {[](ActorLoadSnapshot& s) { s.HealthHundredths = 100; },
       "sim: native actor load has invalid regeneration residue"},
      {[](ActorLoadSnapshot& s) { s.ManaHundredths = 100; },
       "sim: native actor load has invalid regeneration residue"},
  };
  for (const Case& c : cases) {
    ActorLoadSnapshot s = snapshot();
    c.edit(s);
    const auto err = Validate(s);
    EXPECT_EQ(err ? err->message() : "", c.error);
  }
}

TEST(ActorLoadSnapshotTest, DisplaySpeed) {
  ActorLoadSnapshot s = snapshot();
  s.SpeedModifier = 0;
  s.Load = 250;
  s.Capacity = 100;
  s.Speed = 10;
  EXPECT_EQ(DisplaySpeed(s), 8) << "two capacities' worth of load take two off the speed";
  s.Load = 99;
  EXPECT_EQ(DisplaySpeed(s), 10);
  s.Movement = {.Present = true, .RawSpeed = 3, .NativeSpeed = 10, .Load = 99, .Capacity = 100};
  EXPECT_EQ(DisplaySpeed(s), 3) << "a kept word shows as it is";
}

TEST(ActorLoadSnapshotTest, RestoreAndReadBack) {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2), testkit::simUnit(2, 4, 4)});
  w.carried[1] = {ItemStack{ItemInstance{.Code = 5}, 1}};
  EXPECT_FALSE(CurrentActorLoad(w, w.entities[0]));

  const ActorLoadSnapshot s = snapshot();
  ASSERT_EQ(messageOf(RestoreActorLoad(w, 1, s)), "");
  EXPECT_EQ(CurrentActorLoad(w, w.entities[0]), s);
  EXPECT_EQ(w.entities[0].HP, 10) << "health is not part of the load";

  ActorLoadSnapshot packless = s;
  packless.Inventory.ContainerPresent = false;
  packless.Inventory.Accumulator = 0;
  struct Case {
    EntityID id;
    ActorLoadSnapshot snap;
    const char* error;
  };
  const Case refusals[] = {
      {7, s, "sim: actor load names missing entity 7"},
      {2, ActorLoadSnapshot{}, "sim: live actor load lacks bookkeeping"},
      {2, packless, "sim: absent actor container carries items"},
  };
  for (const Case& c : refusals) {
    const World before = w;
    EXPECT_EQ(messageOf(RestoreActorLoad(w, c.id, c.snap)), c.error);
    EXPECT_EQ(w.entities, before.entities);
  }
  // Once the pack is empty the container-less record is taken.
  w.carried[1].clear();
  ASSERT_EQ(messageOf(RestoreActorLoad(w, 2, packless)), "");
  EXPECT_EQ(CurrentActorLoad(w, w.entities[1]), packless);
}

}  // namespace
}  // namespace vellmark::sim
