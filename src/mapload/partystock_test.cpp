#include "mapload/partystock.h"

#include <gtest/gtest.h>

#include <string_view>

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

}  // namespace
}  // namespace vellmark::mapload
