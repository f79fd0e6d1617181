#include "mapload/sourcetown.h"

#include <gtest/gtest.h>

#include "mapload/originalhuman.h"
#include "mapload/sourceactors.h"

namespace vellmark::mapload {
namespace {

data::HumanState wearerState() {
  data::HumanState s;
  s.Stats = {.Body = 30, .Reaction = 30, .Mind = 20, .Spirit = 20};
  s.Health = 500;
  s.Capacity = 300;
  s.Fighter = true;
  s.Base.Skill = {0, 10, 2, 4, 0, 0};
  s.Attack.Skill = {9, 7, 7, 7, 7, 7};
  return s;
}

// A member back from a mission with a live human record and nothing carried or worn.
PartyMember townMember() {
  PartyMember m;
  m.ID = "a";
  m.Carry = Carry{};
  sim::ActorLoadSnapshot live;
  live.Inventory = {.Present = true, .ContainerPresent = true};
  live.Inventory.Source = HumanSourceActor(2, wearerState());
  live.Capacity = 300;
  m.Carry->LiveLoad = live;
  m.Carry->OrderedStacks = std::vector<sim::ItemStack>{};
  m.Saved = Saved{.HP = 1, .MaxHP = 1};
  m.OriginalHuman = BindOriginalHuman(m, wearerState());
  return m;
}

shopitem::ItemInstance helmet() {
  shopitem::ItemInstance it;
  it.Code = 0x0321;
  it.Kind = 1;
  it.Weight = 4;
  it.WeightPresent = true;
  it.SourceEquipment.Class = 2;
  it.SourceEquipment.DefinitionRow = 1;
  it.SourceEquipment.OwnKind = 3;
  it.SourceEquipment.Defence[0] = 2;
  return it;
}

using EK = sim::SourceEquipmentEventKind;
using PK = sim::SourceEquipmentPlaceKind;

TEST(SourceTownEquipmentTest, PutOnTakeOffAndPutOnAgain) {
  const PartyMember m = townMember();
  sim::SourceEquipmentReceipt receipt;
  const sim::SourceEquipmentOperation op{.Receipt = &receipt};
  const TownEquipped on = SourceTownEquipment(nullptr, m, -1, 0, false, helmet(), {&op, 1});
  ASSERT_TRUE(on.Done);
  EXPECT_EQ(m, townMember()) << "the member passed in is never changed";
  const Carry& c = *on.Member.Carry;
  EXPECT_EQ(c.EquippedItems[2].Code, 0x0321);
  EXPECT_EQ(c.Equipped[2], 0x0321);
  EXPECT_EQ(c.LiveLoad->Inventory.OwnWeight, 4);
  EXPECT_EQ(c.LiveLoad->Inventory.Source.Modifier.Defence.Defence, 2);
  ASSERT_TRUE(on.Member.OriginalHuman);
  EXPECT_TRUE(on.Member.OriginalHuman->Retired);
  ASSERT_EQ(receipt.Events.size(), 2u);
  EXPECT_EQ(receipt.Events[0].Place, (sim::SourceEquipmentPlace{PK::External, 0}));
  EXPECT_EQ(receipt.Events[1].Kind, EK::Put);
  EXPECT_EQ(receipt.Events[1].Place, (sim::SourceEquipmentPlace{PK::Worn, 2}));

  // Taken off into the pack, then put on again from there.
  const TownEquipped off = SourceTownEquipment(nullptr, on.Member, -1, 3, true, {});
  ASSERT_TRUE(off.Done);
  EXPECT_EQ(off.Taken.Code, 0x0321);
  EXPECT_EQ(off.Member.Carry->Items, std::vector<std::uint16_t>{0x0321});
  EXPECT_EQ(off.Member.Carry->Equipped[2], 0);
  const TownEquipped again = SourceTownEquipment(nullptr, off.Member, 0, 0, false, {});
  ASSERT_TRUE(again.Done);
  EXPECT_EQ(again.Member.Carry->Equipped[2], 0x0321);
  EXPECT_TRUE(again.Member.Carry->Items.empty());

  // Taken off out of the member: it is in neither list.
  const TownEquipped gone = SourceTownEquipment(nullptr, on.Member, -1, 3, false, {});
  ASSERT_TRUE(gone.Done);
  EXPECT_EQ(gone.Taken.Code, 0x0321);
  EXPECT_TRUE(gone.Member.Carry->Items.empty());
  EXPECT_EQ(gone.Member.Carry->Equipped[2], 0);
}

TEST(SourceTownEquipmentTest, Refusals) {
  const PartyMember m = townMember();
  sim::SourceEquipmentReceipt receipt{.Reservation = 7};
  const sim::SourceEquipmentOperation op{.Receipt = &receipt};
  const sim::SourceEquipmentOperation two[2] = {op, op};
  EXPECT_FALSE(SourceTownEquipment(nullptr, m, -1, 0, false, helmet(), two).Done);
  // An empty slot has nothing to take off; the caller's receipt stays as it was.
  const TownEquipped empty = SourceTownEquipment(nullptr, m, -1, 3, true, {}, {&op, 1});
  EXPECT_FALSE(empty.Done);
  EXPECT_EQ(empty.Member, m);
  EXPECT_TRUE(receipt.Events.empty());
  EXPECT_EQ(receipt.Reservation, 7u);
  PartyMember creature = townMember();
  creature.Carry->LiveLoad->Inventory.Source = {};
  EXPECT_FALSE(SourceTownEquipment(nullptr, creature, -1, 0, false, helmet()).Done);
  PartyMember bare = townMember();
  bare.Carry.reset();
  EXPECT_FALSE(SourceTownEquipment(nullptr, bare, -1, 0, false, helmet()).Done);
}

}  // namespace
}  // namespace vellmark::mapload
