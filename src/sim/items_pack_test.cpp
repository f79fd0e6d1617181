#include <gtest/gtest.h>

#include <functional>

#include "sim/byteform.h"
#include "sim/helpers_test.h"
#include "sim/items_ops.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;
using simtest::put32;

ItemInstance item(std::uint16_t code) {
  return ItemInstance{.Code = code, .Kind = 1, .Price = 5};
}
ItemStack stack(std::uint16_t code, std::uint32_t count) {
  return {item(code), count};
}

World packWorld(std::uint8_t dialect, std::vector<ItemStack> pack) {
  World w = testkit::simWorld({testkit::simUnit(1, 4, 4), testkit::simUnit(2, 6, 6)},
                              testkit::dialectScript(static_cast<ScriptDialect>(dialect)));
  w.carried[0] = std::move(pack);
  return w;
}

std::vector<std::uint8_t> form(const World& w) {
  auto b = MarshalBinary(w);
  EXPECT_TRUE(b.has_value()) << messageOf(b);
  return b ? *b : std::vector<std::uint8_t>{};
}

TEST(PackDragTest, Rearranging) {
  struct Case {
    const char* name;
    std::vector<ItemStack> pack;
    std::int64_t from, to;
    bool whole;
    std::vector<ItemStack> want;
  };
  const Case cases[] = {
      {"a single arrow joins equal arrows",
       {stack(5, 1), stack(5, 9)},
       0,
       1,
       false,
       {stack(5, 10)}},
      {"one of ten potions onto another item is refused",
       {stack(6, 10), stack(7, 1)},
       0,
       1,
       false,
       {stack(6, 10), stack(7, 1)}},
      {"the whole stack swaps places",
       {stack(6, 10), stack(7, 1)},
       0,
       1,
       true,
       {stack(7, 1), stack(6, 10)}},
      {"one unit of a stack joins an equal one",
       {stack(5, 3), stack(7, 1), stack(5, 2)},
       0,
       2,
       false,
       {stack(5, 2), stack(7, 1), stack(5, 3)}},
      {"a whole stack before its target joins the target that moved up",
       {stack(1, 1), stack(5, 3), stack(2, 1), stack(3, 1), stack(5, 2)},
       1,
       4,
       true,
       {stack(1, 1), stack(2, 1), stack(3, 1), stack(5, 5)}},
      {"onto a full stack is refused",
       {stack(5, 1), stack(5, UINT32_MAX)},
       0,
       1,
       false,
       {stack(5, 1), stack(5, UINT32_MAX)}},
      {"onto itself", {stack(5, 1), stack(5, 2)}, 1, 1, true, {stack(5, 1), stack(5, 2)}},
      {"from a null slot", {stack(0, 0), stack(5, 2)}, 0, 1, true, {stack(0, 0), stack(5, 2)}},
      {"past the pack", {stack(5, 1), stack(5, 2)}, 0, 2, true, {stack(5, 1), stack(5, 2)}},
  };
  for (std::uint8_t dialect : {0, 1}) {
    for (const Case& c : cases) {
      World w = packWorld(dialect, c.pack);
      ASSERT_TRUE(StepReported(w, {Command{.Kind = 25,
                                           .Entity = 1,
                                           .X = static_cast<std::int32_t>(c.from),
                                           .Y = static_cast<std::int32_t>(c.to),
                                           .Group = c.whole ? 1u : 0u}}))
          << c.name;
      EXPECT_EQ(w.carried[0], c.want) << c.name;
    }
  }
}

TEST(ShopDealTest, Deals) {
  for (std::uint8_t dialect : {0, 1}) {
    World w = packWorld(dialect, {stack(5, 3), stack(6, 1), stack(7, 2)});
    w.purses[1] = 10;
    const std::int64_t sold[] = {2, 0, 2};
    const ItemStack bought[] = {stack(8, 2), stack(6, 1)};
    auto ok = TradeCarried(w, 1, sold, bought, 500);
    ASSERT_TRUE(ok.has_value()) << messageOf(ok);
    EXPECT_TRUE(*ok);
    EXPECT_EQ(w.carried[0], (std::vector{stack(5, 2), stack(6, 2), stack(8, 2)}));
    EXPECT_EQ(w.purses[1], 500u);
    // Nothing sold, nothing bought: only the purse.
    ASSERT_TRUE(*TradeCarried(w, 1, {}, {}, 3));
    EXPECT_EQ(w.purses[1], 3u);
  }
}

TEST(ShopDealTest, RefusedDealsLeaveTheWorldByteIdentical) {
  struct Case {
    const char* name;
    std::function<void(World&)> setup;
    std::vector<std::int64_t> sold;
    std::vector<ItemStack> bought;
    EntityID unit;
  };
  const auto none = [](World&) {};
  const Case cases[] = {
      {"position 2 three times", none, {2, 2, 2}, {}, 1},
      {"a negative position", none, {-1}, {}, 1},
      {"a position past the pack", none, {3}, {}, 1},
      {"an unknown unit", none, {}, {}, 9},
      {"an owner past the player slots", [](World& w) { w.entities[0].Owner = 50; }, {}, {}, 1},
      {"a load record without a container",
       [](World& w) {
         w.entities[0].ActorLoad = {.Present = true};
         w.carried[0].clear();
       },
       {},
       {},
       1},
      {"70000 bought units", none, {}, {stack(8, 70000)}, 1},
      {"a bought null stack", none, {}, {stack(0, 1)}, 1},
      {"a registered bought stack", none, {}, {{ItemInstance{.ObjectID = 4, .Code = 8}, 1}}, 1},
  };
  for (std::uint8_t dialect : {0, 1}) {
    for (const Case& c : cases) {
      World w = packWorld(dialect, {stack(5, 3), stack(6, 1), stack(7, 2)});
      c.setup(w);
      const World before = w;
      auto ok = TradeCarried(w, c.unit, c.sold, c.bought, 900);
      ASSERT_TRUE(ok.has_value()) << c.name;
      EXPECT_FALSE(*ok) << c.name;
      EXPECT_EQ(w.carried, before.carried) << c.name;
      EXPECT_EQ(w.purses, before.purses) << c.name;
      if (MarshalBinary(before)) {
        EXPECT_EQ(form(w), form(before)) << c.name;
      }
    }
  }
}

TEST(UnitPurseSectionTest, RoundTripAndRefusals) {
  World w = testkit::simWorld({testkit::simUnit(1, 1, 1), testkit::simUnit(2, 2, 2),
                               testkit::simUnit(3, 3, 3), testkit::simUnit(4, 4, 4)});
  const auto plain = form(w);
  w.entities[0].Purse = 15;
  w.entities[3].Purse = 40;
  const auto with = form(w);
  // The section holds two pairs, 16 bytes, behind the plain form.
  ASSERT_GT(with.size(), plain.size() + 16);
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, with)) << messageOf(UnmarshalBinary(back, with));
  EXPECT_EQ(back.entities[0].Purse, 15u);
  EXPECT_EQ(back.entities[3].Purse, 40u);
  EXPECT_EQ(form(back), with);

  // Find the pairs: unit 0 with 15 followed by unit 3 with 40.
  std::size_t at = 0;
  for (; at + 16 <= with.size(); ++at) {
    const std::uint8_t pairs[] = {0, 0, 0, 0, 15, 0, 0, 0, 3, 0, 0, 0, 40, 0, 0, 0};
    if (std::equal(std::begin(pairs), std::end(pairs),
                   with.begin() + static_cast<std::ptrdiff_t>(at)))
      break;
  }
  ASSERT_LT(at + 16, with.size());
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> poke;
  };
  const Case cases[] = {
      {"positions 3 then 3", [&](auto& b) { put32(b, at, 3); }},
      {"a zero amount", [&](auto& b) { put32(b, at + 12, 0); }},
      {"a position past the last unit", [&](auto& b) { put32(b, at + 8, 4); }},
  };
  for (const Case& c : cases) {
    auto bad = with;
    c.poke(bad);
    World r;
    EXPECT_EQ(messageOf(UnmarshalBinary(r, bad)), "malformed purse section") << c.name;
  }
}

}  // namespace
}  // namespace vellmark::sim
