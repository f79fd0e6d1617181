#include <gtest/gtest.h>

#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

ItemInstance sword(std::uint16_t code = 0x0109) {
  return ItemInstance{.Code = code, .Kind = 2, .Price = 300};
}

ItemInstance potion(std::int32_t price) {
  return ItemInstance{.Code = 0x0305, .Kind = 3, .Effects = {{6, 1, 40}}, .Price = price};
}

TEST(ItemValueTest, ItemEqualComparesWhatMakesItemsInterchangeable) {
  const auto with = [](auto change) {
    ItemInstance i = sword();
    change(i);
    return i;
  };
  struct Case {
    const char* name;
    ItemInstance a, b;
    bool equal;
  };
  const Case cases[] = {
      {"identity, price and native record ignored", sword(), with([](ItemInstance& i) {
         i.ObjectID = 7;
         i.Price = 1;
         i.NativeRecord = NativeItemRecord{.Class = 1};
       }),
       true},
      {"potions differ by price", potion(25), potion(26), false},
      {"potion against non-potion", potion(25), with([](ItemInstance& i) {
         i.Code = 0x0305;
         i.Price = 25;
         i.Effects = {{6, 1, 40}};
       }),
       false},
      {"scratch attack bytes ignored", sword(), with([](ItemInstance& i) {
         i.SourceEquipment.Attack[22] = 1;
         i.SourceEquipment.Attack[23] = 9;
       }),
       true},
      {"other attack byte", sword(),
       with([](ItemInstance& i) { i.SourceEquipment.Attack[21] = 1; }), false},
      {"defence byte", sword(), with([](ItemInstance& i) { i.SourceEquipment.Defence[0] = 1; }),
       false},
      {"item spell", sword(), with([](ItemInstance& i) { i.SourceEquipment.Spell.ID = 3; }), false},
      {"weight", sword(), with([](ItemInstance& i) {
         i.WeightPresent = true;
         i.Weight = 0;
       }),
       false},
      {"effect order", with([](ItemInstance& i) {
         i.Effects = {{1, 0, 1}, {2, 0, 2}};
       }),
       with([](ItemInstance& i) {
         i.Effects = {{2, 0, 2}, {1, 0, 1}};
       }),
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ItemEqual(c.a, c.b), c.equal) << c.name;
    EXPECT_EQ(ItemEqual(c.b, c.a), c.equal) << c.name;
  }
}

TEST(ItemValueTest, UnitRules) {
  ItemInstance a = sword();
  ItemInstance spell = a;
  spell.SourceEquipment.Spell = {.Present = true, .ID = 4, .ManaCost = 9};
  EXPECT_FALSE(SameUnit(3, a, spell));
  EXPECT_TRUE(SameUnit(8, a, spell));

  ItemInstance registered = a;
  registered.ObjectID = 5;
  EXPECT_TRUE(SameUnit(3, a, registered));
  EXPECT_FALSE(SameUnit(5, a, registered));
  EXPECT_FALSE(SameUnit(6, a, registered));
  EXPECT_FALSE(SameUnit(1, a, registered));

  ItemInstance cheaper = a;
  cheaper.Price = 1;
  EXPECT_TRUE(SameUnit(3, a, cheaper));
  EXPECT_FALSE(SameUnit(4, a, cheaper));
  EXPECT_FALSE(SameUnit(kJoinRule, a, cheaper));
  EXPECT_FALSE(SameUnit(9, a, cheaper));
  EXPECT_TRUE(SameUnit(2, potion(1), potion(2)));

  ItemInstance heavy = a;
  heavy.WeightPresent = true;
  heavy.Weight = 12;
  EXPECT_TRUE(SameUnit(9, a, heavy));
  EXPECT_FALSE(SameUnit(kJoinRule, a, heavy));

  // The join rule: a native record never joins an item without one; records that differ only
  // in their token's identities do.
  ItemInstance native = a;
  native.NativeRecord = NativeItemRecord{.Class = 2, .Token = {.RuntimeID = 3, .Identity = 8}};
  ItemInstance other = native;
  other.NativeRecord->Token.RuntimeID = 4;
  other.NativeRecord->Token.Identity = 9;
  EXPECT_FALSE(SameUnit(kJoinRule, a, native));
  EXPECT_TRUE(SameUnit(kJoinRule, native, other));
  other.NativeRecord->F45 = 1;
  EXPECT_FALSE(SameUnit(kJoinRule, native, other));
}

TEST(ItemValueTest, EmptyCastSpellAndValidation) {
  EXPECT_TRUE(Empty(ItemInstance{}));
  EXPECT_TRUE(Empty(ItemStack{}));
  EXPECT_FALSE(Empty(ItemStack{.Item = {.Code = 1}, .Count = 0}));

  const ItemInstance staff{.Code = 0x0201, .Effects = {{3, 0, 1}, {41, 0, 0xFFFF0005}, {41, 0, 6}}};
  const CastSpellOf cast = CastSpell(staff);
  EXPECT_TRUE(cast.found);
  EXPECT_EQ(cast.spell, 5);
  EXPECT_EQ(cast.level, -1);
  EXPECT_FALSE(CastSpell(sword()).found);

  struct Case {
    ItemInstance item;
    const char* error;
  };
  const Case cases[] = {
      {sword(), nullptr},
      {ItemInstance{.ObjectID = 3}, "sim: empty item has source equipment or object identity"},
      {ItemInstance{.Code = 0x10, .NativeRecord = NativeItemRecord{.Class = 4}},
       "sim: native Item record has no unregistered owner: code 0010, id 0, class 4, price word 0"},
      {ItemInstance{
           .ObjectID = 9, .Code = 0x10, .NativeRecord = NativeItemRecord{.Token = {.T1C = 2}}},
       "sim: native Item record has no unregistered owner: code 0010, id 9, class 0, price word 2"},
      {ItemInstance{.Code = 1, .Weight = 4}, "absent item weight has residue 4"},
      {ItemInstance{.WeightPresent = true}, "empty item has explicit weight"},
  };
  for (const Case& c : cases) {
    const auto err = ValidateWeight(c.item);
    if (c.error == nullptr) {
      EXPECT_FALSE(err.has_value());
    } else {
      ASSERT_TRUE(err.has_value()) << c.error;
      EXPECT_EQ(err->message(), c.error);
    }
  }
}

// The code 0x0109 builds as a weapon of weight 15; code 0x0200 has no constructor.
ItemInstance normaliseByTable(const ItemInstance& item) {
  const ItemWeight rows[] = {
      {.Code = 0x0109, .Weight = 15, .Constructor = {.Class = 1, .DefinitionRow = 3}}};
  return constructItemWith(rows, item);
}

TEST(ItemValueTest, JoinForms) {
  ItemInstance held = normaliseByTable(sword());
  ASSERT_TRUE(held.WeightPresent);
  ASSERT_EQ(held.Kind, 2);

  // A plain item of the held stack's code takes on its weight, equipment and kind.
  ItemInstance plain = sword();
  plain.Kind = 0;
  JoinResult j = JoinForm(normaliseByTable, held, plain);
  EXPECT_TRUE(j.joins);
  EXPECT_EQ(j.form.Weight, 15);
  EXPECT_EQ(j.form.SourceEquipment, held.SourceEquipment);
  EXPECT_EQ(j.form.Kind, 2);
  EXPECT_TRUE(SameUnit(kJoinRule, held, j.form));

  // Equal weights and records join in form whatever the codes; the join rule then refuses.
  ItemInstance other = held;
  other.Code = 0x0200;
  j = JoinForm(normaliseByTable, held, other);
  EXPECT_TRUE(j.joins);
  EXPECT_FALSE(SameUnit(kJoinRule, held, j.form));

  // An explicit weight that is not what the code gives keeps the item apart, unchanged.
  ItemInstance odd = held;
  odd.Weight = 16;
  j = JoinForm(normaliseByTable, held, odd);
  EXPECT_FALSE(j.joins);
  EXPECT_EQ(j.form, odd);

  // The effective join compares the constructed forms of both.
  j = EffectiveJoin(normaliseByTable, held, plain);
  EXPECT_TRUE(j.joins);
  EXPECT_EQ(j.form.Weight, 15);
  j = EffectiveJoin(normaliseByTable, held, odd);
  EXPECT_FALSE(j.joins);
}

TEST(ItemValueTest, WeaponSourcesAtCreation) {
  const ItemInstance spelled{.Code = 0x0109, .Effects = {{41, 0, 0x00020005}}};
  struct Case {
    const char* name;
    std::uint16_t spell;
    std::int32_t level;
    std::uint8_t source;
    ItemInstance weapon;
    std::uint8_t want_source;
    std::uint16_t want_spell;
    const char* error;
  };
  const Case cases[] = {
      {"pair taken from the weapon", 0, 0, 0, spelled, 1, 5, nullptr},
      {"matching pair", 5, 2, 0, spelled, 1, 5, nullptr},
      {"disagreeing pair", 5, 3, 0, spelled, 0, 5,
       "entity 7 weapon spell pair disagrees with its equipped item"},
      {"own pair without a weapon spell", 9, 1, 0, sword(), 3, 9, nullptr},
      {"nothing at all", 0, 0, 0, sword(), 0, 0, nullptr},
      {"independent source against a weapon spell", 9, 1, 2, spelled, 2, 9,
       "entity 7: weapon-spell source 2 conflicts with an equipped item spell"},
      {"undefined source", 0, 0, 4, sword(), 4, 0,
       "entity 7: weapon-spell source 4 is not defined"},
      {"item source without the item", 5, 2, 1, sword(), 1, 5,
       "entity 7: weapon-spell source Item does not match the equipped item"},
  };
  for (const Case& c : cases) {
    Entity e = testkit::simUnit(7, 1, 1);
    e.WeaponSpell = c.spell;
    e.WeaponSpellLevel = c.level;
    e.WeaponSpellSource = c.source;
    WornSlots worn{};
    worn[0] = c.weapon;
    auto st =
        normaliseWeaponSources(std::span<Entity>(&e, 1), std::span<const WornSlots>(&worn, 1));
    if (c.error == nullptr) {
      ASSERT_TRUE(st) << c.name << ": " << st.error().message();
      EXPECT_EQ(e.WeaponSpellSource, c.want_source) << c.name;
      EXPECT_EQ(e.WeaponSpell, c.want_spell) << c.name;
    } else {
      ASSERT_FALSE(st) << c.name;
      EXPECT_EQ(st.error().message(), c.error) << c.name;
    }
  }
  EXPECT_FALSE(secondaryDamageFault(0, 0, 4).has_value());
  EXPECT_EQ(secondaryDamageFault(0, 0, 5)->message(), "secondary-damage selector 5 is not defined");
}

}  // namespace
}  // namespace vellmark::sim
