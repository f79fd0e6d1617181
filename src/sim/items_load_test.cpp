#include <gtest/gtest.h>

#include "sim/byteform.h"
#include "sim/helpers_test.h"
#include "sim/items_ops.h"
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

// Two units with load records; the second-game form carries them through the core form.
TEST(ActorLoadFormTest, RecordsRoundTrip) {
  for (std::uint8_t dialect : {0, 1}) {
    World w = testkit::simWorld(
        {testkit::simUnit(3, 1, 1), testkit::simUnit(5, 2, 2), testkit::simUnit(7, 3, 3)},
        testkit::dialectScript(static_cast<ScriptDialect>(dialect)));
    testkit::buildGroupTable(w);
    w.carried[0] = {ItemStack{ItemInstance{.Code = 9, .Kind = 1}, 2}};
    ActorLoadSnapshot held = snapshot();
    held.SpeedModifier = 0;
    ASSERT_TRUE(RestoreActorLoad(w, 3, held));
    ActorLoadSnapshot bare = held;
    bare.Inventory = {.Present = true, .OwnWeight = -4};
    bare.Load = -4;
    ASSERT_TRUE(RestoreActorLoad(w, 7, bare));
    auto form = MarshalBinary(w);
    ASSERT_TRUE(form) << messageOf(form);
    World back;
    ASSERT_TRUE(UnmarshalBinary(back, *form)) << messageOf(UnmarshalBinary(back, *form));
    EXPECT_EQ(back.entities[0].ActorLoad, w.entities[0].ActorLoad);
    EXPECT_EQ(back.entities[2].ActorLoad, w.entities[2].ActorLoad);
    EXPECT_FALSE(back.entities[1].ActorLoad.Present);
    EXPECT_EQ(*MarshalBinary(back), *form);
  }
}

TEST(ActorLoadFormTest, RecordRefusals) {
  const auto record = [](EntityID id, std::uint8_t container) {
    std::vector<std::uint8_t> r(224, 0);
    r[0] = static_cast<std::uint8_t>(id);
    r[6] = container;
    return r;
  };
  const auto join = [](std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  std::vector<Entity> units = {testkit::simUnit(5, 1, 1), testkit::simUnit(7, 2, 2)};
  auto boolean = record(5, 1);
  boolean[214] = 2;
  auto source = record(5, 1);
  source[20] = 1;
  auto residue = record(5, 0);
  residue[11] = 1;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* error;
  };
  const Case cases[] = {
      {"one record in order", join(record(5, 1), record(7, 0)), ""},
      {"7 before 5", join(record(7, 1), record(5, 1)), "sim: invalid actor-load identity/presence"},
      {"container byte 2", record(5, 2), "sim: invalid actor-load identity/presence"},
      {"a unit the list lacks", record(6, 1), "sim: invalid actor-load identity/presence"},
      {"a ragged span", std::vector<std::uint8_t>(223, 0), "sim: invalid actor-load record span"},
      {"more records than units", join(join(record(5, 1), record(7, 1)), record(8, 1)),
       "sim: invalid actor-load record span"},
      {"a boolean of 2", boolean, "sim: noncanonical source actor boolean"},
      {"a record of class 0 with a stat", source, "sim: invalid source actor class/residue"},
      {"a pack weight without a container", residue, "sim: absent actor container has residue"},
  };
  for (const Case& c : cases) {
    std::vector<Entity> u = units;
    EXPECT_EQ(messageOf(decodeActorLoads(c.bytes, u)), c.error) << c.name;
  }
}

}  // namespace
}  // namespace vellmark::sim
