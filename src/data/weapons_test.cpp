#include "data/weapons.h"

#include <gtest/gtest.h>

#include <limits>

#include "data/tables_fixture_test.h"

namespace vellmark::data {
namespace {

class WeaponTables : public ::testing::Test {
 protected:
  void SetUp() override {
    using testkit::kMaterials, testkit::kShapes, testkit::kWeapons;
    auto& b = db.builder;
    b.row(kShapes, {.name = "Normal", .doubles = factors(1, 1, 1, 1, 1, 1)});
    b.row(kShapes, {.name = "Fine", .doubles = factors(2, 0.5, 1.5, 1.2, 1.1, 1.3)});
    b.row(kShapes, {.name = "Mighty", .doubles = factors(3, 1.5, 3, 1, 1, 1)});
    b.row(kShapes, {.name = "", .doubles = factors(5, 5, 5, 5, 5, 5)});
    b.row(kMaterials, {.name = "Iron", .doubles = factors(1, 1, 1, 1, 1, 1)});
    b.row(kMaterials, {.name = "Steel", .doubles = factors(4, 1.2, 1.25, 1.5, 2, 1)});
    b.row(kMaterials, {.name = "", .doubles = factors(9, 9, 9, 9, 9, 9)});
    b.row(kWeapons, {.name = "Long Sword", .params = weaponCells(50, 2, 10, 16, 20, 4, -1, 7, 3)});
    b.row(kWeapons, {.name = "Club", .params = weaponCells(40, 3, 5, 8, 5, 0, 1, 6, 3, 13)});
    b.row(kWeapons,
          {.name = "Great Maul", .params = weaponCells(90, 3, 100, 120, 0, 0, 1, -1, -1)});
    b.row(kWeapons, {.name = "Crossbow", .params = weaponCells(60, 11, 5, 13, 9, 0, 8, 20, 10)});
    b.row(kWeapons, {.name = "Stub", .params = weaponCells(1, 12, 1, 2, 0, 0, 3, 1, 1, 6)});
    db.parse();
  }
  Result<Weapon> resolve(std::string_view name) const {
    return ResolveWeapon(name, db.shapes(), db.materials(), db.weapons());
  }
  DataBinFixture db;
};

TEST_F(WeaponTables, ResolvesShapeMaterialAndRow) {
  auto w = resolve("Fine Steel Long Sword");
  ASSERT_TRUE(w.has_value()) << w.error().message();
  EXPECT_EQ(w->Name, "Fine Steel Long Sword");
  EXPECT_EQ(w->Row, 1);
  EXPECT_EQ(w->Code, ItemCode{0x1121});
  EXPECT_EQ(w->DamageBase, 19);    // 10 x 1.875 = 18.75
  EXPECT_EQ(w->DamageSpread, 11);  // 16 x 1.875 - 19 = 11
  EXPECT_EQ(w->ToHit, 36);         // 20 x 1.8
  EXPECT_EQ(w->Defence, 9);        // 4 x 2.2 = 8.8
  EXPECT_EQ(w->Weight, 30);        // 50 x 0.6
  EXPECT_EQ(w->AttackType, 2);
  EXPECT_EQ(w->Range, 1);  // -1 reads 1
  EXPECT_EQ(w->ChargeTime, 7);
  EXPECT_EQ(w->RelaxTime, 3);
  EXPECT_EQ(w->SpellName, "");
  EXPECT_TRUE(w->Melee());
  EXPECT_FALSE(w->Ranged());
}

TEST_F(WeaponTables, CastSuffixKeepsTheRowAndNamesTheSpell) {
  auto plain = resolve("Fine Steel Long Sword");
  auto cast = resolve("Fine Steel Long Sword {castSpell=Fire_Ball:10}");
  ASSERT_TRUE(plain.has_value());
  ASSERT_TRUE(cast.has_value());
  EXPECT_EQ(cast->Name, "Fine Steel Long Sword {castSpell=Fire_Ball:10}");
  EXPECT_EQ(cast->SpellName, "Fire_Ball");
  EXPECT_EQ(cast->SpellPower, 10);
  Weapon same = *cast;
  same.Name = plain->Name;
  same.SpellName.clear();
  same.SpellPower = 0;
  EXPECT_EQ(same, *plain);
}

TEST_F(WeaponTables, MissingShapeAndMaterial) {
  auto w = resolve("Long Sword");
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(w->Code.A(), 15);  // no material: row 15, whose scales are 1.0
  EXPECT_EQ(w->Code.C(), 0);
  EXPECT_EQ(w->DamageBase, 10);
  EXPECT_EQ(w->DamageSpread, 6);
  EXPECT_EQ(w->Weight, 50);
}

TEST_F(WeaponTables, DamageIsKeptInEightBits) {
  auto w = resolve("Mighty Great Maul");
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(w->DamageBase, 44);    // 300
  EXPECT_EQ(w->DamageSpread, 60);  // 360 - 44, low 8 bits
  EXPECT_EQ(w->ChargeTime, -1);
  // Halves round up.
  auto c = resolve("Fine Iron Crossbow");
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->DamageBase, 8);     // 7.5 rounds up
  EXPECT_EQ(c->DamageSpread, 12);  // 19.5 - 8 = 11.5 rounds up
  EXPECT_TRUE(c->Ranged());
  EXPECT_EQ(WeaponDamageScaled(db.shapes(), db.materials(), 2, 0, 100, 120),
            (ScaledDamage{300, 60}));
  EXPECT_EQ(WeaponDamageScaled(db.shapes(), db.materials(), 1, 0, 10, 2),
            (ScaledDamage{15, -11}));  // 3 - 15 + 0.5 truncates toward zero
}

TEST_F(WeaponTables, Failures) {
  auto w = resolve("Golden Axe");
  ASSERT_FALSE(w.has_value());
  EXPECT_EQ(w.error().message(),
            R"(data: weapon "Golden Axe": no Weapons entry named "Golden Axe")");
  w = resolve("Fine Steel Club {x}");
  ASSERT_FALSE(w.has_value());
  EXPECT_EQ(
      w.error().message(),
      R"(data: weapon "Fine Steel Club {x}": row "Club" carries 13 cell(s); slots 0 to 13 are read)");
  w = ResolveWeapon("Long Sword", db.shapes(), db.materials(), nullptr);
  EXPECT_FALSE(w.has_value());
}

TEST_F(WeaponTables, RangesAndAttackTypes) {
  EXPECT_EQ(WeaponRange("Fine Club", db.shapes(), db.materials(), db.weapons()), 1);
  EXPECT_EQ(WeaponRange("Crossbow", db.shapes(), db.materials(), db.weapons()), 8);
  EXPECT_EQ(WeaponRange("Long Sword", db.shapes(), db.materials(), db.weapons()), 1);
  EXPECT_EQ(WeaponRange("Stub", db.shapes(), db.materials(), db.weapons()), std::nullopt);
  EXPECT_EQ(WeaponRange("Spear", db.shapes(), db.materials(), db.weapons()), std::nullopt);

  EXPECT_EQ(AttackTypeFromCode(composeItemCode(0, 1, 0, 4), db.weapons()), 11);
  EXPECT_EQ(AttackTypeFromCode(composeItemCode(0, 1, 0, 5), db.weapons()), 12);
  EXPECT_EQ(AttackTypeFromCode(composeItemCode(0, 1, 0, 6), db.weapons()), std::nullopt);
  EXPECT_EQ(AttackTypeFromCode(composeItemCode(0, 1, 0, 0), db.weapons()), std::nullopt);
  EXPECT_EQ(AttackTypeFromCode(composeItemCode(0, 2, 0, 1), db.weapons()), std::nullopt);
  EXPECT_EQ(AttackTypeFromCode(composeItemCode(0, 1, 0, 1), nullptr), std::nullopt);
}

TEST_F(WeaponTables, FromCodes) {
  auto w = WeaponFromCode(ItemCode{0x1121}, db.shapes(), db.materials(), db.weapons());
  ASSERT_TRUE(w.has_value()) << w.error().message();
  EXPECT_EQ(w->Name, "Fine Steel Long Sword");
  EXPECT_EQ(w->Code, ItemCode{0x1121});
  EXPECT_EQ(w->DamageBase, 19);
  // A material or shape whose name is empty resolves to material 15 and shape 0.
  w = WeaponFromCode(composeItemCode(2, 1, 3, 1), db.shapes(), db.materials(), db.weapons());
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(w->Name, "Long Sword");
  EXPECT_EQ(w->Code, composeItemCode(15, 1, 0, 1));
  EXPECT_EQ(w->DamageBase, 10);
  // Shape rows past the table add no name.
  w = WeaponFromCode(composeItemCode(0, 1, 7, 1), db.shapes(), db.materials(), db.weapons());
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(w->Name, "Iron Long Sword");

  auto bad = WeaponFromCode(ItemCode{0x0201}, db.shapes(), db.materials(), db.weapons());
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message(), "data: item code 0x0201: field B is 2, not the weapon class 1");
  bad = WeaponFromCode(composeItemCode(0, 1, 0, 0), db.shapes(), db.materials(), db.weapons());
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message(), R"(data: weapon "Normal Iron": no Weapons entry named "")");
}

TEST(Weapons, ExtremeScalesAndCells) {
  DataBinFixture db;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  db.builder.row(testkit::kShapes, {.name = "Plain", .doubles = factors(1, 1, 1, 1, 1, 1)});
  db.builder.row(testkit::kShapes,
                 {.name = "Void", .doubles = factors(nan, nan, nan, nan, nan, nan)});
  db.builder.row(testkit::kShapes,
                 {.name = "Vast", .doubles = factors(inf, inf, inf, inf, inf, inf)});
  db.builder.row(testkit::kShapes,
                 {.name = "Huge", .doubles = factors(1, 4294967296.0, 4294967296.0, 1, 1, 1)});
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  db.builder.row(testkit::kWeapons,
                 {.name = "Edge", .params = weaponCells(3, 1, kMax, kMax, kMax, kMax, kMax, 1, 1)});
  db.parse();
  for (const char* name : {"Void Edge", "Vast Edge"}) {
    auto w = ResolveWeapon(name, db.shapes(), db.materials(), db.weapons());
    ASSERT_TRUE(w.has_value()) << name;
    EXPECT_EQ(w->DamageBase, 0) << name;
    EXPECT_EQ(w->DamageSpread, 0) << name;
    EXPECT_EQ(w->ToHit, 0) << name;
    EXPECT_EQ(w->Weight, 0) << name;
  }
  // Finite products keep their low 32 bits (and 8 for damage): 3 x 2^32 and 2^32 x (2^31 - 1).
  auto w = ResolveWeapon("Huge Edge", db.shapes(), db.materials(), db.weapons());
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(w->Weight, 0);
  EXPECT_EQ(w->DamageBase, 0);
  EXPECT_EQ(w->ToHit, kMax);
  EXPECT_EQ(WeaponDamageScaled(db.shapes(), db.materials(), 3, 0, 1, 1), (ScaledDamage{0, 0}));
}

}  // namespace
}  // namespace vellmark::data
