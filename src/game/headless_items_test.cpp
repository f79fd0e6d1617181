#include <gtest/gtest.h>

#include "game/headless.h"

namespace vellmark::game {
namespace {

std::string failure(const Status& s) {
  return s ? "" : s.error().message();
}

// The subject wears code 300 in slot 1 and 40 in slot 3, but the doll still shows its fallback
// weapon 257 in slot 1; it carries 7 twice and 9 once; two sacks each hold code 5.
HeadlessInventoryState inventory() {
  HeadlessInventoryState s{.Subject = 4, .WeaponFallback = true};
  s.Figure[0] = 257;
  s.Figure[2] = 40;
  s.Equipment[0] = 300;
  s.Equipment[2] = 40;
  s.Carried = {7, 9, 7};
  s.Sacks = {{.X = 1, .Y = 2, .Items = {5}}, {.X = 3, .Y = 3, .Gold = 10, .Items = {5, 6}}};
  return s;
}

TEST(HeadlessItems, InventoryAssertionsCheckInOrder) {
  struct Case {
    const char* name;
    HeadlessInventoryAssertion a;
    std::string want;
  };
  const Case cases[] = {
      {"all hold",
       {.Subject = 4,
        .WeaponFallback = true,
        .Figure = {{.Slot = 1, .Code = 257}, {.Slot = 2, .Empty = true}},
        .Equipment = {{.Slot = 1, .Code = 300}},
        .Carries = {{.Code = 7, .Count = 2}, {.Code = 8, .Count = 0}, {.Code = 9}},
        .Sacks = {{.Code = 5, .Count = 2}, {.Code = 6}, {.Code = 7, .Absent = true}}},
       ""},
      {"subject", {.Subject = 5, .WeaponFallback = false}, "inventory subject = 4, want 5"},
      {"fallback",
       {.WeaponFallback = false},
       "inventory weapon_fallback = true, want false (figure [257 0 40 0 0 0 0 0 0 0 0 0], "
       "equipment [300 0 40 0 0 0 0 0 0 0 0 0])"},
      {"figure empty", {.Figure = {{.Slot = 3, .Empty = true}}}, "figure slot 3 = 40, want empty"},
      {"equipment code",
       {.Figure = {{.Slot = 1, .Code = 257}}, .Equipment = {{.Slot = 1, .Code = 257}}},
       "equipment slot 1 = 300, want 257"},
      {"carried count",
       {.Carries = {{.Code = 7, .Count = 1}}},
       "the subject's container holds 2 of code 7, want 1"},
      // Absent decides over a count.
      {"carried absent",
       {.Carries = {{.Code = 9, .Count = 1, .Absent = true}}},
       "the subject's container holds 1 of code 9, want none"},
      {"ground missing", {.Sacks = {{.Code = 8}}}, "the ground holds no code 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failure(assertHeadlessInventory(inventory(), c.a)), c.want);
  }
  EXPECT_EQ(failure(assertHeadlessInventory(std::nullopt, {.Subject = 4})),
            "assert_inventory: no map screen with an inventory subject is open");
}

TEST(HeadlessItems, ShopAssertionsCountTablePlacesByTheirItems) {
  HeadlessShopState s{.Member = 1, .Gold = 250};
  s.Doll[0] = 257;  // the fallback weapon shows while the worn slot is empty
  s.Carried = {3};
  s.Table = {{.Code = 12, .Price = 40, .Count = 3},
             {.Code = 12, .Price = 40, .Count = 0, .Mine = true},
             {.Code = 13, .Price = 9, .Count = -2}};
  struct Case {
    const char* name;
    HeadlessShopAssertion a;
    std::string want;
  };
  const Case cases[] = {
      {"all hold",
       {.Member = 1,
        .Gold = 250,
        .Doll = {{.Slot = 1, .Code = 257}},
        .Worn = {{.Slot = 1, .Empty = true}},
        .Carries = {{.Code = 3}},
        .Table = {{.Code = 12, .Count = 3}, {.Code = 13, .Absent = true}}},
       ""},
      {"member", {.Member = 0}, "shop member = 1, want 0"},
      {"gold", {.Gold = 0}, "shop gold = 250, want 0"},
      {"doll", {.Doll = {{.Slot = 12, .Code = 1}}}, "the shop doll slot 12 = 0, want 1"},
      {"worn",
       {.Worn = {{.Slot = 1, .Code = 257}}},
       "the shown member's worn array slot 1 = 0, want 257"},
      {"pack", {.Carries = {{.Code = 4}}}, "the shown member's pack holds no code 4"},
      {"table", {.Table = {{.Code = 12, .Count = 4}}}, "the table holds 3 of code 12, want 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failure(assertHeadlessShop(s, c.a)), c.want);
  }
  EXPECT_EQ(failure(assertHeadlessShop(std::nullopt, {.Gold = 1})),
            "assert_shop: no shop room is open");
}

}  // namespace
}  // namespace vellmark::game
