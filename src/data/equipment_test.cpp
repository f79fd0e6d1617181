#include "data/equipment.h"

#include <gtest/gtest.h>

#include "data/tables_fixture_test.h"

namespace vellmark::data {
namespace {

TEST(Equipment, SlotsOneToTwelve) {
  Equipment e;
  EXPECT_TRUE(e.SetCode(1, ItemCode{0x1121}));
  EXPECT_TRUE(e.SetCode(12, ItemCode{0x0C01}));
  EXPECT_TRUE(e.SetCode(2, ItemCode{0x0F20}));  // D = 0: an empty slot whatever else it holds
  EXPECT_FALSE(e.SetCode(0, ItemCode{0x0101}));
  EXPECT_FALSE(e.SetCode(13, ItemCode{0x0101}));
  EXPECT_EQ(e.slots[0], ItemCode{0x1121});
  EXPECT_EQ(e.slots[11], ItemCode{0x0C01});
  EXPECT_EQ(e.Code(12), ItemCode{0x0C01});
  EXPECT_EQ(e.Code(0), std::nullopt);
  EXPECT_EQ(e.Code(13), std::nullopt);
  EXPECT_EQ(e.Occupied(1), true);
  EXPECT_EQ(e.Occupied(2), false);
  EXPECT_EQ(e.Occupied(5), false);
  EXPECT_EQ(e.Occupied(-1), std::nullopt);
}

Combat startingCombat() {
  Combat c;
  c.Values = {.ToHit = 3, .DamageBase = 1, .DamageSpread = 2, .Defence = 4};
  c.AttackChargeTime = 8;
  c.AttackRelaxTime = 4;
  c.Reach = 1;
  c.SecondaryDamage = {250, 10, 7};
  return c;
}

Weapon equipWeapon(std::int32_t attack_type) {
  Weapon w;
  w.AttackType = attack_type;
  w.DamageBase = 10;
  w.DamageSpread = 5;
  w.ToHit = 20;
  w.Defence = 2;
  w.Range = 6;
  w.ChargeTime = 12;
  w.RelaxTime = -1;
  w.SpellName = "Heal";
  w.SpellPower = 3;
  return w;
}

TEST(Equipment, WeaponFold) {
  const Combat start = startingCombat();
  EXPECT_EQ(FoldWeapon(nullptr, 50, start), start);

  struct Case {
    std::int32_t attack_type;
    std::int32_t skill_slot;
    std::int32_t damage_base, damage_spread, to_hit, defence;
    Secondary secondary;
  };
  const Case cases[] = {
      {2, 2, 11, 7, 23, 6, {250, 10, 7}},  // melee school weapon: its values add, bonus not
      {7, 0, 11, 7, 23, 6, {250, 10, 7}},  // melee without a school
      {0, 0, 11, 7, 23, 6, {250, 10, 7}},
      {10, 0, 1, 2, 53, 4, {250, 10, 7}},  // ranged: the bonus aids the aim only
      {11, 0, 1, 2, 53, 4, {4, 15, 0}},    // bolts: second damage, wrapping in 8 bits
      {12, 0, 1, 2, 53, 4, {4, 15, 1}},
  };
  for (const Case& c : cases) {
    const Weapon w = equipWeapon(c.attack_type);
    const Combat got = FoldWeapon(&w, 50, start);
    EXPECT_EQ(got.SkillSlot, c.skill_slot) << c.attack_type;
    EXPECT_EQ(got.Values.DamageBase, c.damage_base) << c.attack_type;
    EXPECT_EQ(got.Values.DamageSpread, c.damage_spread) << c.attack_type;
    EXPECT_EQ(got.Values.ToHit, c.to_hit) << c.attack_type;
    EXPECT_EQ(got.Values.Defence, c.defence) << c.attack_type;
    EXPECT_EQ(got.SecondaryDamage, c.secondary) << c.attack_type;
    EXPECT_EQ(got.Reach, 6);
    EXPECT_EQ(got.AttackChargeTime, 12);
    EXPECT_EQ(got.AttackRelaxTime, 4);  // -1 keeps the record's
    EXPECT_EQ(got.SpellName, "Heal");
    EXPECT_EQ(got.SpellPower, 3);
  }
}

class WearTables : public ::testing::Test {
 protected:
  void SetUp() override {
    using testkit::kMaterials, testkit::kShapes, testkit::kWeapons;
    auto& b = db.builder;
    b.row(kShapes, {.name = "Normal", .doubles = factors(1, 1, 1, 1, 1, 1)});
    b.row(kMaterials, {.name = "Steel", .doubles = factors(1, 1.5, 1, 1, 1, 1)});
    b.row(kWeapons, {.name = "Axe", .params = weaponCells(7, 2, 10, 16, 20, 4, 1, 7, 3)});
    b.row(kWeapons, {.name = "Stub", .params = weaponCells(7, 2, 10, 16, 20, 4, 1, 7, 3, 13)});
    db.parse();
  }
  DataBinFixture db;
};

TEST_F(WearTables, ItemWeightsByCode) {
  auto w = ItemCodeWeight(composeItemCode(0, 1, 0, 1), db.shapes(), db.materials(), db.armors(),
                          db.shields(), db.weapons());
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(*w, 11);  // 7 x 1.5 = 10.5 rounds up
  // Tables that are absent answer nothing, without a failure.
  struct Absent {
    ItemCode code;
    bool shapes, materials, weapons;
  };
  for (const Absent& a : {Absent{composeItemCode(0, 1, 0, 1), false, true, true},
                          Absent{composeItemCode(0, 1, 0, 1), true, false, true},
                          Absent{composeItemCode(0, 1, 0, 1), true, true, false},
                          Absent{composeItemCode(0, 2, 0, 1), true, true, true},
                          Absent{composeItemCode(0, 7, 0, 1), true, true, true},
                          Absent{composeItemCode(0, 14, 0, 1), true, true, true},
                          Absent{composeItemCode(0, 0, 0, 1), true, true, true}}) {
    auto r = ItemCodeWeight(a.code, a.shapes ? db.shapes() : nullptr,
                            a.materials ? db.materials() : nullptr, nullptr, nullptr,
                            a.weapons ? db.weapons() : nullptr);
    ASSERT_TRUE(r.has_value()) << std::hex << a.code.value;
    EXPECT_EQ(*r, std::nullopt) << std::hex << a.code.value;
  }
  auto bad = ItemCodeWeight(composeItemCode(0, 1, 0, 2), db.shapes(), db.materials(), nullptr,
                            nullptr, db.weapons());
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(
      bad.error().message(),
      R"(data: weight of item code 0x0102: data: weapon "Normal Steel Stub": row "Stub" carries 13 cell(s); slots 0 to 13 are read)");
}

TEST_F(WearTables, WearFoldSkipsWhatCannotBeBuilt) {
  Equipment e;
  e.SetCode(1, composeItemCode(0, 1, 0, 1));
  e.SetCode(2, composeItemCode(0, 2, 0, 1));
  e.SetCode(3, composeItemCode(0, 3, 0, 1));
  // The weapon adds no defence, and no shield or armour can be built without their tables.
  EXPECT_EQ(FoldWear(db.shapes(), db.materials(), nullptr, nullptr, e), EquipMod{});
  EXPECT_EQ(FoldWear(db.shapes(), db.materials(), db.weapons(), db.weapons(), Equipment{}),
            EquipMod{});
}

}  // namespace
}  // namespace vellmark::data
