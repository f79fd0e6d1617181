#include "sim/sourceequip.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim/source.h"
#include "sim/spells.h"
#include "sim/world.h"
#include "testkit/sourceworld.h"

namespace vellmark::sim {
namespace {

using testkit::humanRecord;
using testkit::refusingDerive;
using testkit::sourceWorld;

ItemInstance weapon(std::int32_t type, std::int32_t hands = 1) {
  ItemInstance it;
  it.Code = 40;
  it.Kind = 2;
  it.Weight = 6;
  it.WeightPresent = true;
  SourceEquipment& s = it.SourceEquipment;
  s.Class = 1;
  s.DefinitionRow = 3;
  s.OwnKind = 3;
  s.Definition = {
      .Present = true, .AttackType = type, .Hands = hands, .Charge = 0x10A, .Relax = -1};
  s.Attack[0] = 0x34;  // to-hit word 0x0134
  s.Attack[1] = 0x01;
  s.Attack[14] = 200;
  s.Attack[15] = 7;
  s.Attack[19] = 5;
  s.Attack[20] = 6;
  s.Attack[21] = 2;
  s.Defence[0] = 9;
  return it;
}

ItemInstance armour(std::uint8_t slot) {
  ItemInstance it;
  it.Code = 50;
  it.Kind = 1;
  it.Weight = 10;
  it.WeightPresent = true;
  it.SourceEquipment.Class = 2;
  it.SourceEquipment.DefinitionRow = 1;
  it.SourceEquipment.OwnKind = slot;
  return it;
}

ItemInstance shield(std::uint8_t row) {
  ItemInstance it = armour(0);
  it.SourceEquipment.Class = 3;
  it.SourceEquipment.DefinitionRow = row;
  return it;
}

SourceActor wearer() {
  SourceActor r = humanRecord();
  r.EquipmentRuntimePresent = true;
  return r;
}

TEST(SourceEquipmentFormTest, ValidationNamesTheFirstBrokenRule) {
  struct Case {
    const char* name;
    SourceEquipment s;
    const char* want;  // nullptr: valid
  };
  const auto with = [](auto change) {
    SourceEquipment s = weapon(1).SourceEquipment;
    change(s);
    return s;
  };
  const Case cases[] = {
      {"weapon", with([](SourceEquipment&) {}), nullptr},
      {"none", {}, nullptr},
      {"class 4", with([](SourceEquipment& s) { s.Class = 4; }),
       "sim: invalid source equipment class/residue"},
      {"none with residue", SourceEquipment{.Defence = {1}},
       "sim: invalid source equipment class/residue"},
      {"armour with attack", with([](SourceEquipment& s) { s.Class = 2; }),
       "sim: source equipment has another class's members"},
      {"shield with own kind", SourceEquipment{.Class = 3, .OwnKind = 1},
       "sim: source equipment has another class's members"},
      {"armour with a definition", SourceEquipment{.Class = 2, .Definition = {.Present = true}},
       "sim: invalid source equipment definition residue"},
      {"absent definition with values",
       with([](SourceEquipment& s) { s.Definition = {.Present = false, .Suitable = 1}; }),
       "sim: invalid source equipment definition residue"},
      {"armour with a spell", SourceEquipment{.Class = 2, .Spell = {.Present = true}},
       "sim: invalid source equipment Spell residue"},
      {"absent spell with a cost", with([](SourceEquipment& s) { s.Spell.ManaCost = 3; }),
       "sim: invalid source equipment Spell residue"},
  };
  for (const Case& c : cases) {
    const auto err = Validate(c.s);
    if (c.want == nullptr) {
      EXPECT_FALSE(err) << c.name << ": " << err->message();
    } else {
      ASSERT_TRUE(err) << c.name;
      EXPECT_EQ(err->message(), c.want) << c.name;
    }
  }
}

TEST(SourceEquipmentFormTest, FixedLayout) {
  SourceEquipment s = weapon(11, 2).SourceEquipment;
  s.Defence[21] = 0x77;
  s.Spell = {.Present = true, .ID = 9, .Range = 4, .Defensive = 1, .ManaCost = 0x1234};
  s.EffectsUnsupported = true;
  std::vector<std::uint8_t> b(kSourceEquipmentBytes, 0xEE);
  putSourceEquipment(b, s);
  const std::vector<std::pair<std::size_t, std::uint8_t>> at = {
      {0, 1},  {1, 3},     {2, 3},     {3, 0x34}, {4, 0x01}, {17, 200}, {26, 0},
      {27, 9}, {48, 0x77}, {49, 1},    {50, 11},  {51, 0},   {54, 2},   {58, 0x0A},
      {59, 1}, {62, 0xFF}, {65, 0xFF}, {66, 0},   {70, 1},   {71, 9},   {72, 4},
      {73, 1}, {74, 0x34}, {75, 0x12}, {76, 1}};
  for (const auto& [pos, v] : at) EXPECT_EQ(b[pos], v) << "byte " << pos;
  EXPECT_EQ(getSourceEquipment(b), s);
}

TEST(SourceEquipmentSlotTest, SlotsAndWhoMayWear) {
  SourceActor plain = humanRecord();  // no equipment runtime
  SourceActor unit = testkit::unitRecord();
  struct Case {
    const char* name;
    ItemInstance item;
    const SourceActor* record;
    SourceSlotChoice want;
  };
  const SourceActor human = wearer();
  ItemInstance no_weight = armour(4);
  no_weight.WeightPresent = false;
  ItemInstance unsupported = armour(4);
  unsupported.SourceEquipment.EffectsUnsupported = true;
  ItemInstance invalid = shield(1);
  invalid.SourceEquipment.OwnKind = 2;
  ItemInstance undefined = weapon(1);
  undefined.SourceEquipment.Definition = {};
  const Case cases[] = {
      {"empty", ItemInstance{}, &human, {0, false}},
      {"no weight", no_weight, &human, {0, false}},
      {"unsupported effects", unsupported, &human, {0, false}},
      {"invalid record", invalid, &human, {0, false}},
      {"weapon type 0", weapon(0), &human, {1, true}},
      {"weapon type 5", weapon(5), &human, {1, true}},
      {"weapon type 6", weapon(6), &human, {1, false}},
      {"weapon type 10", weapon(10), &human, {1, false}},
      {"weapon type 11", weapon(11), &human, {1, true}},
      {"weapon type 12", weapon(12), &human, {1, true}},
      {"weapon type 13", weapon(13), &human, {1, false}},
      {"weapon type -1", weapon(-1), &human, {1, false}},
      {"weapon without definition", undefined, &human, {1, false}},
      {"weapon without runtime", weapon(1), &plain, {1, false}},
      {"armour slot 3", armour(3), &human, {3, true}},
      {"armour slot 12", armour(12), &human, {12, true}},
      {"armour slot 2", armour(2), &human, {2, false}},
      {"armour slot 13", armour(13), &human, {13, false}},
      {"armour on a unit record", armour(4), &unit, {4, false}},
      {"shield", shield(1), &human, {2, true}},
      {"shield row 0", shield(0), &human, {2, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sourceEquipmentSlot(c.item, *c.record), c.want) << c.name;
  }
}

TEST(SourceEquipmentSlotTest, BothHands) {
  ItemInstance undefined = weapon(1);
  undefined.SourceEquipment.Definition = {};
  const std::pair<ItemInstance, bool> cases[] = {
      {weapon(3, 1), false},  {weapon(3, 2), true}, {weapon(11, 1), true}, {weapon(12, 1), true},
      {weapon(-2, 1), false}, {undefined, true},    {shield(1), true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(sourceNeedsBothHands(cases[i].first), cases[i].second) << "case " << i;
  }
}

TEST(SourceWeaponFieldsTest, TakingOffReturnsWhatPuttingOnAdded) {
  for (const std::int32_t type : {3, 11}) {
    World w = sourceWorld({wearer()});
    {
      SourceActor r = SourceNow(w.entities[0]);
      r.Modifier.Attack.DamageBase = 100;  // 100 + 200 wraps
      r.Modifier.Attack.ToHit = 7;
      r.Modifier.Attack.ElementalBase = 1;
      r.Modifier.Defence.Defence = 2;
      publishSource(w, 0, r);
    }
    w.entities[0].CurrentProfileBasis = 1;
    const SourceActor before = w.entities[0].ActorLoad.Source;
    const ItemInstance item = weapon(type);
    ASSERT_TRUE(sourceWeaponFields(w, 0, 1, item)) << type;
    const SourceActor& on = w.entities[0].ActorLoad.Source;
    EXPECT_EQ(w.entities[0].CurrentProfileBasis, 2);
    EXPECT_EQ(on.ManaFloor, 12) << "derived";
    if (type < 10) {
      EXPECT_EQ(on.Modifier.Attack.DamageBase, 44);
      EXPECT_EQ(on.Modifier.Attack.DamageSpread, 7);
      EXPECT_EQ(on.Modifier.Defence.Defence, 11);
      EXPECT_EQ(on.Modifier.Attack.ElementalBase, 5);
      EXPECT_EQ(on.Modifier.Attack.ElementalSpread, 6);
      EXPECT_EQ(on.Modifier.Attack.ElementalKind, 2);
      EXPECT_EQ(on.Modifier.Attack.ToHit, 7 + 0x134);
      EXPECT_EQ(on.Attack.Active, 3);
    } else {
      EXPECT_EQ(on.Modifier.Attack.DamageBase, 100);
      EXPECT_EQ(on.Modifier.Attack.ElementalBase, 201);
      EXPECT_EQ(on.Modifier.Attack.ElementalSpread, 7);
      EXPECT_EQ(on.Modifier.Attack.ElementalKind, 1);
      EXPECT_EQ(on.Modifier.Attack.ToHit, before.Attack.Skill[0]);
      EXPECT_EQ(on.Attack.Active, 0);
    }
    ASSERT_TRUE(sourceWeaponFields(w, 0, -1, item)) << type;
    const SourceActor& off = w.entities[0].ActorLoad.Source;
    EXPECT_EQ(off.Modifier.Attack.DamageBase, 100) << type;
    EXPECT_EQ(off.Modifier.Attack.DamageSpread, 0) << type;
    EXPECT_EQ(off.Modifier.Defence.Defence, 2) << type;
    EXPECT_EQ(off.Modifier.Attack.ElementalKind, 0) << type;
    EXPECT_EQ(off.Attack.Active, 0) << type;
    if (type < 10) {
      EXPECT_EQ(off.Modifier.Attack.ElementalBase, 0);
      EXPECT_EQ(off.Modifier.Attack.ToHit, 7);
    } else {
      EXPECT_EQ(off.Modifier.Attack.ElementalBase, 1);
      EXPECT_EQ(off.Modifier.Attack.ToHit,
                static_cast<std::uint16_t>(before.Attack.Skill[0] - 0x134));
    }
  }
  World refused = sourceWorld({wearer()});
  BindSourceDerive(refused, refusingDerive);
  EXPECT_FALSE(sourceWeaponFields(refused, 0, 1, weapon(3)));
}

TEST(SourceWeaponFieldsTest, WornWeaponSetsTheUnitsTimingsAndReach) {
  World w = sourceWorld({wearer()});
  Entity& e = w.entities[0];
  e.Reach = 1;
  e.AttackRelax = 6;
  sourceWeaponWorn(w, 0, weapon(3));
  EXPECT_EQ(e.AttackCharge, 0x0A) << "low byte of the charge";
  EXPECT_EQ(e.AttackRelax, 6) << "a relax of -1 keeps the unit's";
  EXPECT_EQ(e.Reach, 3);
  EXPECT_EQ(e.ActorLoad.Source.Reach, 3);
  sourceWeaponRemoved(w, 0, weapon(3));
  EXPECT_EQ(e.Reach, 1);
  EXPECT_EQ(e.AttackCharge, 8);
  EXPECT_EQ(e.AttackRelax, 4);
  EXPECT_EQ(e.ActorLoad.Source.AttackRelax, 4);
}

TEST(SourceEquipmentDefenceTest, BothDefenceBlocksWrap) {
  World w = sourceWorld({wearer()});
  {
    SourceActor r = SourceNow(w.entities[0]);
    r.Defence.Defence = 1;
    publishSource(w, 0, r);
  }
  ItemInstance item = armour(4);
  item.SourceEquipment.Defence[0] = 0xFF;  // Defence 65535
  item.SourceEquipment.Defence[1] = 0xFF;
  item.SourceEquipment.Defence[6] = 2;     // Protection 1
  item.SourceEquipment.Defence[17] = 250;  // Resistance 1
  const SourceActor before = w.entities[0].ActorLoad.Source;
  sourceEquipmentDefence(w, 0, 1, item);
  const SourceActor& on = w.entities[0].ActorLoad.Source;
  EXPECT_EQ(on.Defence.Defence, 0);
  EXPECT_EQ(on.Modifier.Defence.Defence, 0xFFFF);
  EXPECT_EQ(on.Defence.Protection[1], before.Defence.Protection[1] + 2);
  EXPECT_EQ(on.Defence.Resistance[1],
            static_cast<std::uint8_t>(before.Defence.Resistance[1] + 250));
  EXPECT_EQ(on.Modifier.Defence.Resistance[1], 250);
  EXPECT_EQ(on.ManaFloor, 0) << "not derived";
  sourceEquipmentDefence(w, 0, -1, item);
  EXPECT_EQ(w.entities[0].ActorLoad.Source.Defence, before.Defence);
  EXPECT_EQ(w.entities[0].ActorLoad.Source.Modifier.Defence, before.Modifier.Defence);
}

TEST(SourceEquipmentLoadTest, LoadAndBand) {
  struct Case {
    const char* name;
    std::int32_t accumulator, own, capacity, load, delta;
    std::int32_t want_load;
    bool derived;
  };
  const Case cases[] = {
      {"accumulator below the ceiling", 63999, 10, 100000, 0, 0, 32009, false},
      {"accumulator at the ceiling", 64000, 10, 100000, 0, 0, 32000, false},
      {"band 1 to 2", 12, 33, 20, 39, 2, 41, true},
      {"band 2 kept", 12, 35, 20, 41, 18, 59, false},
      {"no limit, load changes", 12, 35, -1, 41, 1, 42, true},
      {"no limit, load kept", 12, 35, -1, 41, 0, 41, false},
  };
  for (const Case& c : cases) {
    World w = sourceWorld({wearer()});
    BindSourceDerive(w, refusingDerive);  // a derivation that runs shows as a refusal
    Entity& e = w.entities[0];
    e.ActorLoad.Accumulator = c.accumulator;
    e.ActorLoad.OwnWeight = static_cast<std::int16_t>(c.own);
    e.Capacity = c.capacity;
    e.Load = c.load;
    EXPECT_EQ(sourceEquipmentLoad(w, 0, c.delta), !c.derived) << c.name;
    EXPECT_EQ(e.Load, c.want_load) << c.name;
    EXPECT_EQ(e.HumanMovement.Load, c.want_load) << c.name;
    EXPECT_EQ(e.ActorLoad.OwnWeight, c.own + c.delta) << c.name;
  }
  World none = sourceWorld({wearer()});
  none.entities[0].Capacity = 0;
  EXPECT_FALSE(sourceEquipmentLoad(none, 0, 0));
}

TEST(CloneSplitItemValueTest, SpellReadAgainFromTheTable) {
  std::vector<SpellRule> spells(2);
  spells[0].ID = 4;
  spells[1].ID = 0x107;
  spells[1].MaxRange = 9;
  spells[1].Defensive = true;
  spells[1].ManaCost = 0x12345;
  ItemInstance item = weapon(3);
  item.ObjectID = 77;
  item.SourceEquipment.Spell = {
      .Present = true, .ID = 7, .Range = 1, .Defensive = 0, .ManaCost = 5};
  ItemInstance copy = CloneSplitItemValue(spells, item);
  EXPECT_EQ(copy.ObjectID, 0u);
  EXPECT_EQ(copy.Effects, item.Effects);
  EXPECT_EQ(copy.SourceEquipment.Spell,
            (SourceItemSpell{.Present = true, .ID = 7, .Range = 0, .Defensive = 0, .ManaCost = 0}))
      << "0x107 is not 7: no rule matches";
  item.SourceEquipment.Spell.ID = 4;
  copy = CloneSplitItemValue(spells, item);
  EXPECT_EQ(copy.SourceEquipment.Spell,
            (SourceItemSpell{.Present = true, .ID = 4, .Range = 0, .Defensive = 0, .ManaCost = 0}));
  spells[0].MaxRange = 3;
  spells[0].Defensive = true;
  spells[0].ManaCost = 0x10002;
  copy = CloneSplitItemValue(spells, item);
  EXPECT_EQ(copy.SourceEquipment.Spell,
            (SourceItemSpell{.Present = true, .ID = 4, .Range = 3, .Defensive = 1, .ManaCost = 2}));
  item.SourceEquipment.Spell = {};
  EXPECT_EQ(CloneSplitItemValue(spells, item).SourceEquipment.Spell, SourceItemSpell{});
}

}  // namespace
}  // namespace vellmark::sim
