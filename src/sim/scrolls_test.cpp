#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sim/casting.h"
#include "sim/helpers_test.h"
#include "sim/scrolls.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

ItemInstance scroll(std::uint8_t spell, std::uint8_t power = 3, std::int32_t price = 10) {
  ItemInstance i{.Code = 0x0E10, .Kind = 4, .Price = price};
  i.Effects.push_back({.Kind = kEffectWeaponSpell, .Operand = std::uint32_t{power} << 16 | spell});
  return i;
}

TEST(ScrollTest, UsableScroll) {
  ItemInstance second_effect_casts{.Code = 0x0E10, .Kind = 4};
  second_effect_casts.Effects = {{.Kind = 6, .Operand = 1}, {.Kind = kEffectWeaponSpell, .Operand = 5}};
  ItemInstance too_many = scroll(5);
  too_many.Effects.resize(65, too_many.Effects[0]);
  ItemInstance most = scroll(5);
  most.Effects.resize(64, most.Effects[0]);
  ItemInstance other_group = scroll(5);
  other_group.Code = 0x0D10;
  ItemInstance other_kind = scroll(5);
  other_kind.Kind = 5;
  ItemInstance high_bits = scroll(5, 9);
  high_bits.Effects[0].Operand |= 0xFF00FF00u;
  struct Case {
    const char* name;
    ItemInstance item;
    bool usable;
    std::uint16_t spell;
    std::uint8_t power;
  };
  const Case cases[] = {
      {"a scroll of spell 5 at power 3", scroll(5), true, 5, 3},
      {"other operand bits are ignored", high_bits, true, 5, 9},
      {"64 effects", most, true, 5, 3},
      {"65 effects", too_many, false, 0, 0},
      {"spell 0", scroll(0), false, 0, 0},
      {"a negative price", scroll(5, 3, -1), false, 0, 0},
      {"a price of 0", scroll(5, 3, 0), true, 5, 3},
      {"the cast is not the first effect", second_effect_casts, false, 0, 0},
      {"no effects", ItemInstance{.Code = 0x0E10, .Kind = 4}, false, 0, 0},
      {"another code group", other_group, false, 0, 0},
      {"another kind", other_kind, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto use = usableScroll(c.item);
    ASSERT_EQ(use.has_value(), c.usable);
    if (!use) continue;
    EXPECT_EQ(use->Spell, c.spell);
    EXPECT_EQ(use->Power, c.power);
  }
}

TEST(ScrollTest, ListPositions) {
  World w = testkit::simWorld({testkit::simUnit(1, 4, 4)});
  w.scrollCasts = {{.Caster = 2}, {.Caster = 4}, {.Caster = 4, .Queued = true},
                   {.Caster = 6, .Queued = true}};
  struct Case {
    EntityID caster;
    std::pair<std::size_t, bool> active, queued;
  };
  const Case cases[] = {
      {1, {0, false}, {0, false}}, {2, {0, true}, {0, false}}, {4, {1, true}, {2, true}},
      {6, {3, false}, {3, true}},  {7, {4, false}, {4, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caster);
    EXPECT_EQ(scrollIndex(w, c.caster), c.active);
    EXPECT_EQ(queuedScrollIndex(w, c.caster), c.queued);
    EXPECT_EQ(unqueuedScrollOf(w, c.caster) != nullptr, c.active.second);
  }
  EXPECT_EQ(scrollOrder(w.scrollCasts[1], w.scrollCasts[2]), -1);
  EXPECT_EQ(scrollOrder(w.scrollCasts[2], w.scrollCasts[1]), 1);
  EXPECT_EQ(scrollOrder(w.scrollCasts[2], w.scrollCasts[0]), 1);
  EXPECT_EQ(scrollOrder(w.scrollCasts[3], w.scrollCasts[3]), 0);
}

TEST(ScrollTest, CancelPutsTheScrollBack) {
  const ItemInstance potion{.Code = 9, .Kind = 1, .Price = 1};
  struct Case {
    const char* name;
    std::vector<ItemStack> pack;
    std::uint16_t index;
    bool queued;  // the reader's only reading is queued: cancelling leaves it alone
    std::vector<ItemStack> after;
  };
  const Case cases[] = {
      {"joins the stack it came from", {{potion, 1}, {scroll(5), 2}}, 1, false,
       {{potion, 1}, {scroll(5), 3}}},
      {"a new stack where the old one was", {{potion, 1}}, 1, false,
       {{potion, 1}, {scroll(5), 1}}},
      {"the end of a pack that shrank", {{potion, 1}}, 4, false, {{potion, 1}, {scroll(5), 1}}},
      {"before a different item", {{potion, 1}, {potion, 2}}, 1, false,
       {{potion, 1}, {scroll(5), 1}, {potion, 2}}},
      {"before a stack of another price", {{scroll(5, 3, 11), 2}}, 0, false,
       {{scroll(5), 1}, {scroll(5, 3, 11), 2}}},
      {"before a full stack", {{scroll(5), 65535}}, 0, false,
       {{scroll(5), 1}, {scroll(5), 65535}}},
      {"a queued reading is not the active one", {{potion, 1}}, 1, true, {{potion, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = testkit::simWorld({testkit::simUnit(1, 4, 4), testkit::simUnit(2, 6, 4)});
    w.carried[0] = c.pack;
    w.scrollCasts = {{.Caster = 1, .Index = c.index, .Queued = c.queued, .Item = scroll(5)},
                     {.Caster = 2, .Item = scroll(7)}};
    Entity& e = w.entities[0];
    e.HasTarget = true;
    e.TargetX = 9;
    e.PendingOrder.Kind = 6;
    auto done = cancelScroll(w, 0);
    ASSERT_TRUE(done.has_value()) << messageOf(done);
    EXPECT_TRUE(*done);
    EXPECT_EQ(w.carried[0], c.after);
    EXPECT_EQ(w.scrollCasts.size(), c.queued ? 2u : 1u);
    EXPECT_EQ(w.scrollCasts.back().Caster, 2u);
    EXPECT_EQ(w.entities[0].HasTarget, c.queued);
    EXPECT_EQ(w.entities[0].PendingOrder.Kind, c.queued ? 6 : 0);
  }
}

TEST(ScrollTest, RefundingAQueuedReadingKeepsTheOrders) {
  World w = testkit::simWorld({testkit::simUnit(1, 4, 4)});
  w.scrollCasts = {{.Caster = 1, .Queued = true, .Item = scroll(5)}};
  w.entities[0].HasTarget = true;
  w.entities[0].PendingOrder.Kind = 6;
  auto done = refundScroll(w, 0, 0);
  ASSERT_TRUE(done.has_value()) << messageOf(done);
  EXPECT_TRUE(*done);
  EXPECT_TRUE(w.scrollCasts.empty());
  EXPECT_EQ(w.carried[0], (std::vector<ItemStack>{{scroll(5), 1}}));
  EXPECT_TRUE(w.entities[0].HasTarget);
  EXPECT_EQ(w.entities[0].PendingOrder.Kind, 6);
}

TEST(ScrollTest, RegisteredScrollIsNotRefundedYet) {
  World w = testkit::simWorld({testkit::simUnit(1, 4, 4)});
  w.scrollCasts = {{.Caster = 1, .Item = scroll(5), .Reservation = 8}};
  auto done = cancelScroll(w, 0);
  ASSERT_FALSE(done.has_value());
  EXPECT_NE(messageOf(done).find("not available yet"), std::string::npos) << messageOf(done);
  EXPECT_EQ(w.scrollCasts.size(), 1u);
  EXPECT_TRUE(w.carried[0].empty());
}

TEST(ScrollTest, BookScrolls) {
  ItemInstance dud = scroll(0);
  for (const std::uint8_t dialect : {0, 1}) {
    SCOPED_TRACE(dialect);
    World w = testkit::simWorld({testkit::simUnit(1, 4, 4)},
                                testkit::dialectScript(static_cast<ScriptDialect>(dialect)));
    w.carried[0] = {{dud, 1}, {scroll(5, 2), 1}, {scroll(7), 3}, {scroll(5, 9), 1}};
    const auto list = BookScrolls(w, 1);
    EXPECT_TRUE(BookScrolls(w, 99).empty());
    if (dialect == 0) {
      EXPECT_TRUE(list.empty());
      continue;
    }
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Spell, 5);
    EXPECT_EQ(list[0].Index, 1u);
    EXPECT_EQ(list[0].Item, scroll(5, 2));
    EXPECT_EQ(list[1].Spell, 7);
    EXPECT_EQ(list[1].Index, 2u);
  }
}

}  // namespace
}  // namespace vellmark::sim
