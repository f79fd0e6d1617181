#include <gtest/gtest.h>

#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

const ItemInstance kSword{.Code = 0x0109, .Kind = 2, .Price = 300};

ItemStack stack(ItemInstance item, std::uint32_t count) {
  return ItemStack{std::move(item), count};
}

TEST(HoldingsTest, FoldMergesUnregisteredStacksOnly) {
  ItemInstance registered = kSword;
  registered.ObjectID = 4;
  const std::vector<ItemStack> in = {stack(kSword, 1), stack(kSword, 2), stack(registered, 1),
                                     stack(kSword, 0), stack(registered, 1)};
  EXPECT_EQ(foldContainer(in),
            (std::vector<ItemStack>{stack(kSword, 3), stack(registered, 1), stack(registered, 1)}));

  // Records equal under the join rule but not in every field stay apart.
  ItemInstance a = kSword, b = kSword;
  a.NativeRecord = NativeItemRecord{.Token = {.Identity = 1}};
  b.NativeRecord = NativeItemRecord{.Token = {.Identity = 2}};
  EXPECT_EQ(foldContainer(std::vector{stack(a, 1), stack(b, 1)}).size(), 2u);

  // A fold whose sum would wrap keeps the units in a second stack.
  const auto big = foldContainer(std::vector{stack(kSword, UINT32_MAX), stack(kSword, 2)});
  EXPECT_EQ(big, (std::vector{stack(kSword, UINT32_MAX), stack(kSword, 2)}));

  const ItemInstance items[] = {kSword, kSword};
  EXPECT_EQ(FoldItems(items), std::vector{stack(kSword, 2)});
  EXPECT_EQ(expandItems(std::vector{stack(kSword, 2), stack(registered, 0), stack(registered, 1)}),
            (std::vector<ItemInstance>{kSword, kSword, registered}));
  const std::uint16_t codes[] = {3, 0, 5};
  EXPECT_EQ(appendCodes({}, codes),
            (std::vector{stack(ItemInstance{.Code = 3}, 1), stack(ItemInstance{.Code = 5}, 1)}));
  EXPECT_TRUE(hasNullOrderedSlot(std::vector{stack(kSword, 1), ItemStack{}}));
  EXPECT_FALSE(hasNullOrderedSlot(std::vector{stack(kSword, 0)}));
}

TEST(HoldingsTest, CodeFoldAgreesWithTheItemFold) {
  const std::vector<std::vector<std::uint16_t>> cases = {{},
                                                         {0, 0},
                                                         {7},
                                                         {3, 5, 3, 0, 5, 3},
                                                         {9, 8, 7, 8, 9, 0xFFFF, 1, 0xFFFF},
                                                         {4, 4, 4, 6, 6, 4, 4, 0, 6, 6, 0, 0, 4}};
  for (const auto& codes : cases) {
    EXPECT_EQ(foldCodes(codes), foldContainer(appendCodes({}, codes)))
        << ::testing::PrintToString(codes);
  }
  const std::uint16_t mixed[] = {3, 5, 3, 0, 3};
  EXPECT_EQ(foldCodes(mixed),
            (std::vector{stack(ItemInstance{.Code = 3}, 3), stack(ItemInstance{.Code = 5}, 1)}));
}

TEST(HoldingsTest, Purses) {
  World w = testkit::simWorld({});
  EXPECT_TRUE(SetPurse(w, 49, 70));
  EXPECT_EQ(Purse(w, 49), 70u);
  EXPECT_FALSE(SetPurse(w, 50, 1));
  EXPECT_EQ(Purse(w, 50), 0u);
}

TEST(ItemWeightTest, RowsFoldAndConflict) {
  const SourceEquipment weapon{.Class = 1, .DefinitionRow = 2};
  auto rows = normaliseItemWeights(
      std::vector<ItemWeight>{{.Code = 5, .Weight = 10},
                              {.Code = 0, .Weight = 3},
                              {.Code = 2, .Weight = 1},
                              {.Code = 5, .Weight = 10, .Constructor = weapon}});
  ASSERT_TRUE(rows);
  EXPECT_EQ(*rows, (std::vector<ItemWeight>{{.Code = 2, .Weight = 1},
                                            {.Code = 5, .Weight = 10, .Constructor = weapon}}));

  struct Case {
    std::vector<ItemWeight> rows;
    const char* error;
  };
  const Case cases[] = {
      {{{.Code = 5, .Weight = 10}, {.Code = 5, .Weight = 12}},
       "sim: item code 5 is declared at weight 10 and at weight 12"},
      {{{.Code = 5, .Weight = 1, .Constructor = weapon},
        {.Code = 5, .Weight = 1, .Constructor = {.Class = 2}}},
       "sim: item code 5 has conflicting constructors"},
      {{{.Code = 5, .Constructor = {.Class = 1, .Spell = {.Present = true}}}},
       "sim: item constructor carries instance-only state"},
  };
  for (const Case& c : cases) {
    auto r = normaliseItemWeights(c.rows);
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error().message(), c.error);
  }

  // Declaring keeps the table when the rows conflict.
  World w = testkit::simWorld({testkit::simUnit(1, 1, 1)});
  ASSERT_TRUE(DeclareItemWeights(w, std::vector<ItemWeight>{{.Code = 5, .Weight = 10}}));
  EXPECT_FALSE(DeclareItemWeights(w, std::vector<ItemWeight>{{.Code = 5, .Weight = 11}}));
  EXPECT_EQ(w.itemWeights, (std::vector<ItemWeight>{{.Code = 5, .Weight = 10}}));
}

TEST(ItemWeightTest, TableWeightsAndLoads) {
  World w = testkit::simWorld({testkit::simUnit(1, 1, 1)});
  ASSERT_TRUE(DeclareItemWeights(
      w, std::vector<ItemWeight>{{.Code = 2, .Weight = 70000},
                                 {.Code = 3, .Weight = 70000, .Constructor = {.Class = 2}},
                                 {.Code = 10, .Weight = 10},
                                 {.Code = 4, .Weight = 4}}));
  EXPECT_EQ(itemWeightOf(w, 1), 0);
  EXPECT_EQ(itemWeightOf(w, 2), 70000);
  EXPECT_EQ(itemWeightOf(w, 3), 4464);
  EXPECT_EQ(itemConstructor(w, 3).Class, 2);
  EXPECT_EQ(itemConstructor(w, 2).Class, 0);

  const ItemInstance ten{.Code = 10};
  w.carried[0] = {stack(ten, 1), stack(ten, 2), stack(ten, 3)};
  for (int slot = 0; slot < 5; ++slot) w.equipment[0][slot] = ItemInstance{.Code = 4};
  EXPECT_EQ(containerWeight(w, 0), 60);
  EXPECT_EQ(wornWeight(w, 0), 20);
  recomputeLoad(w, 0);
  EXPECT_EQ(w.entities[0].Load, 50);

  // Past 64000 in the pack the load is fixed.
  w.carried[0] = {stack(ItemInstance{.Code = 1, .Weight = 1, .WeightPresent = true}, 63999)};
  EXPECT_EQ(loadOf(w, 0), 20 + 31999);
  w.carried[0][0].Count = 64000;
  EXPECT_EQ(loadOf(w, 0), 32000);
  // A unit with a load record keeps its own.
  w.entities[0].ActorLoad.Present = true;
  w.entities[0].Load = 7;
  recomputeLoad(w, 0);
  EXPECT_EQ(w.entities[0].Load, 7);
}

}  // namespace
}  // namespace vellmark::sim
