#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

#include "sim/byteform.h"
#include "sim/helpers_test.h"
#include "sim/items_ops.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

ItemInstance item(std::uint16_t code, std::vector<ItemEffect> fx = {}) {
  return ItemInstance{.Code = code, .Kind = 1, .Effects = std::move(fx), .Price = 5};
}

ItemStack stack(std::uint16_t code, std::uint32_t count) {
  return {item(code), count};
}

// One unit of player 1 at (4,4) carrying codes 9 (x3), 7 (x1) and 8 (x2), in either game.
World wornWorld(std::uint8_t dialect) {
  World w = testkit::simWorld({testkit::simUnit(1, 4, 4)},
                              testkit::dialectScript(static_cast<ScriptDialect>(dialect)));
  w.carried[0] = {stack(9, 3), stack(7, 1), stack(8, 2)};
  return w;
}

std::vector<std::uint8_t> form(const World& w) {
  auto b = MarshalBinary(w);
  EXPECT_TRUE(b.has_value()) << messageOf(b);
  return b ? *b : std::vector<std::uint8_t>{};
}

TEST(EquipTest, PackAndSlotsAfterEquipping) {
  struct Case {
    const char* name;
    std::int64_t pack_at, slot, displaced;
    std::function<void(World&)> setup;
    std::vector<ItemStack> pack;
    std::uint16_t in_slot, in_displaced;
  };
  const auto none = [](World&) {};
  const Case cases[] = {
      {"one unit of a stack of 3 into an empty slot",
       0,
       6,
       0,
       none,
       {stack(9, 2), stack(7, 1), stack(8, 2)},
       9,
       0},
      {"a stack of 1 into an empty slot: later stacks move up",
       1,
       6,
       0,
       none,
       {stack(9, 3), stack(8, 2)},
       7,
       0},
      {"a stack of 1 into an occupied slot: the old item takes its place",
       1,
       6,
       0,
       [](World& w) { w.equipment[0][5] = item(4); },
       {stack(9, 3), stack(4, 1), stack(8, 2)},
       7,
       0},
      {"a stack of 2 into a slot holding an equal item: it merges",
       2,
       6,
       0,
       [](World& w) { w.equipment[0][5] = item(9); },
       {stack(9, 4), stack(7, 1), stack(8, 1)},
       8,
       0},
      {"a displaced slot goes to the pack",
       1,
       1,
       2,
       [](World& w) { w.equipment[0][1] = item(5); },
       {stack(9, 3), stack(8, 2), stack(5, 1)},
       7,
       0},
      {"an empty displaced slot changes nothing there",
       1,
       1,
       2,
       none,
       {stack(9, 3), stack(8, 2)},
       7,
       0},
  };
  for (std::uint8_t dialect : {0, 1}) {
    for (const Case& c : cases) {
      World w = wornWorld(dialect);
      c.setup(w);
      ASSERT_TRUE(equip(w, 0, c.pack_at, c.slot, c.displaced, {})) << c.name;
      EXPECT_EQ(w.carried[0], c.pack) << c.name;
      EXPECT_EQ(w.equipment[0][c.slot - 1].Code, c.in_slot) << c.name;
      if (c.displaced != 0) {
        EXPECT_EQ(w.equipment[0][c.displaced - 1].Code, 0) << c.name;
      }
    }
  }
}

TEST(EquipTest, RefusalsLeaveTheWorldByteIdentical) {
  struct Case {
    const char* name;
    std::function<void(World&)> setup;
    std::function<Status(World&)> op;
  };
  const auto none = [](World&) {};
  const Case cases[] = {
      {"displaced slot equal to the slot", none, [](World& w) { return equip(w, 0, 0, 3, 3, {}); }},
      {"displaced slot above 12", none, [](World& w) { return equip(w, 0, 0, 3, 13, {}); }},
      {"slot 0", none, [](World& w) { return equip(w, 0, 0, 0, 0, {}); }},
      {"slot 13", none, [](World& w) { return equip(w, 0, 0, 13, 0, {}); }},
      {"pack position past the pack", none, [](World& w) { return equip(w, 0, 3, 1, 0, {}); }},
      {"negative pack position", none, [](World& w) { return equip(w, 0, -1, 1, 0, {}); }},
      {"empty worn slot", none, [](World& w) { return unequip(w, 0, 4); }},
      {"unequip slot 0", none, [](World& w) { return unequip(w, 0, 0); }},
      {"unequip slot 13", none, [](World& w) { return unequip(w, 0, 13); }},
      {"a load record without a container cannot take off",
       [](World& w) {
         w.equipment[0][3] = item(4);
         w.entities[0].ActorLoad = {.Present = true};
       },
       [](World& w) { return unequip(w, 0, 4); }},
      // A unit whose pack takes nothing: the old item would be neither worn nor carried.
      {"the displaced item has nowhere to go",
       [](World& w) {
         w.equipment[0][5] = item(4);
         w.entities[0].ActorLoad = {.Present = true};
       },
       [](World& w) { return equip(w, 0, 0, 6, 0, {}); }},
      {"the item of the displaced slot has nowhere to go",
       [](World& w) {
         w.equipment[0][1] = item(4);
         w.entities[0].ActorLoad = {.Present = true};
       },
       [](World& w) { return equip(w, 0, 1, 1, 2, {}); }},
  };
  for (std::uint8_t dialect : {0, 1}) {
    for (const Case& c : cases) {
      World w = wornWorld(dialect);
      c.setup(w);
      const World before = w;
      EXPECT_EQ(messageOf(c.op(w)), "") << c.name;
      if (MarshalBinary(before)) {
        EXPECT_EQ(form(w), form(before)) << c.name;
      }
      EXPECT_EQ(w.carried, before.carried) << c.name;
      EXPECT_EQ(w.equipment, before.equipment) << c.name;
      EXPECT_EQ(w.entities, before.entities) << c.name;
    }
  }
}

TEST(EquipTest, UnequipReturnsTheItemToThePack) {
  for (std::uint8_t dialect : {0, 1}) {
    World w = wornWorld(dialect);
    w.equipment[0][5] = item(9);
    w.equipment[0][6] = item(3);
    ASSERT_TRUE(unequip(w, 0, 6));
    ASSERT_TRUE(unequip(w, 0, 7));
    EXPECT_EQ(w.carried[0], (std::vector{stack(9, 4), stack(7, 1), stack(8, 2), stack(3, 1)}));
    EXPECT_EQ(w.equipment[0], WornSlots{});
    auto [codes, found] = Equipped(w, 1);
    EXPECT_TRUE(found);
    EXPECT_EQ(codes, (std::array<std::uint16_t, kWornSlots>{}));
  }
}

TEST(EquipTest, WeaponSpellPairFollowsSlotOne) {
  const ItemEffect spell7{kEffectWeaponSpell, 0, 65534u << 16 | 7};
  World w = wornWorld(1);
  w.carried[0].push_back({item(20, {spell7}), 1});
  ASSERT_TRUE(equip(w, 0, 3, 1, 0, {}));
  // The unit is read afresh after each change: a committed change replaces the unit list.
  auto e = [&w]() -> const Entity& { return w.entities[0]; };
  EXPECT_EQ(e().WeaponSpell, 7);
  EXPECT_EQ(e().WeaponSpellLevel, -2);
  EXPECT_EQ(e().WeaponSpellSource, 1);
  // A weapon without a spell clears a pair the weapon gave...
  ASSERT_TRUE(equip(w, 0, 0, 1, 0, {}));
  EXPECT_EQ(std::make_tuple(e().WeaponSpell, e().WeaponSpellLevel, e().WeaponSpellSource),
            std::make_tuple(std::uint16_t{0}, 0, std::uint8_t{0}));
  // ...but keeps one of the unit's own.
  w.entities[0].WeaponSpell = 3;
  w.entities[0].WeaponSpellSource = 2;
  ASSERT_TRUE(equip(w, 0, 0, 1, 0, {}));
  EXPECT_EQ(e().WeaponSpellSource, 2);
  EXPECT_EQ(e().WeaponSpell, 3);
  // Taking off the weapon clears a pair it gave.
  w.entities[0].WeaponSpellSource = 0;
  w.entities[0].WeaponSpell = 0;
  const auto at = std::ranges::find(w.carried[0], std::uint16_t{20},
                                    [](const ItemStack& s) { return s.Item.Code; });
  ASSERT_NE(at, w.carried[0].end());
  ASSERT_TRUE(equip(w, 0, at - w.carried[0].begin(), 1, 0, {}));
  EXPECT_EQ(e().WeaponSpellSource, 1);
  ASSERT_TRUE(unequip(w, 0, 1));
  EXPECT_EQ(e().WeaponSpellSource, 0);
  EXPECT_EQ(e().WeaponSpell, 0);
}

// The first game builds a worn weapon's spell record from the spell table and drops it when the
// item comes off; the second keeps records as they are.
TEST(EquipTest, ItemSpellRecordsBuiltAndDroppedInTheFirstGame) {
  const ItemEffect spell5{kEffectWeaponSpell, 0, 1u << 16 | 5};
  for (std::uint8_t dialect : {0, 1}) {
    World w = wornWorld(dialect);
    w.spells = {SpellRule{.ID = 5, .ManaCost = 40000 - 65536, .MaxRange = 6, .Defensive = true}};
    ItemInstance sword = item(20, {spell5});
    sword.SourceEquipment.Class = 1;
    w.carried[0] = {{sword, 1}};
    ASSERT_TRUE(equip(w, 0, 0, 1, 0, {}));
    const SourceItemSpell built = w.equipment[0][0].SourceEquipment.Spell;
    if (dialect == 0) {
      EXPECT_EQ(built,
                (SourceItemSpell{
                    .Present = true, .ID = 5, .Range = 6, .Defensive = 1, .ManaCost = 40000}));
    } else {
      EXPECT_EQ(built, SourceItemSpell{});
    }
    ASSERT_TRUE(unequip(w, 0, 1));
    EXPECT_EQ(w.carried[0].at(0).Item.SourceEquipment.Spell, SourceItemSpell{}) << int(dialect);

    // A record put on in the second game survives taking off there.
    ItemInstance kept = sword;
    kept.SourceEquipment.Spell = {.Present = true, .ID = 5};
    w.equipment[0][4] = kept;
    ASSERT_TRUE(unequip(w, 0, 5));
    EXPECT_EQ(w.carried[0].back().Item.SourceEquipment.Spell.Present, dialect == 1);
  }
}

TEST(EquipTest, BuildWeaponSpellRefusals) {
  World w = wornWorld(0);
  w.spells = {SpellRule{.ID = 5, .MaxRange = 6}};
  w.itemWeights = {ItemWeight{.Code = 30, .Constructor = {.Class = 2}},
                   ItemWeight{.Code = 31, .Constructor = {.Class = 1}}};
  WorldWornHolder holder{w, 0};
  struct Case {
    const char* name;
    ItemInstance item;
    bool built;
  };
  const auto with = [](std::uint16_t code, std::uint32_t operand, std::uint8_t cls) {
    ItemInstance i = item(code, {ItemEffect{kEffectWeaponSpell, 0, operand}});
    i.SourceEquipment.Class = cls;
    return i;
  };
  const Case cases[] = {
      {"spell not in the table", with(20, 6, 1), false},
      {"spell 0", with(20, 0x100, 1), false},
      {"no weapon-spell effect", item(20), false},
      {"armour", with(20, 5, 2), false},
      {"constructor of an armour code", with(30, 5, 0), false},
      {"constructor of a weapon code", with(31, 5, 0), true},
      {"a weapon", with(20, 5, 1), true},
  };
  for (const Case& c : cases) {
    ItemInstance i = c.item;
    EXPECT_EQ(holder.BuildWeaponSpell(1, i), c.built) << c.name;
    if (c.built) {
      EXPECT_EQ(i.SourceEquipment.Spell.Range, 6) << c.name;
    } else {
      EXPECT_EQ(i, c.item) << c.name;
    }
  }
  auto [off, ok] = TakeOffWorn(holder, 0, with(20, 5, 1));
  EXPECT_FALSE(ok);
  auto [on, built] = WearWorn(holder, 13, with(20, 5, 1));
  EXPECT_FALSE(built);
}

TEST(EquipTest, WornItemStateChangesHealthManaAndBook) {
  World w = wornWorld(0);
  w.entities[0].MaxMana = 20;
  w.entities[0].Mana = 5;
  w.entities[0].Book.State = 2;
  auto e = [&w]() -> const Entity& { return w.entities[0]; };
  w.spells = {SpellRule{.ID = 3, .ManaCost = 9, .MaxRange = 4}};
  ItemInstance ring =
      item(40, {ItemEffect{kEffectHealth, 0, 7}, ItemEffect{kEffectHealthBonus, 1, 3},
                ItemEffect{kEffectManaBonus, 0, 4}, ItemEffect{kEffectLearnedSpell, 0, 3}});
  w.carried[0] = {{ring, 1}};
  ASSERT_TRUE(equip(w, 0, 0, 4, 0, {}));
  EXPECT_EQ(e().HP, 20);
  EXPECT_EQ(e().Mana, 9);
  EXPECT_EQ(e().KnownSpells, 1u << 3);
  EXPECT_EQ(e().Book.Slots[2], (BookSlot{.Range = 4, .Defensive = 0, .ManaCost = 9}));
  // Taking it off takes the health and mana back, and with the health bonus gone the loss is
  // seen by the step's observer; the spell stays learned.
  DamageObservation seen;
  w.damageObservation = &seen;
  ASSERT_TRUE(unequip(w, 0, 4));
  EXPECT_EQ(e().HP, 10);
  EXPECT_EQ(e().Mana, 5);
  EXPECT_EQ(e().KnownSpells, 1u << 3);
  ASSERT_EQ(seen.events.size(), 1u);
  EXPECT_EQ(seen.events[0], (DamageEvent{1, 20, 10}));

  // Without mana a unit counts no mana and learns nothing.
  World m = wornWorld(0);
  m.carried[0] = {{ring, 1}};
  ASSERT_TRUE(equip(m, 0, 0, 4, 0, {}));
  EXPECT_EQ(m.entities[0].Mana, 0);
  EXPECT_EQ(m.entities[0].KnownSpells, 0u);
}

TEST(EquipTest, ReceiveStockItem) {
  for (std::uint8_t dialect : {0, 1}) {
    World w = wornWorld(dialect);
    auto worn = ReceiveStockItem(w, 1, 6, 0, true, {}, item(12));
    ASSERT_TRUE(worn.has_value() && *worn);
    EXPECT_EQ(w.equipment[0][5].Code, 12);
    auto kept = ReceiveStockItem(w, 1, 0, 0, true, {}, item(9));
    ASSERT_TRUE(kept.has_value() && *kept);
    EXPECT_EQ(w.carried[0], (std::vector{stack(9, 4), stack(7, 1), stack(8, 2)}));
    ItemInstance potion{.Code = 50,
                        .Kind = kKindPotion,
                        .Effects = {ItemEffect{kEffectHealth, 0, static_cast<std::uint32_t>(-4)}}};
    auto drunk = ReceiveStockItem(w, 1, 0, 0, true, {}, potion);
    ASSERT_TRUE(drunk.has_value() && *drunk);
    EXPECT_EQ(w.entities[0].HP, 6);
    EXPECT_EQ(w.carried[0].size(), 3u);

    const World before = w;
    EXPECT_FALSE(*ReceiveStockItem(w, 2, 1, 0, true, {}, item(9)));
    EXPECT_FALSE(*ReceiveStockItem(w, 1, 1, 0, true, {}, ItemInstance{}));
    w.savedObjects = SavedObjects{};
    EXPECT_FALSE(*ReceiveStockItem(w, 1, 1, 0, true, {}, item(9)));
    w.savedObjects.reset();
    EXPECT_EQ(form(w), form(before));
    auto [items, found] = EquippedItems(w, 2);
    EXPECT_FALSE(found);
    EXPECT_EQ(items, WornSlots{});
  }
}

TEST(EquipTest, PreferredItemReplacesAnEqualWornItem) {
  World w = wornWorld(1);
  ItemInstance preferred = item(9);
  preferred.Price = 5;
  const std::vector<ItemInstance> l{preferred, item(1)};
  ASSERT_TRUE(equip(w, 0, 0, 6, 0, l));
  EXPECT_EQ(w.equipment[0][5], preferred);
  const std::vector<ItemInstance> other{item(8)};
  ASSERT_TRUE(equip(w, 0, 0, 7, 0, other));
  EXPECT_EQ(w.equipment[0][6], item(9));
}

TEST(EquipTest, EquipCommandsInTheStep) {
  for (std::uint8_t dialect : {0, 1}) {
    World w = wornWorld(dialect);
    w.equipmentClass = [](const Entity&, const WornSlots& worn) {
      return static_cast<std::int32_t>(worn[0].Code);
    };
    ASSERT_TRUE(StepReported(w, {Command{.Kind = 5, .Entity = 1, .X = 1, .Y = 1}}));
    EXPECT_EQ(w.equipment[0][0].Code, 7);
    EXPECT_EQ(w.entities[0].Class, 7);
    ASSERT_TRUE(StepReported(w, {Command{.Kind = 10, .Entity = 1, .X = 1}}));
    EXPECT_EQ(w.equipment[0][0].Code, 0);
    EXPECT_EQ(w.entities[0].Class, 0);
    w.entities[0].ClientClassFixed = true;
    ASSERT_TRUE(StepReported(w, {Command{.Kind = 5, .Entity = 1, .X = 0, .Y = 1}}));
    EXPECT_EQ(w.entities[0].Class, 0);
  }
}

}  // namespace
}  // namespace vellmark::sim
