#include <gtest/gtest.h>

#include "sim/byteform.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

ItemInstance item(std::uint16_t code) {
  return ItemInstance{.Code = code, .Price = 5};
}
ItemStack stack(std::uint16_t code, std::uint32_t count) {
  return ItemStack{item(code), count};
}

World packWorld(std::vector<ItemStack> pack) {
  World w = testkit::simWorld({testkit::simUnit(1, 1, 1)});
  w.carried[0] = std::move(pack);
  return w;
}

std::vector<std::uint8_t> form(const World& w) {
  auto b = MarshalBinary(w);
  EXPECT_TRUE(b.has_value()) << (b ? std::string() : b.error().message());
  return b ? *b : std::vector<std::uint8_t>{};
}

TEST(StackJoinTest, UnregisteredStacksMergeOrTakeTheInsertPosition) {
  World w = packWorld({stack(9, 5)});
  ASSERT_TRUE(addCarried(w, 0, {}, stack(9, 3)));
  EXPECT_EQ(w.carried[0], std::vector{stack(9, 8)});

  // A held stack of count 0 is no merge target.
  w = packWorld({stack(9, 0)});
  ASSERT_TRUE(addCarried(w, 0, {}, stack(9, 3)));
  EXPECT_EQ(w.carried[0], (std::vector{stack(9, 0), stack(9, 3)}));

  struct Case {
    std::uint32_t insert_index;
    std::vector<std::uint16_t> want;
  };
  for (const Case& c : {Case{1, {1, 4, 2, 3}}, Case{9, {1, 2, 3, 4}}}) {
    w = packWorld({stack(1, 1), stack(2, 1), stack(3, 1)});
    w.entities[0].ActorLoad = {
        .Present = true, .ContainerPresent = true, .InsertIndex = c.insert_index};
    ASSERT_TRUE(addCarried(w, 0, {}, stack(4, 1)));
    std::vector<std::uint16_t> codes;
    for (const ItemStack& s : w.carried[0]) codes.push_back(s.Item.Code);
    EXPECT_EQ(codes, c.want) << c.insert_index;
  }
}

TEST(StackJoinTest, RefusalsLeaveTheWorldAsItWas) {
  // A load record without a container takes nothing.
  World w = packWorld({stack(1, 1)});
  w.entities[0].ActorLoad = {.Present = true};
  EXPECT_FALSE(addCarried(w, 0, {}, stack(1, 1)));
  EXPECT_FALSE(addCarriedUnmerged(w, 0, stack(1, 1)).ok);
  EXPECT_EQ(w.carried[0], std::vector{stack(1, 1)});

  // A registered stack needs the registry's placement, which this world cannot give.
  w = packWorld({stack(1, 1)});
  ItemStack registered = stack(1, 1);
  registered.Item.ObjectID = 12;
  const auto plain = form(w);
  EXPECT_FALSE(addCarried(w, 0, {}, registered));
  EXPECT_EQ(form(w), plain);
}

TEST(StackJoinTest, AWrappingCountTakesANewStack) {
  World w = packWorld({stack(9, UINT32_MAX - 1)});
  ASSERT_TRUE(addCarried(w, 0, {}, stack(9, 3)));
  EXPECT_EQ(w.carried[0], (std::vector{stack(9, UINT32_MAX - 1), stack(9, 3)}));
  EXPECT_FALSE(mergeIntoHeld(w, 0, 0, 0, {}, stack(9, 3)));
  EXPECT_EQ(w.carried[0][0].Count, UINT32_MAX - 1);
}

TEST(StackJoinTest, ConstructedFormsJoin) {
  World w = packWorld({});
  const SourceEquipment weapon{.Class = 1, .DefinitionRow = 4};
  ASSERT_TRUE(DeclareItemWeights(
      w, std::vector<ItemWeight>{{.Code = 9, .Weight = 20, .Constructor = weapon}}));
  ItemInstance held = item(9);
  held.Kind = 2;
  held.Weight = 20;
  held.WeightPresent = true;
  held.SourceEquipment = weapon;
  w.carried[0] = {ItemStack{held, 2}};
  ASSERT_TRUE(addCarried(w, 0, {}, stack(9, 1)));
  EXPECT_EQ(w.carried[0], (std::vector{ItemStack{held, 3}}));

  // No merge operands: neither the effective nor the bound join finds a place.
  EXPECT_EQ(effectiveJoin(w, 0, stack(9, 1)).position, -1);
  ItemStack registered = stack(9, 1);
  registered.Item.ObjectID = 3;
  EXPECT_EQ(boundJoin(w, 0, registered).position, -1);
}

TEST(StackJoinTest, SharedNativeIdentityIsNoMergeTarget) {
  ItemInstance native = item(9);
  native.NativeRecord = NativeItemRecord{.Class = 1, .Token = {.Identity = 77}};
  World w = packWorld({ItemStack{native, 1}});
  EXPECT_EQ(firstMergeableHeld(w, 0, ItemStack{native, 1}), 0);
  w.equipment[0][2] = native;
  EXPECT_EQ(firstMergeableHeld(w, 0, ItemStack{native, 1}), -1);
}

}  // namespace
}  // namespace vellmark::sim
