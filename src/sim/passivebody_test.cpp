#include "sim/passivebody.h"

#include <gtest/gtest.h>

#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

// A registered weapon with the game's own record and weapon definition, and no weight of its own.
ItemInstance registeredWeapon() {
  ItemInstance i{.ObjectID = 5,
                 .Code = 3,
                 .Kind = 1,
                 .Effects = {{.Kind = 41, .Mode = 0, .Operand = 9}},
                 .Price = 30};
  i.SourceEquipment.Class = 1;
  i.SourceEquipment.Definition = {.Present = true, .AttackType = 2, .Hands = 1, .Charge = 4};
  i.SourceEquipment.Spell = {.Present = true, .ID = 7};
  i.SourceEquipment.EffectsUnsupported = true;
  i.NativeRecord = NativeItemRecord{.Class = 1};
  return i;
}

World holdingsWorld(std::uint8_t dead_class) {
  World w = testkit::simWorld({testkit::simUnit(1, 3, 3, 2)});
  w.itemWeights = {{.Code = 3, .Weight = 7}};
  w.originalDead = {OriginalDeadRecord{.ID = 1, .Source = {.Class = dead_class}}};
  w.equipment[0][0] = registeredWeapon();
  return w;
}

TEST(PassiveItem, DropsIdentityRecordAndWeaponDefinition) {
  const World w = holdingsWorld(2);
  const ItemInstance got = passiveItem(w, registeredWeapon());
  ItemInstance want = registeredWeapon();
  want.ObjectID = 0;
  want.NativeRecord.reset();
  want.Weight = 7;
  want.WeightPresent = true;
  want.SourceEquipment.Definition = {};
  want.SourceEquipment.EffectsUnsupported = false;
  EXPECT_EQ(got, want);
  // A weight of its own is kept.
  ItemInstance weighed = registeredWeapon();
  weighed.Weight = -2;
  weighed.WeightPresent = true;
  EXPECT_EQ(passiveItem(w, weighed).Weight, -2);
}

TEST(PassiveStacks, CutIntoPiecesOfAtMost65535) {
  const World w = holdingsWorld(2);
  const ItemInstance five{.Code = 5, .Weight = 1, .WeightPresent = true};
  const std::vector<ItemStack> in = {{.Item = five, .Count = 70000},
                                     {.Item = five, .Count = 0},
                                     {.Item = registeredWeapon(), .Count = 2}};
  const std::vector<ItemStack> got = passiveStacks(w, in);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], (ItemStack{.Item = five, .Count = 65535}));
  EXPECT_EQ(got[1], (ItemStack{.Item = five, .Count = 4465}));
  EXPECT_EQ(got[2], (ItemStack{.Item = passiveItem(w, registeredWeapon()), .Count = 2}));
}

TEST(PassiveHoldings, HeldWeaponOfAClassOneBody) {
  struct Case {
    const char* name;
    std::uint8_t dead_class;
    bool second_item;
    bool keeps_weapon;
  };
  const Case cases[] = {
      {"class 1, weapon only", 1, false, false},
      {"class 2, weapon only", 2, false, true},
      {"no dead record", 0, false, true},
      {"class 1 with armour", 1, true, true},
  };
  for (const Case& c : cases) {
    World w = holdingsWorld(c.dead_class);
    if (c.dead_class == 0) w.originalDead.clear();
    if (c.second_item)
      w.equipment[0][4] = ItemInstance{.Code = 8, .Weight = 3, .WeightPresent = true};
    w.carried[0] = {{.Item = {.Code = 5, .Weight = 1, .WeightPresent = true}, .Count = 2}};
    const PassiveBody body = passiveHoldings(w, 0);
    EXPECT_EQ(body.ID, 1u) << c.name;
    EXPECT_FALSE(body.Body) << c.name;
    EXPECT_EQ(body.Worn[0], c.keeps_weapon ? passiveItem(w, registeredWeapon()) : ItemInstance{})
        << c.name;
    EXPECT_EQ(body.Worn[4].Code, c.second_item ? 8 : 0) << c.name;
    EXPECT_EQ(body.Carried.size(), 1u) << c.name;
    EXPECT_FALSE(holdsNothing(body)) << c.name;
  }
  EXPECT_TRUE(holdsNothing(PassiveBody{.ID = 4}));
}

TEST(PassiveEntity, ClearsOrdersAttacksAndCredit) {
  Entity e = testkit::simUnit(1, 3, 3, 2);
  e.attackNotice = {.Cell = 0x0303, .Scans = 2};
  e.AreaHitCount = 3;
  e.NativeBasis.BasePresent = true;
  e.KillCreditSource = 9;
  e.HasKillCredit = true;
  e.PendingOrder.Kind = 4;
  e.PendingAttackTarget = 2;
  e.HasPendingAttackTarget = true;
  e.AttackTarget = 2;
  e.HasAttackTarget = true;
  e.AttackCountdown = 5;
  e.Pursuit = {.Held = true, .Victim = 2};
  e.HasEscortTarget = true;
  e.EscortTarget = 2;
  e.HeldOrder = {.Kind = 2, .Target = 2};
  e.Purse = 40;
  const Entity got = passiveEntity(e);
  Entity want = testkit::simUnit(1, 3, 3, 2);
  want.Purse = 40;
  EXPECT_EQ(got, want);
  // Only a held order of kind 2 goes.
  e.HeldOrder = {.Kind = 1, .Target = 2};
  EXPECT_EQ(passiveEntity(e).HeldOrder, e.HeldOrder);
}

}  // namespace
}  // namespace vellmark::sim
