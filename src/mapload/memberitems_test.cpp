#include "mapload/memberitems.h"

#include <gtest/gtest.h>

#include "mapload/iteminstance.h"
#include "mapload/party.h"
#include "mapload/stock_fixture_test.h"

namespace vellmark::mapload {
namespace {

using fixture::itemOf;

// The stock items and the spells "Spark" (1) and "Fire Ball" (2), whose price cell makes a
// weapon casting it dearer.
data::Table spellStockTable() {
  return fixture::stockTable([](testkit::DataBinBuilder& bin) {
    bin.row(testkit::kSpells, {.name = "Spark", .params = testkit::SpellRowCells({})});
    std::vector<std::int32_t> fire = testkit::SpellRowCells({});
    fire.resize(21);
    fire[20] = 500;
    bin.row(testkit::kSpells, {.name = "Fire Ball", .params = fire});
  });
}

TEST(MemberItems, WornItemsWhateverTheirForm) {
  const data::Table t = spellStockTable();
  const ItemInstance sword = itemOf("Sword", t);
  const ItemInstance buckler = itemOf("Buckler", t);
  auto weapon = data::WeaponFromCode({sword.Code}, t.Shapes, t.Materials, t.Weapons);
  ASSERT_TRUE(weapon) << weapon.error().message();
  weapon->SpellName = "Fire_Ball";
  weapon->SpellPower = 3;

  // Codes only: items from the tables, the weapon's spell on the weapon.
  PartyMember coded;
  coded.Worn[0] = sword.Code;
  coded.Worn[1] = buckler.Code;
  coded.Weapon = *weapon;
  WornList got = MemberItemEquipment(&t, coded);
  ItemInstance want = ItemInstanceFromCode(sword.Code, &t);
  want.Effects.push_back({.Kind = 41, .Mode = 0, .Operand = 3u << 16 | 2u});
  want.Price = RepriceItemInstance(&t, want);
  ASSERT_NE(want.Price, ItemInstanceFromCode(sword.Code, &t).Price);
  EXPECT_EQ(got[0], want);
  EXPECT_EQ(got[1], ItemInstanceFromCode(buckler.Code, &t));
  EXPECT_EQ(got[2], ItemInstance{});

  struct Case {
    const char* name;
    std::string spell;
    std::uint16_t hand;
  };
  for (const Case& c : std::vector<Case>{{"a spell the table lacks", "Frost", sword.Code},
                                         {"no spell", "", sword.Code},
                                         {"an empty weapon slot", "Fire_Ball", 0}}) {
    SCOPED_TRACE(c.name);
    PartyMember m = coded;
    m.Weapon->SpellName = c.spell;
    m.Worn[0] = c.hand;
    EXPECT_EQ(MemberItemEquipment(&t, m)[0], ItemInstanceFromCode(c.hand, &t));
  }

  // One instance held: the instances stand, and empty slots stay empty.
  PartyMember held = coded;
  held.WornItems[1] = buckler;
  got = MemberItemEquipment(&t, held);
  EXPECT_EQ(got[0], ItemInstance{});
  EXPECT_EQ(got[1], buckler);

  // A carry's codes become bare instances; its instances stand over the member's own.
  PartyMember carried = held;
  carried.Carry.emplace();
  carried.Carry->Equipped[0] = sword.Code;
  got = MemberItemEquipment(&t, carried);
  ItemInstance bare;
  bare.Code = sword.Code;
  EXPECT_EQ(got[0], bare);
  EXPECT_EQ(got[1], ItemInstance{});
  carried.Carry->EquippedItems[3] = itemOf("Helm", t);
  got = MemberItemEquipment(&t, carried);
  EXPECT_EQ(got, carried.Carry->EquippedItems);
  EXPECT_EQ(memberItemEquipment(carried), carried.Carry->EquippedItems);
  EXPECT_EQ(memberItemEquipment(held), held.WornItems);
}

TEST(MemberItems, CarriedItemsWhateverTheirForm) {
  const data::Table t = spellStockTable();
  const ItemInstance helm = itemOf("Helm", t);
  const ItemInstance sword = itemOf("Sword", t);
  const auto bare = [](std::uint16_t code) {
    ItemInstance i;
    i.Code = code;
    return i;
  };

  PartyMember own;
  own.Carried = {helm.Code, sword.Code};
  EXPECT_EQ(MemberCarriedItems(&t, own),
            (std::vector<ItemInstance>{ItemInstanceFromCode(helm.Code, &t),
                                       ItemInstanceFromCode(sword.Code, &t)}));
  own.CarriedItems = {helm};
  EXPECT_EQ(MemberCarriedItems(&t, own), std::vector<ItemInstance>{helm});

  PartyMember carry = own;
  carry.Carry.emplace();
  EXPECT_TRUE(MemberCarriedItems(&t, carry).empty());
  carry.Carry->Items = {3, 7};
  EXPECT_EQ(MemberCarriedItems(&t, carry), (std::vector<ItemInstance>{bare(3), bare(7)}));
  carry.Carry->ItemInstances = {sword};
  EXPECT_EQ(MemberCarriedItems(&t, carry), std::vector<ItemInstance>{sword});
}

}  // namespace
}  // namespace vellmark::mapload
