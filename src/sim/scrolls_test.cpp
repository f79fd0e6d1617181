#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sim/casting.h"
#include "sim/helpers_test.h"
#include "sim/scrolls.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/castworld.h"
#include "testkit/savedobjects_builder.h"
#include "testkit/savedobjects_world.h"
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
  second_effect_casts.Effects = {{.Kind = 6, .Operand = 1},
                                 {.Kind = kEffectWeaponSpell, .Operand = 5}};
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
  w.scrollCasts = {
      {.Caster = 2}, {.Caster = 4}, {.Caster = 4, .Queued = true}, {.Caster = 6, .Queued = true}};
  struct Case {
    EntityID caster;
    std::pair<std::size_t, bool> active, queued;
  };
  const Case cases[] = {
      {1, {0, false}, {0, false}}, {2, {0, true}, {0, false}},  {4, {1, true}, {2, true}},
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
      {"joins the stack it came from",
       {{potion, 1}, {scroll(5), 2}},
       1,
       false,
       {{potion, 1}, {scroll(5), 3}}},
      {"a new stack where the old one was", {{potion, 1}}, 1, false, {{potion, 1}, {scroll(5), 1}}},
      {"the end of a pack that shrank", {{potion, 1}}, 4, false, {{potion, 1}, {scroll(5), 1}}},
      {"before a different item",
       {{potion, 1}, {potion, 2}},
       1,
       false,
       {{potion, 1}, {scroll(5), 1}, {potion, 2}}},
      {"before a stack of another price",
       {{scroll(5, 3, 11), 2}},
       0,
       false,
       {{scroll(5), 1}, {scroll(5, 3, 11), 2}}},
      {"before a full stack", {{scroll(5), 65535}}, 0, false, {{scroll(5), 1}, {scroll(5), 65535}}},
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

TEST(ScrollTest, ARegisteredScrollWithoutItsRegistryIsNotRefunded) {
  World w = testkit::simWorld({testkit::simUnit(1, 4, 4)});
  ItemInstance registered = scroll(5);
  registered.ObjectID = 3;
  w.scrollCasts = {{.Caster = 1, .Item = registered, .Reservation = 8}};
  auto done = cancelScroll(w, 0);
  ASSERT_TRUE(done.has_value()) << messageOf(done);
  EXPECT_FALSE(*done);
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

namespace vellmark::sim {
namespace {

using simtest::messageOf;

constexpr std::uint16_t kBlast = 30;

// The cast world's mage carries a potion, a bolt, a teleport and a blast scroll; spell 30 is a
// blast of radius 1 hitting for 5.
World scrollWorld(bool second) {
  World w = testkit::castWorld(second);
  w.spells.push_back(SpellRule{
      .ID = kBlast, .DamageMin = 5, .MaxRange = 4, .Damaging = true, .Area = true, .Radius = 1});
  w.carried[0] = {{ItemInstance{.Code = 9, .Kind = 1, .Price = 1}, 1},
                  {scroll(testkit::kCastBolt), 2},
                  {scroll(testkit::kCastTeleport), 1},
                  {scroll(kBlast), 1}};
  return w;
}
constexpr std::int64_t kBoltStack = 1;
constexpr std::int64_t kTeleportStack = 2;
constexpr std::int64_t kBlastStack = 3;

Result<UnitSet> stepScrolls(World& w, CastObservation* obs = nullptr) {
  return stepScrollCasts(w, obs, {});
}

TEST(ScrollCastTest, BeginRefusesAndChangesNothing) {
  struct Case {
    const char* name;
    std::size_t reader;
    std::int64_t stack;
    EntityID target;  // 0: read at (x, y)
    std::int32_t x, y;
    std::function<void(World&)> set = [](World&) {};
  };
  const Case cases[] = {
      {"no such reader", 5, kBoltStack, 2, 0, 0},
      {"a negative stack", 0, -1, 2, 0, 0},
      {"a stack past the pack", 0, 4, 2, 0, 0},
      {"stack 65536 of a pack that long", 0, 65536, 2, 0, 0,
       [](World& w) {
         w.carried[0].resize(65537, {scroll(testkit::kCastBolt), 1});
       }},
      {"a dead reader", 0, kBoltStack, 2, 0, 0, [](World& w) { w.entities[0].HP = 0; }},
      {"a reader off the map", 0, kBoltStack, 2, 0, 0,
       [](World& w) { w.entities[0].OffMap = true; }},
      {"a potion", 0, 0, 2, 0, 0},
      {"a spell without a row", 0, kBoltStack, 2, 0, 0,
       [](World& w) { w.carried[0][1].Item = scroll(3); }},
      {"a spell that applies nothing", 0, kBoltStack, 2, 0, 0,
       [](World& w) { w.carried[0][1].Item = scroll(testkit::kCastInert); }},
      {"an absent target", 0, kBoltStack, 99, 0, 0},
      {"a target off the map", 0, kBoltStack, 2, 0, 0,
       [](World& w) { w.entities[1].OffMap = true; }},
      {"prismatic rays at a body", 0, kBoltStack, 2, 0, 0,
       [](World& w) {
         w.carried[0][1].Item = scroll(testkit::kCastPrism);
         w.entities[1].HP = 0;
       }},
      {"a unit spell at a cell", 0, kBoltStack, 0, 6, 4},
      {"a blast at the map's width", 0, kBlastStack, 0, 16, 4},
      {"a blast at a negative row", 0, kBlastStack, 0, 6, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = scrollWorld(false);
    c.set(w);
    const auto pack = w.carried;
    const auto units = w.entities;
    auto began = beginScroll(w, c.reader, c.stack, c.target, c.x, c.y, c.target == 0);
    ASSERT_TRUE(began.has_value()) << messageOf(began);
    EXPECT_FALSE(*began);
    EXPECT_TRUE(w.scrollCasts.empty());
    EXPECT_EQ(w.carried, pack);
    EXPECT_EQ(w.entities, units);
  }
}

TEST(ScrollCastTest, AReadingAtAUnitReleasesAfterItsCharge) {
  struct Case {
    std::int32_t charge;
    int steps;  // after the step that starts the reading
  };
  for (bool second : {false, true}) {
    for (const Case c : {Case{3, 8}, Case{300, 255}}) {
      SCOPED_TRACE(testing::Message() << "second " << second << " charge " << c.charge);
      World w = scrollWorld(second);
      w.entities[0].AttackCharge = c.charge;
      auto began = beginScroll(w, 0, kBoltStack, 2, 0, 0, false);
      ASSERT_TRUE(began.has_value()) << messageOf(began);
      ASSERT_TRUE(*began);
      EXPECT_EQ(w.carried[0][1].Count, 1) << "the scroll leaves the pack when ordered";
      ASSERT_EQ(w.scrollCasts.size(), 1u);
      EXPECT_EQ(w.scrollCasts[0].Target, 2u);
      EXPECT_EQ(w.scrollCasts[0].X, 6);
      EXPECT_FALSE(w.scrollCasts[0].Queued);

      auto started = stepScrolls(w);
      ASSERT_TRUE(started.has_value()) << messageOf(started);
      ASSERT_TRUE(w.scrollCasts[0].Started);
      EXPECT_EQ(w.scrollCasts[0].Remaining, std::clamp(c.charge, 8, 255));
      for (int t = 1; t < c.steps; ++t) {
        auto r = stepScrolls(w);
        ASSERT_TRUE(r.has_value()) << messageOf(r);
        ASSERT_TRUE(r->empty()) << "step " << t;
      }
      EXPECT_EQ(w.entities[1].HP, 25);
      CastObservation obs;
      auto released = stepScrolls(w, &obs);
      ASSERT_TRUE(released.has_value()) << messageOf(released);
      EXPECT_EQ(*released, UnitSet{1});
      EXPECT_TRUE(w.scrollCasts.empty());
      EXPECT_LT(w.entities[1].HP, 25);
      EXPECT_EQ(w.entities[0].Mana, 20) << "a scroll costs no mana";
      EXPECT_EQ(w.entities[0].SpellFX, 4);
      EXPECT_EQ(w.entities[1].SpellFX, 4);
      EXPECT_EQ(w.carried[0][1].Count, 1) << "the scroll is spent";
      ASSERT_EQ(obs.casts.size(), 1u);
      EXPECT_EQ(obs.casts[0].Caster, 1u);
      EXPECT_EQ(obs.casts[0].Target, 2u);
      EXPECT_EQ(obs.casts[0].Spell, testkit::kCastBolt);
    }
  }
}

TEST(ScrollCastTest, AWalkThatStopsShortTwiceGivesTheReadingUp) {
  struct Case {
    const char* name;
    bool shrink;  // the pack lost its stacks while the reader walked
    std::vector<ItemStack> after;
  };
  const ItemInstance potion{.Code = 9, .Kind = 1, .Price = 1};
  const Case cases[] = {
      {"back where it came from",
       false,
       {{potion, 1},
        {scroll(testkit::kCastBolt), 2},
        {scroll(testkit::kCastTeleport), 1},
        {scroll(kBlast), 1}}},
      {"at the end of a pack that shrank", true, {{potion, 1}, {scroll(kBlast), 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = scrollWorld(false);
    w.entities[1].X = 15;
    w.entities[1].Y = 15;
    ASSERT_TRUE(*beginScroll(w, 0, kBlastStack, 2, 0, 0, false));
    Entity& e = w.entities[0];
    ASSERT_TRUE(e.HasTarget) << "out of reach, the reader walks";
    EXPECT_EQ(e.TargetX, 15);
    ASSERT_TRUE(stepScrolls(w).has_value());
    EXPECT_EQ(w.scrollCasts[0].Remaining, 0);

    e.HasTarget = false;  // the walk stopped short
    ASSERT_TRUE(stepScrolls(w).has_value());
    ASSERT_EQ(w.scrollCasts.size(), 1u);
    EXPECT_EQ(w.scrollCasts[0].Remaining, 1);
    EXPECT_TRUE(e.HasTarget) << "sent to the aimed cell once more";
    EXPECT_EQ(e.TargetY, 15);

    if (c.shrink) w.carried[0].erase(w.carried[0].begin() + 1, w.carried[0].begin() + 3);
    e.HasTarget = false;
    ASSERT_TRUE(stepScrolls(w).has_value());
    EXPECT_TRUE(w.scrollCasts.empty());
    EXPECT_EQ(w.carried[0], c.after);
  }
}

TEST(ScrollCastTest, ABusyReaderQueuesOneReadingAtATime) {
  World w = scrollWorld(true);
  w.entities[0].CastWait = 4;
  ASSERT_TRUE(*beginScroll(w, 0, kBoltStack, 2, 0, 0, false));
  ASSERT_EQ(w.scrollCasts.size(), 1u);
  EXPECT_TRUE(w.scrollCasts[0].Queued);
  EXPECT_FALSE(w.entities[0].HasTarget);

  ASSERT_TRUE(*beginScroll(w, 0, kBlastStack, 0, 5, 5, true));
  ASSERT_EQ(w.scrollCasts.size(), 1u) << "the older queued reading went back";
  EXPECT_TRUE(w.scrollCasts[0].Queued);
  EXPECT_TRUE(w.scrollCasts[0].AtCell);
  EXPECT_EQ(w.carried[0][1].Count, 2);
  EXPECT_EQ(w.carried[0].size(), 3u) << "the blast scroll is out";

  ASSERT_TRUE(stepScrolls(w).has_value());
  EXPECT_TRUE(w.scrollCasts[0].Queued) << "still recovering";
  w.entities[0].CastWait = 0;
  ASSERT_TRUE(stepScrolls(w).has_value());
  EXPECT_FALSE(w.scrollCasts[0].Queued);
  EXPECT_FALSE(w.scrollCasts[0].Started);
  ASSERT_TRUE(stepScrolls(w).has_value());
  EXPECT_TRUE(w.scrollCasts[0].Started);
}

TEST(ScrollCastTest, AReaderMidStrikeFinishesTheStrikeFirst) {
  for (bool second : {false, true}) {
    SCOPED_TRACE(second);
    World w = scrollWorld(second);
    Entity& e = w.entities[0];
    e.HasAttackTarget = true;
    e.AttackTarget = 2;
    e.AttackPhase = 1;
    e.AttackCountdown = 2;
    ASSERT_TRUE(*beginScroll(w, 0, kBoltStack, 2, 0, 0, false));
    EXPECT_EQ(w.entities[0].PendingOrder.Kind, kScrollPendingOrder);
    EXPECT_FALSE(w.entities[0].PendingOrder.RowAdmitted) << "the blow is still in its cycle";
    EXPECT_TRUE(w.entities[0].HasAttackTarget);

    for (int t = 0; t < 2; ++t) {
      ASSERT_TRUE(stepScrolls(w).has_value());
      EXPECT_FALSE(w.scrollCasts[0].Started) << "step " << t << ": the strike goes on";
    }
    // The blow cycle ends; the reader waits one step more before it lets go of its target.
    w.entities[0].AttackPhase = 0;
    w.entities[0].AttackCountdown = 0;
    ASSERT_TRUE(stepScrolls(w).has_value());
    EXPECT_TRUE(w.entities[0].PendingOrder.RowAdmitted);
    EXPECT_TRUE(w.entities[0].HasAttackTarget);
    EXPECT_FALSE(w.scrollCasts[0].Started);
    ASSERT_TRUE(stepScrolls(w).has_value());
    EXPECT_EQ(w.entities[0].PendingOrder.Kind, 0);
    EXPECT_FALSE(w.entities[0].HasAttackTarget);
    EXPECT_TRUE(w.scrollCasts[0].Started);
  }
}

TEST(ScrollCastTest, AFailedRefundOfTheQueuedReadingKeepsTheNewScroll) {
  World w = scrollWorld(false);
  w.entities[0].CastWait = 4;
  // The queued reading's scroll is registered, and this world keeps no registry to hand it
  // back from.
  ItemInstance registered = scroll(7);
  registered.ObjectID = 3;
  w.scrollCasts = {
      {.Caster = 1, .Target = 2, .Queued = true, .Item = registered, .Reservation = 8}};
  const auto pack = w.carried;
  auto began = beginScroll(w, 0, kBoltStack, 2, 0, 0, false);
  ASSERT_TRUE(began.has_value()) << began.error().message();
  EXPECT_FALSE(*began);
  EXPECT_EQ(w.carried, pack);
  ASSERT_EQ(w.scrollCasts.size(), 1u);
  EXPECT_EQ(w.scrollCasts[0].Reservation, 8u);
}

// A registered scroll leaves the pack as one unit of its own held outside it, and a cancelled
// reading hands it back to join its stack again.
TEST(ScrollCastTest, ARegisteredScrollIsHeldOutsideThePackWhileRead) {
  World w = scrollWorld(false);
  ItemStack& bolts = w.carried[0][kBoltStack];
  bolts.Item.ObjectID = 1;
  SavedObjects r;
  r.NextID = 3;
  r.Items = {testkit::savedItemOf(bolts)};
  r.Items[0].Effects = {2};
  r.Effects = {{.ID = 2, .Origin = {.Kind = SavedOriginOriginal}, .Value = bolts.Item.Effects[0]}};
  r.Containers = {{.Owner = testkit::packOf(w.entities[0].ID),
                   .Present = true,
                   .Items = {0, 1, 0, 0},
                   .Coverage = {.Unknown = kUnknownStacking | kUnknownAccumulator}}};
  w.savedObjects = r;
  ASSERT_EQ(testkit::savedObjectsFault(w), "");

  auto began = beginScroll(w, 0, kBoltStack, 2, 0, 0, false);
  ASSERT_TRUE(began.has_value()) << began.error().message();
  ASSERT_TRUE(*began);
  ASSERT_EQ(w.scrollCasts.size(), 1u);
  const ScrollCast& reading = w.scrollCasts[0];
  EXPECT_NE(reading.Reservation, 0u);
  EXPECT_NE(reading.Item.ObjectID, 1u) << "the unit read is split off the stack";
  EXPECT_EQ(w.carried[0][kBoltStack].Count, 1u);
  EXPECT_EQ(w.savedObjects->item(1)->Value.Count, 1u);
  EXPECT_EQ(testkit::savedObjectsFault(w), "");

  auto cancelled = cancelScroll(w, 0);
  ASSERT_TRUE(cancelled.has_value()) << cancelled.error().message();
  ASSERT_TRUE(*cancelled);
  EXPECT_TRUE(w.scrollCasts.empty());
  EXPECT_EQ(w.carried[0][kBoltStack].Count, 2u);
  EXPECT_EQ(w.carried[0][kBoltStack].Item.ObjectID, 1u);
  EXPECT_EQ(testkit::savedObjectsFault(w), "");
}

TEST(ScrollCastTest, TeleportScrolls) {
  struct Case {
    const char* name;
    std::int32_t x, y;
    bool moves;
  };
  for (const Case& c :
       {Case{"to an open cell", 5, 6, true}, Case{"to a cell another unit holds", 6, 4, false}}) {
    SCOPED_TRACE(c.name);
    World w = scrollWorld(true);
    CastObservation obs;
    ASSERT_TRUE(*beginScroll(w, 0, kTeleportStack, 0, c.x, c.y, true));
    ASSERT_TRUE(stepScrolls(w, &obs).has_value());
    ASSERT_TRUE(w.scrollCasts[0].Started);
    ASSERT_EQ(obs.casts.size(), 1u) << "a teleport reports its admission";
    for (int t = 0; t < 8; ++t) ASSERT_TRUE(stepScrolls(w, &obs).has_value());
    EXPECT_TRUE(w.scrollCasts.empty());
    const Entity& e = w.entities[0];
    EXPECT_EQ(e.X, c.moves ? c.x : 4);
    EXPECT_EQ(e.Y, c.moves ? c.y : 4);
    EXPECT_EQ(e.SpellFX, 4);
    EXPECT_EQ(e.SpellFXSpell, testkit::kCastTeleport);
    EXPECT_EQ(obs.relocations.size(), c.moves ? 1u : 0u);
    EXPECT_EQ(obs.casts.size(), 1u) << "a teleport adds no cast event";
  }
}

TEST(ScrollCastTest, ABlastReadAtACellLandsThere) {
  World w = scrollWorld(false);
  w.relations.Set(1, 2, 1);
  CastObservation obs;
  ASSERT_TRUE(*beginScroll(w, 0, kBlastStack, 0, 6, 5, true));
  for (int t = 0; t < 9; ++t) ASSERT_TRUE(stepScrolls(w, &obs).has_value());
  EXPECT_TRUE(w.scrollCasts.empty());
  EXPECT_EQ(w.entities[1].HP, 20);
  ASSERT_EQ(obs.casts.size(), 1u);
  EXPECT_TRUE(obs.casts[0].AtCell);
  EXPECT_EQ(obs.casts[0].ToY, 5);
  EXPECT_EQ(w.entities[0].SpellFXSpell, kBlast);
}

TEST(ScrollCastTest, AVanishedReaderSpendsItsScroll) {
  World w = scrollWorld(false);
  w.scrollCasts = {{.Caster = 1, .Target = 2, .Item = scroll(testkit::kCastBolt)},
                   {.Caster = 7, .Target = 2, .Item = scroll(testkit::kCastBolt)}};
  const auto pack = w.carried;
  ASSERT_TRUE(stepScrolls(w).has_value());
  ASSERT_EQ(w.scrollCasts.size(), 1u);
  EXPECT_EQ(w.scrollCasts[0].Caster, 1u);
  EXPECT_EQ(w.carried, pack);
}

TEST(ScrollCastTest, TheReadCommandsStartReadings) {
  World w = scrollWorld(false);
  auto r = StepReported(w, {Command{.Kind = 21, .Entity = 1, .X = 2, .Spell = kBoltStack}});
  ASSERT_TRUE(r.has_value()) << messageOf(r);
  ASSERT_EQ(w.scrollCasts.size(), 1u);
  EXPECT_EQ(w.scrollCasts[0].Target, 2u);
  EXPECT_EQ(w.carried[0][1].Count, 1);
  World c = scrollWorld(false);
  r = StepReported(c, {Command{.Kind = 22, .Entity = 1, .X = 6, .Y = 5, .Spell = kBlastStack}});
  ASSERT_TRUE(r.has_value()) << messageOf(r);
  ASSERT_EQ(c.scrollCasts.size(), 1u);
  EXPECT_TRUE(c.scrollCasts[0].AtCell);
  EXPECT_EQ(c.scrollCasts[0].Y, 5);
}

}  // namespace
}  // namespace vellmark::sim
