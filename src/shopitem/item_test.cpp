#include "shopitem/item.h"

#include <gtest/gtest.h>

namespace vellmark::shopitem {
namespace {

Item shopItemFixture() {
  Item it;
  it.CityID = 77;
  it.CityOrigins = std::vector<std::string>{"vault"};
  it.Owners = std::vector<Owner>{{"party", 2, 5, 3}};
  it.ObjectID = 9;
  it.Code = 0x1123;
  it.Kind = 2;
  it.Effects = std::vector<ItemEffect>{{1, 0, 500}, {41, 0, 0x30005}};
  it.Price = 1234;
  it.Count = 5;
  it.Weight = -7;
  it.WeightPresent = true;
  it.SourceEquipment.Class = 1;
  it.SourceEquipment.Attack[23] = 4;
  it.SourceEquipment.Spell.ManaCost = 300;
  it.Table = kWeapons;
  it.Row = 3;
  it.Class = 1;
  it.Material = 1;
  return it;
}

TEST(ShopItemInstance, CarriesTheItemFieldsButNotCountOrTies) {
  Item it = shopItemFixture();
  ItemInstance inst = Instance(it);
  EXPECT_EQ(inst.ObjectID, 9u);
  EXPECT_EQ(inst.Code, 0x1123);
  EXPECT_EQ(inst.Kind, 2);
  EXPECT_EQ(inst.Price, 1234);
  EXPECT_EQ(inst.Weight, -7);
  EXPECT_TRUE(inst.WeightPresent);
  EXPECT_EQ(inst.SourceEquipment, it.SourceEquipment);
  EXPECT_FALSE(inst.NativeRecord.has_value());
  EXPECT_EQ(inst.Effects, (std::vector<ItemEffect>{{1, 0, 500}, {41, 0, 0x30005}}));

  // One simulation item whatever the count; its effects are its own.
  inst.Effects.push_back({2, 0, 1});
  EXPECT_EQ(it.Effects->size(), 2u);

  it.Effects.reset();
  EXPECT_TRUE(Instance(it).Effects.empty());
}

TEST(ShopItemClone, OwnsItsListsAndDropsEmptyOnes) {
  Item it = shopItemFixture();
  Item c = Clone(it);
  EXPECT_EQ(c, it);
  c.Effects->push_back({2, 0, 1});
  c.Owners->front().Count = 99;
  c.CityOrigins->push_back("more");
  EXPECT_EQ(it, shopItemFixture());

  Item empty;
  empty.Effects.emplace();
  empty.Owners.emplace();
  empty.CityOrigins.emplace();
  Item ce = Clone(empty);
  EXPECT_FALSE(ce.Effects.has_value());
  EXPECT_FALSE(ce.Owners.has_value());
  EXPECT_FALSE(ce.CityOrigins.has_value());
  EXPECT_TRUE(ce.effects().empty());
}

TEST(ShopItemJSON, WritesTheInstanceFieldsInOrder) {
  Item it;
  it.CityID = 5;  // never written
  it.Owners = std::vector<Owner>{{"p", 1, 1, 1}};
  it.Code = 0xE05;
  it.Price = -3;
  it.Count = 2;
  it.Table = kMagicItems;
  std::string zero_equipment =
      R"({"Class":0,"DefinitionRow":0,"OwnKind":0,"Attack":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],)"
      R"("Defence":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],)"
      R"("Definition":{"Present":false,"AttackType":0,"Hands":0,"Charge":0,"Relax":0,"Suitable":0},)"
      R"("Spell":{"Present":false,"ID":0,"Range":0,"Defensive":0,"ManaCost":0},"EffectsUnsupported":false})";
  EXPECT_EQ(ToJSON(it),
            R"({"ObjectID":0,"Code":3589,"Kind":0,"Effects":null,"Price":-3,"Count":2,"Weight":0,)"
            R"("WeightPresent":false,"SourceEquipment":)" +
                zero_equipment + "}");
  it.Effects.emplace();
  EXPECT_NE(ToJSON(it).find(R"("Effects":[],)"), std::string::npos);
}

TEST(ShopItemJSON, RoundTripKeepsAbsentAndEmptyListsApart) {
  Item full = shopItemFixture();
  // Only the written fields come back.
  Item want = full;
  want.CityID = 0;
  want.CityOrigins.reset();
  want.Owners.reset();
  want.Table = kNoTable;
  want.Row = want.Class = want.Material = 0;
  want.ObjectID = 0xFFFFFFFFFFFFFFFFull;
  full.ObjectID = want.ObjectID;

  Item empty_effects;
  empty_effects.Effects.emplace();
  Item no_effects;

  for (const Item& in : {want, empty_effects, no_effects}) {
    auto back = FromJSON(ToJSON(in));
    ASSERT_TRUE(back.has_value()) << back.error().message();
    EXPECT_EQ(*back, in) << ToJSON(in);
  }
  EXPECT_EQ(*FromJSON(ToJSON(full)), want);
}

TEST(ShopItemJSON, RefusesWhatItDoesNotKnow) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"Code":1,"Colour":2})", "json: unknown field \"Colour\""},
      {R"({"Code":70000})",
       "json: cannot unmarshal number 70000 into field Code of type integer in range"},
      {R"({"Effects":{}})", "json: cannot unmarshal object into field Effects of type array"},
      {R"({"Effects":[{"Kind":1,"Extra":0}]})", "json: unknown field \"Extra\""},
      {R"({"ObjectID":-1})", "json: cannot unmarshal number -1 into field ObjectID of type uint64"},
      {R"({"SourceEquipment":{"Attack":[1,2]}})",
       "json: SourceEquipment.Attack holds 2 bytes, want 24"},
      {R"({"SourceEquipment":{"Spell":{"ID":"x"}}})",
       "json: cannot unmarshal string into field SourceEquipment.Spell.ID of type integer"},
      {R"({"Code":1} x)", nullptr},
      // Found by fuzzing: a number beyond every number type.
      {"1111111111111111111191111111111111111111191111111111111E1111111111111111111111111111111111",
       nullptr},
  };
  for (const Case& c : cases) {
    auto r = FromJSON(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    if (c.message) {
      EXPECT_EQ(r.error().message(), c.message) << c.text;
    }
  }
}

}  // namespace
}  // namespace vellmark::shopitem
