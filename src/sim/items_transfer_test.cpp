#include <gtest/gtest.h>

#include "sim/byteform.h"
#include "sim/itempass.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

ItemInstance item(std::uint16_t code, std::int32_t price = 5) {
  return ItemInstance{.Code = code, .Price = price};
}

// Two units of player 1 at (2,2) and (5,5) and a sack of 40 gold and two items at (3,4), in the
// first or the second game.
World holdingsWorld(std::uint8_t dialect) {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2), testkit::simUnit(2, 5, 5)},
                              testkit::dialectScript(static_cast<ScriptDialect>(dialect)));
  w.carried[0] = {ItemStack{item(9), 4}, ItemStack{item(7), 1}};
  EXPECT_TRUE(pourSack(w, 3, 4, 40, std::vector{item(7), item(8)}));
  EXPECT_TRUE(DeclareItemWeights(
      w, std::vector<ItemWeight>{{.Code = 7, .Weight = 10}, {.Code = 9, .Weight = 2}}));
  return w;
}

std::vector<std::uint8_t> form(const World& w) {
  auto b = MarshalBinary(w);
  EXPECT_TRUE(b.has_value()) << (b ? std::string() : b.error().message());
  return b ? *b : std::vector<std::uint8_t>{};
}

std::string errorOf(const Status& st) {
  return st ? std::string() : st.error().message();
}

TEST(HoldingTransferTest, RefusalsLeaveTheWorldByteIdentical) {
  using Op = std::function<Status(World&)>;
  using Setup = std::function<void(World&)>;
  const Setup none = [](World&) {};
  struct Case {
    Setup setup;
    Op op;
    const char* error;
  };
  const Case cases[] = {
      {none, [](World& w) { return MoveCarried(w, 3, 2, 9, 1); },
       "sim: MoveCarried names source entity 3, which this world does not hold"},
      {none, [](World& w) { return MoveCarried(w, 1, 3, 9, 1); },
       "sim: MoveCarried names destination entity 3, which this world does not hold"},
      {none, [](World& w) { return MoveCarried(w, 1, 2, 9, 0); },
       "sim: MoveCarried needs a nonzero item code and count"},
      {none, [](World& w) { return MoveCarried(w, 1, 2, 0x11, 1); },
       "sim: entity 1 carries no code 0x0011"},
      {none, [](World& w) { return MoveCarried(w, 1, 2, 9, 5); },
       "sim: entity 1 carries 4 of code 0x0009, fewer than the requested 5"},
      {[](World& w) { w.entities[1].ActorLoad = {.Present = true}; },
       [](World& w) { return MoveCarried(w, 1, 2, 9, 1); },
       "sim: destination actor 2 has no container"},
      {[](World& w) { w.carried[0][0].Item.ObjectID = 6; },
       [](World& w) { return MoveCarried(w, 1, 2, 9, 4); },
       "sim: whole item transfer is unsupported"},
      {none, [](World& w) { return TakeSack(w, 4, 3, 4); },
       "sim: TakeSack names entity 4, which this world does not hold"},
      {none, [](World& w) { return TakeSack(w, 1, 4, 3); },
       "sim: TakeSack names (4,3), which holds no sack"},
      {[](World& w) { w.entities[0].Owner = 50; }, [](World& w) { return TakeSack(w, 1, 3, 4); },
       "sim: entity 1's owner 50 is at or past relationSlots (50), which has no purse to credit"},
      {[](World& w) {
         w.sacks[0].Items = {7, 9};
       },
       [](World& w) { return TakeSack(w, 1, 3, 4); },
       "sack at (3,4) has conflicting item representations"},
      {[](World& w) { w.sacks[0].ItemInstances[1].ObjectID = 3; },
       [](World& w) { return TakeSack(w, 1, 3, 4); },
       "sim: Sack item split: sim: registered sack items are not available yet"},
  };
  for (std::uint8_t dialect : {0, 1}) {
    for (const Case& c : cases) {
      World w = holdingsWorld(dialect);
      c.setup(w);
      const World before = w;
      Status st = c.op(w);
      EXPECT_EQ(errorOf(st), c.error) << int(dialect);
      // Load records and registered items have no byte form yet: there the holdings are compared.
      if (!MarshalBinary(before)) {
        EXPECT_EQ(w.carried, before.carried) << c.error;
        EXPECT_EQ(w.sacks, before.sacks) << c.error;
        EXPECT_EQ(w.purses, before.purses) << c.error;
      } else {
        EXPECT_EQ(form(w), form(before)) << c.error;
      }
    }
  }
}

TEST(HoldingTransferTest, MoveCarried) {
  for (std::uint8_t dialect : {0, 1}) {
    World w = holdingsWorld(dialect);
    ASSERT_TRUE(MoveCarried(w, 1, 2, 9, 3));
    EXPECT_EQ(w.carried[0], (std::vector{ItemStack{item(9), 1}, ItemStack{item(7), 1}}));
    EXPECT_EQ(w.carried[1], (std::vector{ItemStack{item(9), 3}}));
    EXPECT_EQ(w.entities[0].Load, 10 / 2 + 2 / 2);
    EXPECT_EQ(w.entities[1].Load, 6 / 2);
    // The rest of the stack merges into the one the destination now holds.
    ASSERT_TRUE(MoveCarried(w, 1, 2, 9, 1));
    EXPECT_EQ(w.carried[0], (std::vector{ItemStack{item(7), 1}}));
    EXPECT_EQ(w.carried[1], (std::vector{ItemStack{item(9), 4}}));
    const auto same = form(w);
    ASSERT_TRUE(MoveCarried(w, 2, 2, 9, 1));
    EXPECT_EQ(form(w), same);
  }
}

TEST(HoldingTransferTest, TakeSack) {
  for (std::uint8_t dialect : {0, 1}) {
    World w = holdingsWorld(dialect);
    ASSERT_TRUE(SetPurse(w, 1, 5));
    ASSERT_TRUE(TakeSack(w, 2, 3, 4)) << int(dialect);
    EXPECT_TRUE(w.sacks.empty());
    EXPECT_EQ(Purse(w, 1), 45u);
    EXPECT_EQ(w.carried[1], (std::vector{ItemStack{item(7), 1}, ItemStack{item(8), 1}}));
    EXPECT_EQ(w.entities[1].Load, 5);
  }
  // Gold past the purse's 32 bits leaves it full.
  World w = holdingsWorld(0);
  ASSERT_TRUE(SetPurse(w, 1, UINT32_MAX - 10));
  ASSERT_TRUE(TakeSack(w, 1, 3, 4));
  EXPECT_EQ(Purse(w, 1), UINT32_MAX);
  // The unit's own item 7 and the sack's join.
  EXPECT_EQ(w.carried[0],
            (std::vector{ItemStack{item(9), 4}, ItemStack{item(7), 2}, ItemStack{item(8), 1}}));
}

TEST(HoldingTransferTest, DropAll) {
  World w = holdingsWorld(1);
  dropAll(w, 0);
  EXPECT_TRUE(w.carried[0].empty());
  EXPECT_EQ(w.entities[0].Load, 0);
  ASSERT_TRUE(sackAt(w, 2, 2));
  EXPECT_EQ(groundSackAt(w, 2, 2)->Items, (std::vector<std::uint16_t>{9, 9, 9, 9, 7}));
  EXPECT_NE(w.sacks[0].runtimeID, 0u);

  // Worn items stay on, and a unit that carries nothing leaves no sack.
  World worn = holdingsWorld(0);
  worn.equipment[1][0] = item(0x0109);
  const auto before = form(worn);
  dropAll(worn, 1);
  EXPECT_FALSE(sackAt(worn, 5, 5));
  EXPECT_EQ(form(worn), before);
}

TEST(GroundSackTest, NormaliseAndPour) {
  auto sacks = normaliseSacks(
      8, 8,
      {Sack{.X = 1, .Y = 2, .Gold = 3, .Items = {5}}, Sack{.X = 6, .Y = 0, .Items = {4}},
       Sack{.X = 1, .Y = 2, .Gold = 4, .ItemInstances = {item(6)}}});
  ASSERT_TRUE(sacks);
  ASSERT_EQ(sacks->size(), 2u);
  EXPECT_EQ((*sacks)[0].X, 6);
  EXPECT_EQ((*sacks)[1].Gold, 7u);
  EXPECT_EQ((*sacks)[1].Items, (std::vector<std::uint16_t>{5, 6}));

  struct Case {
    std::vector<Sack> in;
    const char* error;
  };
  const Case cases[] = {
      {{Sack{.X = 8, .Y = 0}}, "sack at (8,0) is outside 8x8"},
      {{Sack{.X = 1, .Y = 1, .ObjectID = 2}, Sack{.X = 1, .Y = 1}},
       "sack at (1,1) has conflicting object identities"},
      {{Sack{.X = 1, .Y = 1, .ItemInstances = {ItemInstance{.Code = 2, .Weight = 3}}}},
       "absent item weight has residue 3"},
  };
  for (const Case& c : cases) {
    auto r = normaliseSacks(8, 8, c.in);
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error().message(), c.error);
  }

  World w = holdingsWorld(0);
  ASSERT_TRUE(pourSack(w, 3, 4, 10, std::vector{item(1, 100)}));
  ASSERT_TRUE(pourSack(w, 0, 1, 0, {}));
  EXPECT_EQ(w.sacks.front().X, 0);
  EXPECT_EQ(SackValue(w, 3, 4), 50 + 5 + 5 + 100);
  EXPECT_FALSE(SackValue(w, 3, 3).has_value());
  // Gold poured past a sack's 32 bits leaves it full.
  ASSERT_TRUE(pourSack(w, 0, 1, UINT32_MAX, {}));
  ASSERT_TRUE(pourSack(w, 0, 1, 2, {}));
  EXPECT_EQ(w.sacks.front().Gold, UINT32_MAX);
  // Public sacks carry instances only where an item is more than its code.
  EXPECT_TRUE(Sacks(w)[0].ItemInstances.empty());
  EXPECT_EQ(Sacks(w)[1].ItemInstances.size(), 3u);

  w.build.DeathSackCap = 3;
  EXPECT_TRUE(deathSackRefuses(w, 3, 4));
  w.build.DeathSackCap = 4;
  EXPECT_FALSE(deathSackRefuses(w, 3, 4));
}

TEST(LoadBracketTest, RecordsFollowTheComputedWeights) {
  struct Case {
    ActorLoad load;
    std::int32_t want;
  };
  for (const Case& c :
       {Case{{.Present = true, .OwnWeight = 120, .ContainerPresent = true, .Accumulator = 63999},
             32119},
        Case{{.Present = true, .OwnWeight = 120, .ContainerPresent = true, .Accumulator = 64000},
             32000},
        Case{{.Present = true, .OwnWeight = 120, .ContainerPresent = true, .Accumulator = -3}, 119},
        Case{{.Present = true, .OwnWeight = 120, .Accumulator = 500}, 120}}) {
    EXPECT_EQ(CurrentLoad(c.load), c.want);
  }
  EXPECT_EQ(Validate(ActorLoad{.OwnWeight = 1})->message(), "sim: absent actor load has residue");
  EXPECT_EQ(Validate(ActorLoad{.Present = true, .InsertIndex = 1})->message(),
            "sim: absent actor container has residue");

  World w = holdingsWorld(0);
  Entity& e = w.entities[0];
  e.ActorLoad = {.Present = true, .OwnWeight = 3, .ContainerPresent = true, .Accumulator = 300};
  e.Capacity = 100;
  e.Load = 153;
  e.HumanMovement = {
      .Present = true, .RawSpeed = 9, .NativeSpeed = e.Speed, .Load = 153, .Capacity = 100};
  LoadBefore before = beginLoadMutation(w, 0);
  w.carried[0][1].Count = 0;  // one item of weight 10 leaves the pack
  ASSERT_TRUE(finishLoadMutation(w, 0, before));
  EXPECT_EQ(w.entities[0].ActorLoad.Accumulator, 290);
  EXPECT_EQ(w.entities[0].Load, 148);
  EXPECT_TRUE(w.entities[0].HumanMovement.Present);
  EXPECT_EQ(w.entities[0].HumanMovement.Load, 148);
  // Crossing a whole capacity drops the taken-over speed word.
  before = beginLoadMutation(w, 0);
  w.carried[0][0].Count = 0;
  w.equipment[0][0] = ItemInstance{.Code = 9, .Weight = 60, .WeightPresent = true};
  ASSERT_TRUE(finishLoadMutation(w, 0, before));
  EXPECT_EQ(w.entities[0].ActorLoad.OwnWeight, 63);
  EXPECT_EQ(w.entities[0].Load, 63 + 282 / 2);
  EXPECT_FALSE(w.entities[0].HumanMovement.Present);
}

}  // namespace
}  // namespace vellmark::sim
