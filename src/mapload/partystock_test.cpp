#include "mapload/partystock.h"

#include <gtest/gtest.h>

#include <string_view>

#include "mapload/party.h"
#include "mapload/stock_fixture_test.h"

namespace vellmark::mapload {
namespace {

using fixture::itemOf;
using fixture::stockTable;

WornList wearing(std::string_view hand, std::string_view shield, const data::Table& t) {
  WornList w{};
  if (!hand.empty()) w[0] = itemOf(hand, t);
  if (!shield.empty()) w[1] = itemOf(shield, t);
  return w;
}

TEST(PartyStock, WhatANewItemDisplaces) {
  const data::Table t = stockTable();
  struct Case {
    const char* name;
    int slot;
    const char* item;
    const char* hand;
    const char* shield;
    const data::Table* table;
    int want;
  };
  const std::vector<Case> cases = {
      {"a two-handed weapon pushes out the shield", 1, "Greatsword", "Sword", "Buckler", &t, 2},
      {"a ranged weapon pushes out the shield", 1, "Bow", "", "Buckler", &t, 2},
      {"a one-handed weapon keeps it", 1, "Sword", "Bow", "Buckler", &t, 0},
      {"no shield to push out", 1, "Greatsword", "Sword", "", &t, 0},
      {"a shield beside a two-handed weapon", 2, "Buckler", "Greatsword", "", &t, 1},
      {"a shield beside a one-handed weapon", 2, "Buckler", "Sword", "", &t, 0},
      {"a shield with an empty hand", 2, "Buckler", "", "", &t, 0},
      {"without a table every weapon allows a shield", 1, "Greatsword", "", "Buckler", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EquipmentDisplacement(c.slot, itemOf(c.item, t).Code, c.table,
                                    wearing(c.hand, c.shield, t)),
              c.want);
  }
}

TEST(PartyStock, ForbiddenShieldMovesToTheCarriedItems) {
  const data::Table t = stockTable();
  const ItemInstance helm = itemOf("Helm", t);
  ItemInstance buckler = itemOf("Buckler", t);
  buckler.Effects.push_back({.Kind = 7, .Operand = 3});
  struct Case {
    const char* name;
    const char* hand;
    const data::Table* table;
    bool moved;
  };
  const std::vector<Case> cases = {
      {"a two-handed weapon", "Greatsword", &t, true}, {"a ranged weapon", "Bow", &t, true},
      {"a one-handed weapon", "Sword", &t, false},     {"an empty weapon slot", "", &t, false},
      {"no table", "Greatsword", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WornList worn = wearing(c.hand, "", t);
    worn[1] = buckler;
    std::vector<ItemInstance> carried = {helm};
    const WornList before = worn;
    EXPECT_EQ(NormalizeShieldLoadout(&worn, &carried, c.table), c.moved);
    if (c.moved) {
      EXPECT_EQ(worn[1], ItemInstance{});
      EXPECT_EQ(worn[0], before[0]);
      EXPECT_EQ(carried, (std::vector<ItemInstance>{helm, buckler}));
    } else {
      EXPECT_EQ(worn, before);
      EXPECT_EQ(carried, std::vector<ItemInstance>{helm});
    }
  }

  // An empty shield slot or an absent list changes nothing.
  WornList no_shield = wearing("Greatsword", "", t);
  std::vector<ItemInstance> carried;
  EXPECT_FALSE(NormalizeShieldLoadout(&no_shield, &carried, &t));
  EXPECT_TRUE(carried.empty());
  WornList worn = wearing("Greatsword", "Buckler", t);
  EXPECT_FALSE(NormalizeShieldLoadout(&worn, nullptr, &t));
  EXPECT_FALSE(NormalizeShieldLoadout(nullptr, &carried, &t));
  EXPECT_NE(worn[1], ItemInstance{});
}

TEST(PartyStock, MembersWriteTheirStockBack) {
  const data::Table t = stockTable();
  const ItemInstance great = itemOf("Greatsword", t);
  const ItemInstance buckler = itemOf("Buckler", t);
  const ItemInstance helm = itemOf("Helm", t);

  PartyMember own;
  own.Name = "Own";
  own.WornItems[0] = great;
  own.WornItems[1] = buckler;
  own.Worn = {great.Code, buckler.Code};
  own.CarriedItems = {helm};
  own.Carried = {helm.Code};
  PartyMember carry;
  carry.Name = "Carry";
  carry.Carry.emplace();
  carry.Carry->Equipped = {great.Code, buckler.Code};  // codes only: bare instances
  carry.Carry->Items = {helm.Code};
  PartyMember fine;
  fine.Name = "Fine";
  fine.WornItems[0] = itemOf("Sword", t);
  fine.WornItems[1] = buckler;
  const Party party = {own, carry, fine};

  const Party got = NormalizePartyShieldLoadouts(party, &t);
  EXPECT_EQ(party, (Party{own, carry, fine}));  // the caller's party stays as it was
  ASSERT_EQ(got.size(), 3u);

  const PartyMember& a = got[0];
  EXPECT_EQ(a.WornItems[1], ItemInstance{});
  EXPECT_EQ(a.Worn[0], great.Code);
  EXPECT_EQ(a.Worn[1], 0);
  EXPECT_EQ(a.CarriedItems, (std::vector<ItemInstance>{helm, buckler}));
  EXPECT_EQ(a.Carried, (std::vector<std::uint16_t>{helm.Code, buckler.Code}));
  EXPECT_FALSE(a.Carry);

  const PartyMember& b = got[1];
  ASSERT_TRUE(b.Carry);
  ItemInstance bare_great, bare_buckler, bare_helm;
  bare_great.Code = great.Code;
  bare_buckler.Code = buckler.Code;
  bare_helm.Code = helm.Code;
  EXPECT_EQ(b.Carry->EquippedItems[0], bare_great);
  EXPECT_EQ(b.Carry->EquippedItems[1], ItemInstance{});
  EXPECT_EQ(b.Carry->Equipped[1], 0);
  EXPECT_EQ(b.Carry->ItemInstances, (std::vector<ItemInstance>{bare_helm, bare_buckler}));
  EXPECT_EQ(b.Carry->Items, (std::vector<std::uint16_t>{helm.Code, buckler.Code}));
  EXPECT_EQ(b.WornItems, WornList{});  // the member's own lists are not written

  // A member whose weapon allows its shield is the owned copy unchanged.
  EXPECT_EQ(got[2], OwnParty(party)[2]);
  PartyMember copy = fine;
  EXPECT_FALSE(NormalizePartyShieldLoadout(&copy, &t));
  EXPECT_EQ(copy, fine);
  EXPECT_FALSE(NormalizePartyShieldLoadout(nullptr, &t));
}

}  // namespace
}  // namespace vellmark::mapload
