#include <gtest/gtest.h>

#include "sim/byteform.h"
#include "sim/helpers_test.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

const ItemInstance kSword{.Code = 5, .Kind = 2, .Price = 300};
const ItemInstance kShield{.Code = 7, .Kind = 2, .Price = 120};

ItemInstance code(std::uint16_t c) {
  return ItemInstance{.Code = c};
}

// A container-less load record: the unit keeps the game's bookkeeping but has no pack.
ActorLoadSnapshot packless() {
  return ActorLoadSnapshot{.Inventory = {.Present = true, .OwnWeight = 4}, .Load = 4};
}

TEST(StockTest, NormalisingBuildsPacksAndWornSlots) {
  const Entity units[] = {Entity{.ID = 3}, Entity{.ID = 8}};
  struct Case {
    const char* name;
    Stock stock;
    std::vector<ItemStack> pack;  // of unit 3
  };
  const Case cases[] = {
      {"codes only, folded", Stock{.ID = 3, .Items = {5, 0, 7, 5}}, {{code(5), 2}, {code(7), 1}}},
      {"items and codes, the code-0 item dropped",
       Stock{.ID = 3, .Items = {5, 0, 7}, .ItemInstances = {kSword, code(0), kShield}},
       {{kSword, 1}, {kShield, 1}}},
      {"items folded by the join rule",
       Stock{.ID = 3, .ItemInstances = {kSword, kShield, kSword}},
       {{kSword, 2}, {kShield, 1}}},
      {"ordered and empty", Stock{.ID = 3, .OrderedStacks = std::vector<ItemStack>{}}, {}},
      {"ordered stacks stay unfolded, null slots kept",
       Stock{.ID = 3,
             .OrderedStacks = std::vector<ItemStack>{{kSword, 1}, {}, {kSword, 1}},
             .ItemInstances = {kSword, kSword}},
       {{kSword, 1}, {}, {kSword, 1}}},
  };
  for (const Case& c : cases) {
    auto h = normaliseHoldings(units, std::span(&c.stock, 1));
    ASSERT_TRUE(h) << c.name << ": " << h.error().message();
    EXPECT_EQ(h->carried[0], c.pack) << c.name;
    EXPECT_TRUE(h->carried[1].empty()) << c.name;
  }

  // Worn slots from codes, from items, and from items when the codes are all zero.
  Stock worn{.ID = 8};
  worn.Equipped[0] = 5;
  worn.Equipped[3] = 7;
  auto h = normaliseHoldings(units, std::span(&worn, 1));
  ASSERT_TRUE(h) << h.error().message();
  WornSlots want{};
  want[0] = code(5);
  want[3] = code(7);
  EXPECT_EQ(h->equipment[1], want);
  worn.EquippedItems[0] = kSword;
  worn.EquippedItems[3] = kShield;
  want[0] = kSword;
  want[3] = kShield;
  h = normaliseHoldings(units, std::span(&worn, 1));
  ASSERT_TRUE(h) << h.error().message();
  EXPECT_EQ(h->equipment[1], want);
  worn.Equipped = {};
  h = normaliseHoldings(units, std::span(&worn, 1));
  ASSERT_TRUE(h) << h.error().message();
  EXPECT_EQ(h->equipment[1], want);
}

TEST(StockTest, NormalisingRefusals) {
  const Entity units[] = {Entity{.ID = 3}};
  ItemInstance unweighed = kSword;
  unweighed.Weight = 3;
  Stock worn_conflict{.ID = 3};
  worn_conflict.Equipped[2] = 7;
  worn_conflict.EquippedItems[2] = kSword;
  Stock worn_weight{.ID = 3};
  worn_weight.EquippedItems[11] = unweighed;
  ActorLoadSnapshot loose = packless();
  loose.Inventory.Present = false;
  loose.Inventory.OwnWeight = 0;
  struct Case {
    Stock stock;
    const char* error;
  };
  const Case cases[] = {
      {Stock{.ID = 4}, "sim: stock names entity 4, which this world does not hold"},
      {Stock{.ID = 3, .Items = {5, 7}, .ItemInstances = {kSword, kShield, kSword}},
       "sim: stock for entity 3 has conflicting item representations"},
      {Stock{.ID = 3, .Items = {5, 5}, .ItemInstances = {kSword, kShield}},
       "sim: stock for entity 3 has conflicting item representations"},
      {Stock{.ID = 3, .ItemInstances = {unweighed}}, "absent item weight has residue 3"},
      {worn_weight, "absent item weight has residue 3"},
      {Stock{.ID = 3, .OrderedStacks = std::vector<ItemStack>{}, .ItemInstances = {kSword}},
       "sim: entity 3: ordered container omits stock units"},
      {Stock{.ID = 3,
             .OrderedStacks = std::vector<ItemStack>{{kSword, 2}},
             .ItemInstances = {kSword, kShield}},
       "sim: entity 3: ordered container disagrees with stock instance 1"},
      {Stock{.ID = 3,
             .OrderedStacks = std::vector<ItemStack>{{kSword, 3}},
             .ItemInstances = {kSword, kSword}},
       "sim: entity 3: ordered container quantity exceeds stock projection"},
      {Stock{.ID = 3,
             .OrderedStacks = std::vector<ItemStack>{{ItemInstance{.Price = 4}, 0}, {kSword, 1}},
             .ItemInstances = {kSword}},
       "sim: entity 3: invalid null ordered stock slot"},
      // A stack and an item that differ only in the native record's identity are not one unit.
      {Stock{.ID = 3,
             .OrderedStacks = std::vector<ItemStack>{{kSword, 1}},
             .ItemInstances = {ItemInstance{
                 .Code = 5, .Kind = 2, .Price = 300, .NativeRecord = NativeItemRecord{}}}},
       "sim: entity 3: ordered container disagrees with stock instance 0"},
      {worn_conflict, "sim: stock for entity 3 has conflicting equipment representations"},
      {Stock{.ID = 3, .LoadState = packless(), .Items = {5}},
       "sim: absent stock container carries items"},
      {Stock{.ID = 3, .LoadState = loose}, "sim: live actor load lacks bookkeeping"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(messageOf(normaliseHoldings(units, std::span(&c.stock, 1))), c.error);
  }
  // A container-less record with an empty pack passes.
  const Stock empty{.ID = 3, .LoadState = packless()};
  EXPECT_EQ(messageOf(normaliseHoldings(units, std::span(&empty, 1))), "");
}

// Unit 1 carries swords and wears a code-only ring; unit 2 holds nothing; unit 3 carries
// code-only items only.
World stockWorld(std::uint8_t dialect) {
  World w = testkit::simWorld(
      {testkit::simUnit(1, 2, 2), testkit::simUnit(2, 4, 4), testkit::simUnit(3, 6, 6)},
      testkit::dialectScript(static_cast<ScriptDialect>(dialect)));
  w.carried[0] = {{kSword, 2}, {code(9), 1}};
  w.equipment[0][4] = code(11);
  w.carried[2] = {{code(9), 3}};
  return w;
}

TEST(StockTest, ReadOutAndAccessors) {
  const World w = stockWorld(0);
  const std::vector<Stock> stocks = Stocks(w);
  ASSERT_EQ(stocks.size(), 2u);
  const Stock& a = stocks[0];
  EXPECT_EQ(a.ID, 1u);
  EXPECT_EQ(a.OrderedStacks, w.carried[0]);
  EXPECT_EQ(a.Items, (std::vector<std::uint16_t>{5, 5, 9}));
  EXPECT_EQ(a.ItemInstances, (std::vector{kSword, kSword, code(9)}));
  EXPECT_EQ(a.Equipped[4], 11);
  EXPECT_EQ(a.EquippedItems, WornSlots{}) << "code-only worn items travel as codes";
  EXPECT_FALSE(a.LoadState);
  const Stock& c = stocks[1];
  EXPECT_EQ(c.ID, 3u);
  EXPECT_EQ(c.Items, (std::vector<std::uint16_t>{9, 9, 9}));
  EXPECT_TRUE(c.ItemInstances.empty()) << "code-only packs travel as codes";

  // What is read out builds the same holdings again.
  auto h = normaliseHoldings(w.entities, stocks);
  ASSERT_TRUE(h) << h.error().message();
  EXPECT_EQ(h->carried, w.carried);
  EXPECT_EQ(h->equipment, w.equipment);

  EXPECT_EQ(Carried(w, 1), std::pair(std::vector<std::uint16_t>{5, 5, 9}, true));
  EXPECT_EQ(Carried(w, 2), std::pair(std::vector<std::uint16_t>{}, true));
  EXPECT_EQ(Carried(w, 4), std::pair(std::vector<std::uint16_t>{}, false));
  EXPECT_EQ(CarriedItems(w, 3), std::pair(std::vector{code(9), code(9), code(9)}, true));
  EXPECT_FALSE(CarriedItems(w, 7).second);

  // A unit with only a load record is read out, with its snapshot.
  World loaded = w;
  loaded.entities[1].ActorLoad = {.Present = true, .ContainerPresent = true};
  const std::vector<Stock> more = Stocks(loaded);
  ASSERT_EQ(more.size(), 3u);
  EXPECT_EQ(more[1].ID, 2u);
  EXPECT_EQ(more[1].LoadState, CurrentActorLoad(loaded, loaded.entities[1]));
  EXPECT_FALSE(more[1].OrderedStacks);
}

TEST(StockTest, ReplaceStock) {
  for (std::uint8_t dialect : {0, 1}) {
    World w = stockWorld(dialect);
    ASSERT_TRUE(DeclareItemWeights(
        w, std::vector<ItemWeight>{{.Code = 5, .Weight = 8}, {.Code = 7, .Weight = 20}}));
    Stock s{.ID = 2, .ItemInstances = {kShield, kShield}};
    s.EquippedItems[0] = kSword;
    ASSERT_TRUE(ReplaceStock(w, s));
    EXPECT_EQ(w.carried[1], (std::vector{ItemStack{kShield, 2}}));
    EXPECT_EQ(w.equipment[1][0], kSword);
    EXPECT_EQ(w.entities[1].Load, 8 + 40 / 2) << "worn weight and half the pack";
    // An empty record clears the unit's holdings.
    ASSERT_TRUE(ReplaceStock(w, Stock{.ID = 2}));
    EXPECT_TRUE(w.carried[1].empty());
    EXPECT_EQ(w.equipment[1], WornSlots{});
    EXPECT_EQ(w.entities[1].Load, 0);
  }
}

TEST(StockTest, ReplaceStockRestoresTheLoadRecord) {
  World w = stockWorld(1);
  ActorLoadSnapshot snap{
      .Inventory = {.Present = true, .OwnWeight = 6, .ContainerPresent = true, .Accumulator = 30},
      .Load = 21,
      .Capacity = 50,
      .Speed = 9,
      .HealthHundredths = 40};
  ASSERT_TRUE(ReplaceStock(w, Stock{.ID = 3, .LoadState = snap, .Items = {5}}));
  EXPECT_EQ(w.carried[2], (std::vector{ItemStack{code(5), 1}}));
  EXPECT_EQ(CurrentActorLoad(w, w.entities[2]), snap);
}

TEST(StockTest, ReplaceStockRefusalsLeaveTheWorldAsItWas) {
  using Setup = std::function<void(World&)>;
  struct Case {
    const char* name;
    Setup setup;
    Stock stock;
  };
  const Setup none = [](World&) {};
  const Case cases[] = {
      {"unknown unit", none, Stock{.ID = 4}},
      {"a registered stack held", [](World& w) { w.carried[0][1].Item.ObjectID = 12; },
       Stock{.ID = 1}},
      {"a registered item worn", [](World& w) { w.equipment[0][4].ObjectID = 12; }, Stock{.ID = 1}},
      {"a game-form record and no snapshot",
       [](World& w) { w.entities[0].ActorLoad = {.Present = true, .Source = {.Class = 1}}; },
       Stock{.ID = 1}},
      {"a bad record", none, Stock{.ID = 1, .Items = {5}, .ItemInstances = {kShield}}},
      {"items for a unit with no container",
       [](World& w) { w.entities[1].ActorLoad = {.Present = true}; }, Stock{.ID = 2, .Items = {5}}},
      {"items for a snapshot with no container", none,
       Stock{.ID = 2, .LoadState = packless(), .Items = {5}}},
  };
  for (std::uint8_t dialect : {0, 1}) {
    for (const Case& c : cases) {
      World w = stockWorld(dialect);
      c.setup(w);
      const World before = w;
      EXPECT_FALSE(ReplaceStock(w, c.stock)) << c.name;
      EXPECT_EQ(w.carried, before.carried) << c.name;
      EXPECT_EQ(w.equipment, before.equipment) << c.name;
      EXPECT_EQ(w.entities, before.entities) << c.name;
      if (auto form = MarshalBinary(before)) {
        EXPECT_EQ(MarshalBinary(w).value(), *form) << c.name;
      }
    }
  }
}

// A world made from stocks whose records carry load snapshots: each unit takes its snapshot
// over its computed load, and the world's byte form carries the records.
TEST(StockTest, WorldCreationTakesLoadStates) {
  Entity a = testkit::simUnit(1, 2, 2);
  Entity b = testkit::simUnit(2, 4, 4);
  const Entity units[] = {a, b};
  WorldSetup setup;
  ActorLoadSnapshot held{.Inventory = {.Present = true,
                                       .OwnWeight = 10,
                                       .ContainerPresent = true,
                                       .InsertIndex = 1,
                                       .Accumulator = 50},
                         .Load = 35,
                         .Capacity = 100};
  setup.Stock = {Stock{.ID = 1, .LoadState = held, .ItemInstances = {kSword, kSword}},
                 Stock{.ID = 2, .LoadState = packless()}};
  auto w = NewStructuredWorld(1, 8, 8, 0, units, nullptr, setup);
  ASSERT_TRUE(w) << messageOf(w);
  EXPECT_EQ(w->carried[0], (std::vector{ItemStack{kSword, 2}}));
  EXPECT_EQ(CurrentActorLoad(*w, w->entities[0]), held);
  EXPECT_EQ(CurrentActorLoad(*w, w->entities[1]), packless());
  EXPECT_EQ(w->entities[0].Load, 35) << "the snapshot's load, not the computed one";
  auto form = MarshalBinary(*w);
  ASSERT_TRUE(form) << messageOf(form);
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *form));
  EXPECT_EQ(back.entities, w->entities);

  // A snapshot without a container and a pack to go with it is refused.
  setup.Stock[1].Items = {5};
  EXPECT_EQ(messageOf(NewStructuredWorld(1, 8, 8, 0, units, nullptr, setup)),
            "sim: absent stock container carries items");
}

}  // namespace
}  // namespace vellmark::sim
