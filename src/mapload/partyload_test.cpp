#include "mapload/partyload.h"

#include <gtest/gtest.h>

#include "mapload/carry.h"
#include "mapload/carryhistory.h"

namespace vellmark::mapload {
namespace {

ItemInstance weighing(std::uint16_t code, std::int16_t weight) {
  return {.Code = code, .Weight = weight, .WeightPresent = true};
}

const ItemInstance kA = weighing(0x0101, 20), kB = weighing(0x0102, 5), kC = weighing(0x0103, 7);

// A member whose carry holds the pack as stacks, with a live load of capacity 100 whose movement
// record is present.
PartyMember carried(std::vector<sim::ItemStack> stacks, WornInstances worn = {}) {
  PartyMember m;
  m.Name = "Ann";
  Carry c;
  projectCarryStacks(c, stacks);
  c.OrderedStacks = std::move(stacks);
  c.EquippedItems = worn;
  for (std::size_t i = 0; i < worn.size(); ++i) c.Equipped[i] = worn[i].Code;
  sim::ActorLoadSnapshot live;
  live.Inventory = {.Present = true, .OwnWeight = 30, .ContainerPresent = true, .Accumulator = 40};
  live.Load = 50;
  live.Capacity = 100;
  live.Speed = 8;
  live.Movement = {.Present = true, .RawSpeed = 8, .NativeSpeed = 8, .Load = 50, .Capacity = 100};
  c.LiveLoad = live;
  m.Carry = std::move(c);
  setCarryHoldings(m);
  return m;
}

TEST(PartyLoad, WearingFromThePackMovesTheWeight) {
  const PartyMember prior = carried({{.Item = kA, .Count = 1}, {.Item = kB, .Count = 1}});
  WornInstances worn{};
  worn[0] = kA;
  for (bool refresh : {false, true}) {
    SCOPED_TRACE(refresh);
    PartyMember m = carried({{.Item = kB, .Count = 1}}, worn);
    ASSERT_TRUE(updatePartyLoad(m, nullptr, refresh, false, false, prior));
    const sim::ActorLoadSnapshot& live = *m.Carry->LiveLoad;
    EXPECT_EQ(live.Inventory.OwnWeight, 50);
    EXPECT_EQ(live.Inventory.Accumulator, 20);
    // 50 worn and half of 20 carried; the band of 100 is kept, so is the movement record.
    EXPECT_EQ(live.Load, refresh ? 60 : 50);
    EXPECT_TRUE(live.Movement.Present);
    EXPECT_EQ(live.Movement.Load, live.Load);
  }
}

TEST(PartyLoad, MovementAndCapacityRules) {
  const PartyMember prior = carried({{.Item = kA, .Count = 1}});
  struct Case {
    std::int16_t carried_weight;
    std::int32_t capacity;
    bool present;
    std::string error;
    std::int32_t load = 0;
    bool movement = false;
  };
  const Case cases[] = {
      // Load 30 + 60 / 2 = 60 stays in the band of 50 (60 / 50 = 50 / 50).
      {60, 50, true, "", 60, true},
      // Load 30 + 160 / 2 = 110 crosses into the next band: the record goes.
      {160, 50, true, "", 110, false},
      {60, 0, true, "source load refresh has zero capacity"},
      // An absent record is refreshed whatever its capacity; without one the movement goes.
      {60, 0, false, "", 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.carried_weight);
    PartyMember before = prior;
    before.Carry->LiveLoad->Capacity = c.capacity;
    before.Carry->LiveLoad->Inventory.Present = c.present;
    before.Carry->LiveLoad->Inventory.Accumulator = 20;
    PartyMember m = carried({{.Item = weighing(0x0101, c.carried_weight), .Count = 1}});
    const PartyMember untouched = m;
    const Status done = updatePartyLoad(m, nullptr, true, false, false, before);
    if (!c.error.empty()) {
      ASSERT_FALSE(done);
      EXPECT_EQ(done.error().message(), c.error);
      EXPECT_EQ(m, untouched);
      continue;
    }
    ASSERT_TRUE(done) << done.error().message();
    EXPECT_EQ(m.Carry->LiveLoad->Load, c.load);
    EXPECT_EQ(m.Carry->LiveLoad->Movement.Present, c.movement);
  }
}

TEST(PartyLoad, ASourceRecordRefusesMutationAndLeavesTheMemberAsItWas) {
  PartyMember prior = carried({{.Item = kA, .Count = 1}});
  prior.Carry->LiveLoad->Inventory.Source.Class = 1;
  prior.Carry->NativeHistory = NativeCarryHistory{};
  PartyMember m = carried({{.Item = kA, .Count = 1}});
  m.Carry->NativeHistory = NativeCarryHistory{};
  m.Carry->NativeHistory->Basis.Body = 5;
  m.Hero.Stats.Body = 77;  // the history would take the new body
  PartyMember history_only = m;
  ASSERT_TRUE(updateNativePartyHistory(&history_only, nullptr, true, prior));
  ASSERT_NE(history_only.Carry->NativeHistory, m.Carry->NativeHistory);
  const PartyMember untouched = m;
  const Status done = updatePartyLoad(m, nullptr, false, true, false, prior);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message(),
            "source equipment or skill mutation requires its ordered producer");
  EXPECT_EQ(m, untouched);  // the game-form history included
}

TEST(PartyLoad, AHumanRecordRebuildsTheHero) {
  PartyMember prior = carried({{.Item = kA, .Count = 1}});
  sim::SourceActor& r = prior.Carry->LiveLoad->Inventory.Source;
  r.Class = 2;
  r.Stats[sim::kSourceBody] = 44;
  r.Stats[sim::kSourceHealth] = 17;
  r.Attack.Skill[3] = 6;
  r.Reach = 3;
  r.EquipmentRuntimePresent = true;
  PartyMember m = carried({{.Item = kA, .Count = 1}});
  m.Hero.AuthoredSpeed = 9;
  m.Saved = mapload::Saved{};
  ASSERT_TRUE(updatePartyLoad(m, nullptr, false, false, false, prior));
  EXPECT_EQ(m.Hero.Stats.Body, 44);
  EXPECT_EQ(m.Hero.Skill[3], 6);
  EXPECT_EQ(m.Hero.AuthoredSpeed, 0);
  EXPECT_EQ(m.Saved->HP, 17);
  const sim::ActorLoadSnapshot& live = *m.Carry->LiveLoad;
  EXPECT_EQ(live.Inventory.Source.Reach, 3);  // the run-time bytes stay
  EXPECT_EQ(live.Movement.RawSpeed, live.Speed);
}

TEST(PartyLoad, ReconcilingKeepsTheRememberedOrder) {
  const PartyMember prior = carried({{.Item = kA, .Count = 3}, {}, {.Item = kB, .Count = 1}});
  // One A sold, a C bought; new kinds enter at the insert index 1, holes drop out.
  PartyMember m =
      carried({{.Item = kC, .Count = 1}, {.Item = kA, .Count = 2}, {.Item = kB, .Count = 1}});
  m.Carry->LiveLoad->Inventory.InsertIndex = 1;
  reconcilePartyStacks(m, nullptr, prior);
  const std::vector<sim::ItemStack> want = {
      {.Item = kA, .Count = 2}, {.Item = kC, .Count = 1}, {.Item = kB, .Count = 1}};
  EXPECT_EQ(m.Carry->OrderedStacks, want);
  EXPECT_EQ(m.Carry->Items, (std::vector<std::uint16_t>{0x0101, 0x0101, 0x0103, 0x0102}));
  EXPECT_TRUE(ValidatePartyLoad(m));

  // Without a live load new kinds go to the end, in the order they were found.
  PartyMember no_live = carried({{.Item = kC, .Count = 1}, {.Item = kB, .Count = 2}});
  no_live.Carry->LiveLoad.reset();
  reconcilePartyStacks(no_live, nullptr, prior);
  EXPECT_EQ(no_live.Carry->OrderedStacks,
            (std::vector<sim::ItemStack>{{.Item = kB, .Count = 2}, {.Item = kC, .Count = 1}}));
}

TEST(PartyLoad, ExplicitOrder) {
  const PartyMember prior = carried({{.Item = kA, .Count = 1}});
  struct Case {
    std::vector<sim::ItemStack> stacks;
    bool ok;
  };
  const Case cases[] = {
      {{{.Item = kB, .Count = 1}, {}, {.Item = kA, .Count = 1}}, true},  // an empty stack is a hole
      {{{.Item = kA, .Count = 0}}, false},
      {{{.Item = {.Code = 0, .Weight = 3}, .Count = 1}}, false},
      {{{.Item = kA, .Count = 1048576}, {.Item = kB, .Count = 1}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stacks.size());
    PartyMember m = carried({{.Item = kA, .Count = 1}});
    const PartyMember untouched = m;
    const Status done = UpdatePartyLoadOrdered(m, nullptr, false, false, c.stacks, prior);
    if (!c.ok) {
      ASSERT_FALSE(done);
      EXPECT_EQ(done.error().message(), "party: invalid explicit ordered container");
      EXPECT_EQ(m, untouched);
      continue;
    }
    ASSERT_TRUE(done) << done.error().message();
    EXPECT_EQ(m.Carry->OrderedStacks, c.stacks);
    EXPECT_EQ(m.Carry->Items, (std::vector<std::uint16_t>{0x0102, 0x0101}));
    EXPECT_EQ(m.Carry->LiveLoad->Inventory.Accumulator, 45);  // B added to the pack
  }
}

TEST(PartyLoad, Validation) {
  struct Case {
    std::string name;
    std::function<void(Carry&)> change;
    std::string error;  // empty: valid
  };
  const Case cases[] = {
      {"consistent", [](Carry&) {}, ""},
      {"count", [](Carry& c) { c.ItemInstances.pop_back(); },
       "party: ordered container count differs from projection"},
      {"differs", [](Carry& c) { c.ItemInstances[0].Price = 1; },
       "party: ordered container differs from projection"},
      {"stack", [](Carry& c) { (*c.OrderedStacks)[0].Item.Code = 0; },
       "party: invalid ordered stack"},
      {"bound", [](Carry& c) { (*c.OrderedStacks)[0].Count = 1048577; },
       "party: ordered container exceeds bound"},
      {"container",
       [](Carry& c) {
         c.LiveLoad->Inventory.ContainerPresent = false;
         c.LiveLoad->Inventory.Accumulator = 0;
       },
       "party: absent container has items"},
      {"history class",
       [](Carry& c) { c.NativeHistory = NativeCarryHistory{.Class = {.Fighter = true}}; },
       "party: conflicting native history"},
      {"history basis",
       [](Carry& c) {
         NativeCarryHistory h;
         h.Basis.Body = 3;  // a body value without its presence flag
         c.NativeHistory = h;
       },
       "sim: absent native actor body has residue"},
      {"history beside a record",
       [](Carry& c) {
         c.NativeHistory = NativeCarryHistory{};
         c.LiveLoad->Inventory.Source.Class = 1;
       },
       "party: conflicting native history"},
      {"no load and no order",
       [](Carry& c) {
         c.LiveLoad.reset();
         c.OrderedStacks.reset();
         c.ItemInstances.clear();
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartyMember m = carried({{.Item = kA, .Count = 2}, {.Item = kB, .Count = 1}});
    c.change(*m.Carry);
    const Status got = ValidatePartyLoad(m);
    if (c.error.empty()) {
      EXPECT_TRUE(got) << got.error().message();
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().message(), c.error);
    }
  }
  EXPECT_TRUE(ValidatePartyLoad(PartyMember{}));
}

}  // namespace
}  // namespace vellmark::mapload
