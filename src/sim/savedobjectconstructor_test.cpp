#include <gtest/gtest.h>

#include "sim/items_registry.h"
#include "sim/savedobjectsworld.h"
#include "sim/world.h"
#include "testkit/savedobjects_builder.h"
#include "testkit/savedobjects_world.h"

namespace vellmark::sim {
namespace {

using testkit::savedRegistryWorld;

std::string messageOf(const Result<ConstructedSavedItem>& r) {
  return r ? "" : r.error().message();
}

// Hands out identities from 20 on and tokens keyed 100 and up.
SavedObjectAllocator counting(SavedObjectID& next) {
  return [&next]() -> Result<SavedAllocation> {
    SavedAllocation a{.ID = next};
    a.Token.Identity = static_cast<std::uint32_t>(100 + next);
    ++next;
    return a;
  };
}

ItemStack weapon(std::uint8_t equipment_class) {
  ItemStack s{
      ItemInstance{.Code = 0x0101, .Kind = 2, .Price = 30, .Weight = 4, .WeightPresent = true}, 1};
  s.Item.Effects = {
      {.Kind = 6, .Operand = 1}, {.Kind = 7, .Operand = 2}, {.Kind = 9, .Operand = 3}};
  s.Item.SourceEquipment = {.Class = equipment_class,
                            .DefinitionRow = 5,
                            .Spell = {.Present = true, .ID = 4, .Range = 2, .ManaCost = 6}};
  return s;
}

TEST(SavedConstruction, AWeaponWithEffectsAndASpell) {
  SavedObjectID next = 20;
  auto made = ConstructSavedItem(counting(next), weapon(1));
  ASSERT_TRUE(made) << messageOf(made);
  const SavedItemObject& item = made->Item;
  EXPECT_EQ(item.ID, 20u);
  EXPECT_EQ(item.Origin.Kind, SavedOriginGenerated);
  EXPECT_EQ(item.InFlight, 1u);
  EXPECT_EQ(item.Value.Item.ObjectID, 20u);
  EXPECT_EQ(item.Token.T0C, 5);
  EXPECT_EQ(item.Token.T1C, 30u);
  EXPECT_EQ(item.Token.Identity, 120u);
  EXPECT_EQ(item.Effects, (std::vector<SavedObjectID>{21, 22, 23}));
  ASSERT_EQ(made->Effects.size(), 3u);
  EXPECT_EQ(made->Effects[2].Value.Operand, 3u);
  EXPECT_EQ(made->Effects[2].Token.Identity, 123u);
  ASSERT_TRUE(made->Spell);
  EXPECT_EQ(item.Spell, 24u);
  EXPECT_EQ(made->Spell->This, 124u);
  EXPECT_EQ(made->Spell->Value, weapon(1).Item.SourceEquipment.Spell);
}

TEST(SavedConstruction, RefusedStacks) {
  struct Case {
    const char* name;
    ItemStack stack;
    const char* want;
  };
  ItemStack zero = weapon(1);
  zero.Count = 0;
  ItemStack wide = weapon(1);
  wide.Count = 65536;
  ItemStack bound = weapon(1);
  bound.Item.ObjectID = 3;
  ItemStack weightless = weapon(1);
  weightless.Item.WeightPresent = false;
  weightless.Item.Weight = 0;
  ItemStack many = weapon(1);
  many.Item.Effects.resize(4097);
  const Case cases[] = {
      {"no units", zero, "sim: generated Item lacks bounded explicit operands"},
      {"past 65535 units", wide, "sim: generated Item lacks bounded explicit operands"},
      {"already bound", bound, "sim: generated Item lacks bounded explicit operands"},
      {"no weight", weightless, "sim: generated Item lacks bounded explicit operands"},
      {"4097 effects", many, "sim: generated Item lacks bounded explicit operands"},
      {"class 4", weapon(4), "sim: generated Item has unsupported concrete class"},
      {"a spell on armour", weapon(2), "sim: generated owned Spell has no Weapon"},
  };
  for (const Case& c : cases) {
    SavedObjectID next = 20;
    EXPECT_EQ(messageOf(ConstructSavedItem(counting(next), c.stack)), c.want) << c.name;
  }
  const SavedObjectAllocator nothing = []() -> Result<SavedAllocation> {
    return SavedAllocation{.ID = 5};
  };
  EXPECT_EQ(messageOf(ConstructSavedItem(nothing, weapon(1))),
            "sim: generated Item has no allocated identity");
}

TEST(SavedConstruction, ANativeRecordGivesItsTokenAndBytes) {
  ItemStack s = weapon(1);
  s.Item.SourceEquipment.Spell = {};
  s.Item.NativeRecord = NativeItemRecord{.Class = 1,
                                         .Token = {.T0C = 9, .T1C = 0, .Identity = 77},
                                         .F45 = 1,
                                         .F46 = 2,
                                         .F47 = 3,
                                         .F48 = 4};
  SavedObjectID next = 20;
  auto made = ConstructSavedItem(counting(next), s);
  ASSERT_TRUE(made) << messageOf(made);
  EXPECT_EQ(made->Item.Token.Identity, 77u);
  EXPECT_EQ(made->Item.Token.T0C, 5);
  EXPECT_EQ(made->Item.Token.T1C, 30u);
  EXPECT_EQ(made->Item.F48, 4);
  EXPECT_FALSE(made->Item.Value.Item.NativeRecord);
}

TEST(SavedConstruction, AcquisitionRegistersAndKeysTheItem) {
  World w = savedRegistryWorld();
  const ItemStack s{ItemInstance{.Code = 0x0E05, .Kind = 1}, 2};
  SavedAcquisition got = constructSavedAcquisition(w, s);
  ASSERT_TRUE(got.held);
  EXPECT_EQ(got.stack.Item.ObjectID, 9u) << "the registry's next identity";
  EXPECT_TRUE(got.stack.Item.WeightPresent);
  EXPECT_EQ(got.stack.Item.Weight, 0) << "no weight row for the code";
  const SavedItemObject& item = *w.savedObjects->item(9);
  EXPECT_EQ(item.Token.Identity, 9u * 16 + 0x60000000);
  EXPECT_EQ(item.Token.T0E, 0x21);
  EXPECT_EQ(item.Token.Position[4], 0x80);
  EXPECT_EQ(item.InFlight, 1u);
  EXPECT_TRUE(validateSavedObjects(w)) << "an item in flight cannot be left there";

  // A key in use is stepped over.
  World taken = savedRegistryWorld();
  taken.savedObjects->item(testkit::kPackStones)->Token.Reference = 9u * 16 + 0x60000000;
  ASSERT_TRUE(constructSavedAcquisition(taken, s).held);
  EXPECT_EQ(taken.savedObjects->item(9)->Token.Identity, 9u * 16 + 0x60000000 + 16);

  // A code of class digit 3 that the weight rows do not complete stays unregistered.
  World plain = savedRegistryWorld();
  const SavedObjects before = *plain.savedObjects;
  const ItemStack potion{ItemInstance{.Code = 0x0305, .Kind = 3}, 1};
  const SavedAcquisition none = constructSavedAcquisition(plain, potion);
  EXPECT_FALSE(none.held);
  EXPECT_EQ(none.stack, potion);
  EXPECT_EQ(*plain.savedObjects, before);
  // So does a spell on armour.
  EXPECT_FALSE(constructSavedAcquisition(plain, weapon(2)).held);
  EXPECT_EQ(*plain.savedObjects, before);
}

TEST(SavedConstruction, PlacedOnPickupTheItemEndsItsFlight) {
  World w = savedRegistryWorld();
  ASSERT_TRUE(addCarried(w, 1, {}, ItemStack{ItemInstance{.Code = 0x0E05, .Kind = 1}, 2}));
  ASSERT_EQ(w.carried[1].size(), 1u);
  const SavedObjectID id = w.carried[1][0].Item.ObjectID;
  ASSERT_NE(id, 0u);
  EXPECT_EQ(w.savedObjects->item(id)->InFlight, 0u);
  EXPECT_FALSE(validateSavedObjects(w)) << validateSavedObjects(w)->message();
}

}  // namespace
}  // namespace vellmark::sim
