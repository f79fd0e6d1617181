#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

#include "sim/death.h"
#include "sim/items_ops.h"
#include "sim/source.h"
#include "sim/sourceequip.h"
#include "sim/spells.h"
#include "sim/world.h"
#include "testkit/sourceworld.h"

namespace vellmark::sim {
namespace {

using testkit::humanRecord;
using testkit::sourceWorld;
using EK = SourceEquipmentEventKind;
using PK = SourceEquipmentPlaceKind;

ItemInstance gear(std::uint16_t code, std::uint8_t cls, std::int16_t weight) {
  ItemInstance it;
  it.Code = code;
  it.Kind = cls == 1 ? 2 : 1;
  it.Weight = weight;
  it.WeightPresent = true;
  it.SourceEquipment.Class = cls;
  it.SourceEquipment.DefinitionRow = 1;
  return it;
}

ItemInstance sword(std::int32_t hands = 1) {
  ItemInstance it = gear(40, 1, 6);
  it.SourceEquipment.OwnKind = 2;
  it.SourceEquipment.Definition = {
      .Present = true, .AttackType = 1, .Hands = hands, .Charge = 5, .Relax = 3};
  it.SourceEquipment.Attack[0] = 10;  // to-hit
  it.SourceEquipment.Attack[14] = 4;
  return it;
}

ItemInstance helmet(std::uint16_t code = 50) {
  ItemInstance it = gear(code, 2, 4);
  it.SourceEquipment.OwnKind = 3;
  it.SourceEquipment.Defence[0] = 2;
  return it;
}

ItemInstance buckler() {
  ItemInstance it = gear(60, 3, 5);
  it.SourceEquipment.Defence[0] = 3;
  return it;
}

World wearing() {
  SourceActor r = humanRecord();
  r.EquipmentRuntimePresent = true;
  World w = sourceWorld({r});
  w.entities[0].Capacity = -1;
  return w;
}

SourceEquipmentEvent take(std::uint32_t t, PK kind, std::int32_t index, std::uint32_t count = 0,
                          bool split = false) {
  return {.Kind = EK::Take, .Ticket = t, .Place = {kind, index}, .Split = split, .Count = count};
}

SourceEquipmentEvent put(std::uint32_t t, PK kind, std::int32_t index, std::uint32_t count = 0,
                         bool merged = false) {
  return {.Kind = EK::Put, .Ticket = t, .Place = {kind, index}, .Merged = merged, .Count = count};
}

SourceEquipmentEvent spell(std::uint32_t t, SourceItemSpell s = {}) {
  return {.Kind = EK::Spell, .Ticket = t, .Spell = s};
}

TEST(SourceEquipMovesTest, EquipFromThePackAndBack) {
  World w = wearing();
  w.carried[0] = {{helmet(51), 1}, {sword(), 1}};
  const SourceActor bare = w.entities[0].ActorLoad.Source;
  SourceEquipmentReceipt receipt;
  const SourceEquipmentOperation op{.Receipt = &receipt};
  ASSERT_TRUE(EquipSourceCarried(w, 1, 1, {&op, 1}));
  EXPECT_EQ(receipt.Events, (std::vector{take(1, PK::Pack, 1), put(1, PK::Worn, 0)}));
  const Entity& e = w.entities[0];
  EXPECT_EQ(w.equipment[0][0].Code, 40);
  EXPECT_EQ(w.carried[0].size(), 1u);
  EXPECT_EQ(e.ActorLoad.Accumulator, 12 - 6);
  EXPECT_EQ(e.ActorLoad.OwnWeight, 6);
  EXPECT_EQ(e.ActorLoad.Source.Modifier.Attack.ToHit, bare.Modifier.Attack.ToHit + 10);
  EXPECT_EQ(e.ActorLoad.Source.Attack.Active, 1);
  EXPECT_EQ(e.AttackCharge, 5);
  EXPECT_EQ(e.Reach, 1);

  // Taken off to the pack, the unit's record is what it was.
  receipt = {};
  const SourceRemoved off = UnequipSource(w, 1, 1, true, {&op, 1});
  ASSERT_TRUE(off.ok);
  EXPECT_EQ(off.Item.Code, 40);
  EXPECT_EQ(receipt.Events, (std::vector{take(1, PK::Worn, 0), spell(1), put(1, PK::Pack, 1)}));
  EXPECT_TRUE(Empty(w.equipment[0][0]));
  EXPECT_EQ(w.carried[0].size(), 2u);
  EXPECT_EQ(w.entities[0].ActorLoad.Accumulator, 12);
  EXPECT_EQ(w.entities[0].ActorLoad.OwnWeight, 0);
  EXPECT_EQ(w.entities[0].ActorLoad.Source.Modifier, bare.Modifier);
  EXPECT_EQ(w.entities[0].AttackCharge, 8);
  EXPECT_EQ(w.entities[0].AttackRelax, 4);
}

TEST(SourceEquipMovesTest, DisplacedAndHandConflicts) {
  // Armour over armour: the old piece goes to the pack after the new one is on.
  World w = wearing();
  w.carried[0] = {{helmet(52), 1}};
  ASSERT_TRUE(EquipSourceItem(w, 1, {}, helmet(51)));
  SourceEquipmentReceipt receipt;
  const SourceEquipmentOperation op{.Receipt = &receipt};
  ASSERT_TRUE(EquipSourceCarried(w, 1, 0, {&op, 1}));
  EXPECT_EQ(receipt.Events, (std::vector{take(1, PK::Pack, 0), take(2, PK::Worn, 2),
                                         put(1, PK::Worn, 2), put(2, PK::Pack, 0)}));
  EXPECT_EQ(w.equipment[0][2].Code, 52);
  ASSERT_EQ(w.carried[0].size(), 1u);
  EXPECT_EQ(w.carried[0][0].Item.Code, 51);
  EXPECT_EQ(w.entities[0].ActorLoad.Source.Modifier.Defence.Defence,
            humanRecord().Modifier.Defence.Defence + 2)
      << "one helmet's defence, not two";

  // A two-handed weapon sends the shield to the pack before it goes on.
  World two = wearing();
  ASSERT_TRUE(EquipSourceItem(two, 1, {}, buckler()));
  receipt = {};
  ASSERT_TRUE(EquipSourceItem(two, 1, {&op, 1}, sword(2)));
  EXPECT_EQ(receipt.Events, (std::vector{take(1, PK::External, 0), take(2, PK::Worn, 1),
                                         put(2, PK::Pack, 0), put(1, PK::Worn, 0)}));
  EXPECT_TRUE(Empty(two.equipment[0][1]));

  // A shield sends a two-handed weapon to the pack, at the unit's insert position.
  receipt = {};
  ASSERT_TRUE(EquipSourceItem(two, 1, {&op, 1}, buckler()));
  EXPECT_EQ(receipt.Events, (std::vector{take(1, PK::External, 0), take(2, PK::Worn, 0), spell(2),
                                         put(2, PK::Pack, 0), put(1, PK::Worn, 1)}));
  EXPECT_EQ(two.carried[0][0].Item.Code, 40);
  EXPECT_TRUE(Empty(two.equipment[0][0]));

  // A one-handed weapon leaves the shield alone.
  receipt = {};
  ASSERT_TRUE(EquipSourceItem(two, 1, {&op, 1}, sword(1)));
  EXPECT_EQ(receipt.Events, (std::vector{take(1, PK::External, 0), put(1, PK::Worn, 0)}));
  EXPECT_EQ(two.equipment[0][1].Code, 60);
}

TEST(SourceEquipMovesTest, WeaponSpellsComeFromTheTable) {
  World w = wearing();
  w.spells.resize(1);
  w.spells[0].ID = 7;
  w.spells[0].MaxRange = 6;
  w.spells[0].ManaCost = 0x10009;
  ItemInstance wand = sword();
  wand.Effects.push_back({.Kind = 41, .Operand = 7 | (3u << 16)});
  SourceEquipmentReceipt receipt;
  const SourceEquipmentOperation op{.Receipt = &receipt};
  ASSERT_TRUE(EquipSourceItem(w, 1, {&op, 1}, wand));
  const SourceItemSpell want{.Present = true, .ID = 7, .Range = 6, .ManaCost = 9};
  EXPECT_EQ(receipt.Events,
            (std::vector{take(1, PK::External, 0), spell(1, want), put(1, PK::Worn, 0)}));
  EXPECT_EQ(w.equipment[0][0].SourceEquipment.Spell, want);
  EXPECT_EQ(w.entities[0].WeaponSpell, 7);
  EXPECT_EQ(w.entities[0].WeaponSpellLevel, 3);
  const SourceRemoved off = UnequipSource(w, 1, 1, false);
  ASSERT_TRUE(off.ok);
  EXPECT_EQ(off.Item.SourceEquipment.Spell, SourceItemSpell{});
  EXPECT_EQ(w.entities[0].WeaponSpell, 0);

  // A spell the table lacks refuses the move; nothing changes, the receipt included.
  World missing = wearing();
  ItemInstance bad = sword();
  bad.Effects.push_back({.Kind = 41, .Operand = 8});
  missing.carried[0] = {{bad, 1}};
  const std::vector<Entity> before = missing.entities;
  const auto carried = missing.carried;
  receipt = {.Events = {spell(9)}, .Reservation = 5};
  EXPECT_FALSE(EquipSourceCarried(missing, 1, 0, {&op, 1}));
  EXPECT_EQ(missing.entities, before);
  EXPECT_EQ(missing.carried, carried);
  EXPECT_EQ(receipt.Events, std::vector{spell(9)});
  EXPECT_EQ(receipt.Reservation, 5u);
}

TEST(SourceEquipMovesTest, Refusals) {
  World w = wearing();
  w.carried[0] = {{helmet(), 1}};
  EquipSourceItem(w, 1, {}, buckler());
  SourceEquipmentReceipt receipt;
  SourceEquipmentTopology top;
  const SourceEquipmentOperation aliases{.PackAliases = {0}};
  const SourceEquipmentOperation both[2] = {{.Receipt = &receipt}, {.Receipt = &receipt}};
  const SourceEquipmentOperation top_and_aliases{.Topology = &top, .PackAliases = {1}};
  const SourceEquipmentOperation session{.SessionHandle = 4};
  const std::vector<Entity> before = w.entities;
  EXPECT_FALSE(UnequipSource(w, 1, 0, true).ok);
  EXPECT_FALSE(UnequipSource(w, 1, 13, true).ok);
  EXPECT_FALSE(UnequipSource(w, 1, 3, true).ok) << "empty slot";
  EXPECT_FALSE(UnequipSource(w, 1, 2, true, {&aliases, 1}).ok);
  EXPECT_FALSE(UnequipSource(w, 9, 2, true).ok) << "no such unit";
  EXPECT_FALSE(EquipSourceCarried(w, 1, 1)) << "position past the pack";
  EXPECT_FALSE(EquipSourceCarried(w, 1, 0, both));
  EXPECT_FALSE(EquipSourceCarried(w, 1, 0, {&top_and_aliases, 1}));
  EXPECT_FALSE(EquipSourceItem(w, 1, {&aliases, 1}, helmet()));
  EXPECT_FALSE(EquipSourceItem(w, 1, {&session, 1}, helmet())) << "a handle without identity";
  ItemInstance too_far = helmet();
  too_far.SourceEquipment.OwnKind = 13;
  EXPECT_FALSE(EquipSourceItem(w, 1, {}, too_far));
  EXPECT_EQ(w.entities, before);
  EXPECT_TRUE(receipt.Events.empty());

  World unbound = wearing();
  unbound.carried[0] = {{helmet(), 1}};
  unbound.sourceDerive = nullptr;
  EXPECT_FALSE(EquipSourceCarried(unbound, 1, 0));
}

TEST(SourceEquipMovesTest, AliasesOfASplitStack) {
  World w = wearing();
  w.carried[0] = {{helmet(), 3}, {helmet(), 3}, {helmet(), 3}};
  SourceEquipmentReceipt receipt;
  const SourceEquipmentOperation op{.Receipt = &receipt, .PackAliases = {1, 2}};
  ASSERT_TRUE(EquipSourceCarried(w, 1, 0, {&op, 1}));
  for (const ItemStack& s : w.carried[0]) EXPECT_EQ(s.Count, 2u);
  EXPECT_EQ(w.entities[0].ActorLoad.Accumulator, 12 - 3 * 4);
  EXPECT_EQ(receipt.Events, (std::vector{take(1, PK::Pack, 0, 0, true), put(1, PK::Worn, 2)}));

  // Aliases must show the same stack, once each, never the selected one.
  for (const std::vector<std::int32_t>& bad : {std::vector<std::int32_t>{0}, {1, 1}, {3}, {-1}}) {
    World v = wearing();
    v.carried[0] = {{helmet(), 3}, {helmet(), 3}, {helmet(), 3}};
    const SourceEquipmentOperation a{.PackAliases = bad};
    EXPECT_FALSE(EquipSourceCarried(v, 1, 0, {&a, 1}));
  }
  World other = wearing();
  other.carried[0] = {{helmet(), 3}, {helmet(), 2}};
  const SourceEquipmentOperation a{.PackAliases = {1}};
  EXPECT_FALSE(EquipSourceCarried(other, 1, 0, {&a, 1})) << "counts differ";
}

TEST(SourceEquipMovesTest, TopologyCountsOccurrences) {
  // One item off a stack of 5 under the caller's identities.
  World w = wearing();
  w.carried[0] = {{helmet(51), 2}, {helmet(), 5}};
  SourceEquipmentTopology top{.Pack = {100, 200}};
  SourceEquipmentReceipt receipt;
  const SourceEquipmentOperation op{.Topology = &top, .Receipt = &receipt};
  ASSERT_TRUE(EquipSourceCarried(w, 1, 1, {&op, 1}));
  EXPECT_EQ(receipt.Events, (std::vector{take(1, PK::Pack, 1, 1, true), put(1, PK::Worn, 2, 1)}));
  EXPECT_EQ(w.carried[0][1].Count, 4u);

  // The worn piece goes back and joins its old stack: a merged put counting one item.
  receipt = {};
  top = {.Pack = {100, 200}, .Worn = {0, 0, 300}};
  ASSERT_TRUE(UnequipSource(w, 1, 3, true, {&op, 1}).ok);
  EXPECT_EQ(receipt.Events, (std::vector{take(1, PK::Worn, 2, 1), put(1, PK::Pack, 1, 1, true)}));
  EXPECT_EQ(w.carried[0][1].Count, 5u);
  EXPECT_EQ(w.entities[0].ActorLoad.Accumulator, 12) << "the caller's share for the put";

  // Taking a stack's only item: not split, and the position leaves the pack.
  World whole = wearing();
  whole.carried[0] = {{helmet(), 1}};
  top = {.Pack = {7}};
  receipt = {};
  ASSERT_TRUE(EquipSourceCarried(whole, 1, 0, {&op, 1}));
  EXPECT_EQ(receipt.Events.front(), take(1, PK::Pack, 0, 1, false));
  EXPECT_TRUE(whole.carried[0].empty());

  // Identities that disagree refuse the move.
  struct Case {
    const char* name;
    std::vector<ItemStack> pack;
    SourceEquipmentTopology top;
    bool ok;
  };
  const Case cases[] = {
      {"one identity, two counts", {{helmet(), 2}, {helmet(), 3}}, {.Pack = {5, 5}}, false},
      {"one identity, two values", {{helmet(51), 1}, {helmet(52), 1}}, {.Pack = {5, 5}}, false},
      {"identity 0 on a stack", {{helmet(), 1}}, {.Pack = {0}}, false},
      {"pack length", {{helmet(), 1}}, {.Pack = {1, 2}}, false},
      {"external without an item", {{helmet(), 1}}, {.Pack = {1}, .External = 3}, false},
      {"count past the ceiling", {{helmet(), 1048577}}, {.Pack = {1}}, false},
      {"count at the ceiling", {{helmet(), 1048576}}, {.Pack = {1}}, true},
      {"worn count on an empty slot", {{helmet(), 1}}, {.Pack = {1}, .WornCounts = {2}}, false},
  };
  for (const Case& c : cases) {
    World v = wearing();
    v.carried[0] = c.pack;
    SourceEquipmentTopology t = c.top;
    const SourceEquipmentOperation o{.Topology = &t};
    EXPECT_EQ(EquipSourceCarried(v, 1, 0, {&o, 1}), c.ok) << c.name;
  }
}

// The mission's own commands run the same moves untraced; a refusal is no change and no error.
TEST(SourceEquipMovesTest, MissionCommands) {
  World w = wearing();
  w.carried[0] = {{helmet(), 1}};
  ASSERT_TRUE(equip(w, 0, 0, 3, 0, {}));
  EXPECT_EQ(w.equipment[0][2].Code, 50);
  EXPECT_TRUE(w.carried[0].empty());
  const World worn = w;
  ASSERT_TRUE(unequip(w, 0, 5));
  EXPECT_EQ(w.entities, worn.entities);
  EXPECT_EQ(w.equipment, worn.equipment);
  ASSERT_TRUE(unequip(w, 0, 3));
  EXPECT_TRUE(Empty(w.equipment[0][2]));
  ASSERT_EQ(w.carried[0].size(), 1u);
  EXPECT_EQ(w.entities[0].ActorLoad.Source.Defence, humanRecord().Defence);
}

// A dying human's gear: droppable pieces come off through the record and go with the pack into
// the sack at the cell.
TEST(SourceTerminalLootTest, GearAndPackGoToTheSack) {
  const auto dying = [] {
    World w = wearing();
    ItemInstance blunt = sword();
    blunt.SourceEquipment.Definition.Suitable = 0;
    EXPECT_TRUE(EquipSourceItem(w, 1, {}, buckler()));
    EXPECT_TRUE(EquipSourceItem(w, 1, {}, helmet()));
    EXPECT_TRUE(EquipSourceItem(w, 1, {}, blunt));
    w.carried[0] = {{gear(70, 0, 1), 2}};
    w.carried[0][0].Item.SourceEquipment = {};
    return w;
  };
  World w = dying();
  const World before = w;
  EXPECT_TRUE(sourceTerminalLoot(w, 0, 3, 3, false)) << "no cell, nothing suppressed";
  EXPECT_EQ(w.entities, before.entities);
  EXPECT_EQ(w.carried, before.carried);

  ASSERT_TRUE(sourceTerminalLoot(w, 0, 3, 3, true));
  EXPECT_EQ(w.equipment[0][0].Code, 40) << "a weapon not suited to drop stays";
  EXPECT_TRUE(Empty(w.equipment[0][1]));
  EXPECT_TRUE(Empty(w.equipment[0][2]));
  EXPECT_TRUE(w.carried[0].empty());
  const Entity& e = w.entities[0];
  EXPECT_EQ(e.ActorLoad.Accumulator, 0);
  EXPECT_EQ(e.ActorLoad.InsertIndex, 10000u);
  const std::optional<Sack> sack = groundSackAt(w, 3, 3);
  ASSERT_TRUE(sack);
  auto items = sackItems(*sack);
  ASSERT_TRUE(items);
  std::vector<std::uint16_t> codes;
  for (const ItemInstance& i : *items) codes.push_back(i.Code);
  std::ranges::sort(codes);
  EXPECT_EQ(codes, (std::vector<std::uint16_t>{50, 60, 70, 70}));

  // Suppressed rewards with no cell: the gear comes off and is destroyed with the pack.
  World lost = dying();
  lost.entities[0].SuppressRewards = true;
  ASSERT_TRUE(sourceTerminalLoot(lost, 0, 3, 3, false));
  EXPECT_TRUE(Empty(lost.equipment[0][1]));
  EXPECT_TRUE(lost.carried[0].empty());
  EXPECT_FALSE(groundSackAt(lost, 3, 3));

  // A weapon without a definition refuses the whole drop.
  World odd = dying();
  odd.equipment[0][0].SourceEquipment.Definition = {};
  EXPECT_FALSE(sourceTerminalLoot(odd, 0, 3, 3, true));

  // With profile basis 0 the body is derived again, and a decayed one loses half its defence.
  World fresh = dying();
  fresh.entities[0].CurrentProfileBasis = 0;
  World decayed = dying();
  decayed.entities[0].CurrentProfileBasis = 0;
  decayed.entities[0].Decay = 1;
  ASSERT_TRUE(sourceTerminalLoot(fresh, 0, 3, 3, true));
  ASSERT_TRUE(sourceTerminalLoot(decayed, 0, 3, 3, true));
  EXPECT_EQ(decayed.entities[0].Defence, fresh.entities[0].Defence >> 1);
}

// A death drops a source-backed body's loot on a copy the world takes only when the drop worked.
TEST(SourceTerminalLootTest, DeathDropsThroughTheRecord) {
  World w = wearing();
  ASSERT_TRUE(EquipSourceItem(w, 1, {}, helmet()));
  auto dropped = dropTerminalLoot(w, 0);
  ASSERT_TRUE(dropped) << dropped.error().message();
  EXPECT_TRUE(*dropped);
  EXPECT_TRUE(Empty(w.equipment[0][2]));
  EXPECT_FALSE(Sacks(w).empty());

  World odd = wearing();
  ASSERT_TRUE(EquipSourceItem(odd, 1, {}, sword()));
  odd.equipment[0][0].SourceEquipment.Definition = {};
  const World before = odd;
  dropped = dropTerminalLoot(odd, 0);
  ASSERT_TRUE(dropped) << dropped.error().message();
  EXPECT_FALSE(*dropped);
  EXPECT_EQ(odd.entities, before.entities);
  EXPECT_EQ(odd.equipment, before.equipment);
}

}  // namespace
}  // namespace vellmark::sim
