#include "data/wearrule.h"

#include <gtest/gtest.h>

#include "data/equipment.h"
#include "data/rowstable_test.h"
#include "data/tables_fixture_test.h"

namespace vellmark::data {
namespace {

using testkit::kArmors, testkit::kMaterials, testkit::kShapes, testkit::kShields, testkit::kWeapons;

// A worn row: weight in cell 3, slot in cell 4, defence and absorption in cells 9 and 10, the
// suitability bits in cell 15; `n` cuts it short.
std::vector<std::int32_t> wornCells(std::int32_t weight, std::int32_t slot, std::int32_t defence,
                                    std::int32_t absorption, std::int32_t bits = 3,
                                    std::size_t n = 16) {
  std::vector<std::int32_t> c(16, 0);
  c[3] = weight;
  c[4] = slot;
  c[9] = defence;
  c[10] = absorption;
  c[15] = bits;
  c.resize(n, 0);
  return c;
}

class WearRuleTables : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& b = db.builder;
    b.row(kShapes, {.name = "Normal", .doubles = factors(1, 1, 1, 1, 1, 1)});
    b.row(kShapes, {.name = "Uncommon", .doubles = factors(1, 2, 1, 1, 1.5, 1.5)});
    b.row(kMaterials, {.name = "Iron", .doubles = factors(1, 1, 1, 1, 1, 1)});
    b.row(kMaterials, {.name = "Leather", .doubles = factors(1, 0.5, 1, 1, 1.5, 1.5)});
    b.row(kMaterials, {.name = "Dark Wood", .doubles = factors(1, 1, 1, 1, 2, 1)});
    b.row(kShields, {.name = "Wooden", .params = wornCells(40, 0, 5, 3)});
    b.row(kShields, {.name = "Soft", .params = wornCells(10, 0, 7, 7)});
    b.row(kShields, {.name = "Tower", .params = wornCells(90, 0, 70000, 2, 1, 10)});
    b.row(kShields, {.name = "Empty", .params = {}});
    b.row(kArmors, {.name = "Helm", .params = wornCells(20, 4, 7, 7)});
    b.row(kArmors, {.name = "Boots", .params = wornCells(9, 5, 2, 1, 1)});
    b.row(kArmors, {.name = "Cloak", .params = wornCells(3, 13, 1, 1)});
    b.row(kArmors, {.name = "Ring", .params = wornCells(1, 0, 1, 1)});
    b.row(kArmors, {.name = "Vest", .params = wornCells(5, 6, 4, 4, 3, 10)});
    b.row(kArmors, {.name = "Stub", .params = {1, 2, 3, 4}});
    b.row(kArmors, {.name = "", .params = wornCells(1, 6, 1, 1)});
    b.row(kWeapons, {.name = "Short Bow", .params = wornCells(5, 0, 0, 0, 2)});
    b.row(kWeapons, {.name = "Staff", .params = wornCells(5, 0, 0, 0, 3, 15)});
    b.row(kWeapons, {.name = "Nothing", .params = {}});
    db.parse();
  }
  Result<Shield> shield(std::string_view name) const {
    return ResolveShield(name, db.shapes(), db.materials(), db.shields());
  }
  Result<Armor> armor(std::string_view name) const {
    return ResolveArmor(name, db.shapes(), db.materials(), db.armors());
  }
  Result<Shield> shieldCode(ItemCode code) const {
    return ShieldFromCode(code, db.shapes(), db.materials(), db.shields());
  }
  Result<Armor> armorCode(ItemCode code) const {
    return ArmorFromCode(code, db.shapes(), db.materials(), db.armors());
  }
  DataBinFixture db;
};

TEST_F(WearRuleTables, ShieldNames) {
  auto wooden = shield("Wooden Shield");
  ASSERT_TRUE(wooden.has_value()) << wooden.error().message();
  EXPECT_EQ(wooden->Row, 1);
  EXPECT_EQ(wooden->Code, composeItemCode(kNoMaterial, 2, 0, 1));  // no material word
  EXPECT_EQ(wooden->Defence, 5);  // material 15 lies past the table: factors of 1.0
  EXPECT_EQ(wooden->Weight, 40);

  // "Leather" is the material; it implies "Soft ", and " Shield" is cut.
  auto soft = shield("Uncommon Leather Shield {castSpell=Heal:3}");
  ASSERT_TRUE(soft.has_value()) << soft.error().message();
  EXPECT_EQ(soft->Name, "Uncommon Leather Shield {castSpell=Heal:3}");
  EXPECT_EQ(soft->Row, 2);
  EXPECT_EQ(soft->Code, composeItemCode(1, 2, 1, 2));
  EXPECT_EQ(soft->Defence, 16);     // 7 x 1.5 x 1.5 = 15.75, rounded
  EXPECT_EQ(soft->Absorption, 15);  // truncated
  EXPECT_EQ(soft->Weight, 10);      // 10 x 2 x 0.5

  // A wooden material implies "Wooden ".
  auto dark = shield("Dark Wood Shield");
  ASSERT_TRUE(dark.has_value()) << dark.error().message();
  EXPECT_EQ(dark->Row, 1);
  EXPECT_EQ(dark->Code, composeItemCode(2, 2, 0, 1));
  EXPECT_EQ(dark->Defence, 10);

  auto tower = shield("Tower");
  ASSERT_TRUE(tower.has_value());
  EXPECT_EQ(tower->Defence, 4464);  // 70000 keeps its low 16 bits
  EXPECT_EQ(tower->Absorption, 0);  // ten cells: no absorption cell

  auto missing = shield("Iron Buckler");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(),
            "data: shield \"Iron Buckler\": no Shields entry named \"Buckler\"");
}

TEST_F(WearRuleTables, RowZeroIsNeverAMatch) {
  const RowsTable shields({{"Kite", wornCells(1, 0, 1, 1)}, {"Kite", wornCells(2, 0, 2, 2)}});
  auto s = ResolveShield("Kite", db.shapes(), db.materials(), &shields);
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().message(), "data: shield \"Kite\": no Shields entry named \"Kite\"");
}

TEST_F(WearRuleTables, ArmourNames) {
  auto helm = armor("Uncommon Iron Helm");
  ASSERT_TRUE(helm.has_value()) << helm.error().message();
  EXPECT_EQ(helm->Name, "Uncommon Iron Helm");
  EXPECT_EQ(helm->Slot, 4);
  EXPECT_EQ(helm->Code, composeItemCode(0, 4, 1, 1));
  EXPECT_EQ(helm->Defence, 11);  // 7 x 1.5 = 10.5, rounded
  EXPECT_EQ(helm->Absorption, 10);
  EXPECT_EQ(helm->Weight, 40);

  auto cloak = armor("Cloak");  // slot 13: not checked here, but the code's class is 0
  ASSERT_TRUE(cloak.has_value());
  EXPECT_EQ(cloak->Slot, 13);
  EXPECT_EQ(cloak->Code.B(), 0);

  auto vest = armor("Vest");  // ten cells: no absorption cell, which reads 0
  ASSERT_TRUE(vest.has_value());
  EXPECT_EQ(vest->Absorption, 0);

  struct Case {
    const char* name;
    const char* want;
  };
  const Case cases[] = {
      {"Iron Gloves", "data: armour \"Iron Gloves\": no Armors entry named \"Gloves\""},
      {"Stub", "data: armour \"Stub\": armour: row 6 carries 4 cell(s); slot 4 is read"},
  };
  for (const Case& c : cases) {
    auto a = armor(c.name);
    ASSERT_FALSE(a.has_value()) << c.name;
    EXPECT_EQ(a.error().message(), c.want);
  }
}

TEST_F(WearRuleTables, ShieldsFromCodes) {
  auto s = shieldCode(composeItemCode(2, 2, 1, 1));
  ASSERT_TRUE(s.has_value()) << s.error().message();
  EXPECT_EQ(s->Name, "Uncommon Dark Wood Wooden");
  EXPECT_EQ(s->Defence, 15);  // 5 x 1.5 x 2
  EXPECT_EQ(s->Code, composeItemCode(2, 2, 1, 1));

  auto short_row = shieldCode(composeItemCode(0, 2, 7, 3));  // shape 7: no shape row, no word
  ASSERT_TRUE(short_row.has_value());
  EXPECT_EQ(short_row->Name, "Iron Tower");

  struct Case {
    ItemCode code;
    const char* want;
  };
  const Case cases[] = {
      {composeItemCode(0, 3, 0, 1), "data: item code 0x0301: field B is 3, not a shield's class 2"},
      {composeItemCode(0, 2, 0, 4), "data: item code 0x0204: row 4 names no written Shields entry"},
      {composeItemCode(0, 2, 0, 9), "data: item code 0x0209: row 9 names no written Shields entry"},
  };
  for (const Case& c : cases) {
    auto r = shieldCode(c.code);
    ASSERT_FALSE(r.has_value()) << c.want;
    EXPECT_EQ(r.error().message(), c.want);
  }
}

TEST_F(WearRuleTables, ArmourFromCodes) {
  auto boots = armorCode(composeItemCode(1, 7, 0, 2));
  ASSERT_TRUE(boots.has_value()) << boots.error().message();
  EXPECT_EQ(boots->Slot, 5);
  EXPECT_EQ(boots->Code, composeItemCode(1, 5, 0, 2));  // the row's slot wins
  EXPECT_EQ(boots->Name, "Normal Leather Boots");
  EXPECT_EQ(boots->Defence, 3);     // 2 x 1.5
  EXPECT_EQ(boots->Absorption, 1);  // 1.5 truncated
  EXPECT_EQ(boots->Weight, 5);      // 9 x 0.5 = 4.5, rounded

  struct Case {
    ItemCode code;
    const char* want;
  };
  const Case cases[] = {
      {composeItemCode(0, 2, 0, 1),
       "data: item code 0x0201: field B is 2, not an armour's equipment slot"},
      {composeItemCode(0, 13, 0, 1),
       "data: item code 0x0d01: field B is 13, not an armour's equipment slot"},
      {composeItemCode(0, 4, 0, 3),
       "data: item code 0x0403: row 3 states Slot 13, not a wearable place"},
      {composeItemCode(0, 4, 0, 4),
       "data: item code 0x0404: row 4 states Slot 0, not a wearable place"},
      {composeItemCode(0, 6, 0, 5),
       "data: item code 0x0605: row 5 carries 10 cell(s); absorption 10 is read"},
      {composeItemCode(0, 6, 0, 6),
       "data: item code 0x0606: row 6 carries 4 cell(s); absorption 10 is read"},
      {composeItemCode(0, 6, 0, 7),
       "data: item code 0x0607: armour: row 7 names no written Armors entry"},
      {composeItemCode(0, 6, 0, 30),
       "data: item code 0x061e: armour: row 30 names no written Armors entry"},
  };
  for (const Case& c : cases) {
    auto r = armorCode(c.code);
    ASSERT_FALSE(r.has_value()) << c.want;
    EXPECT_EQ(r.error().message(), c.want);
  }
  auto none = ArmorFromCode(composeItemCode(0, 6, 0, 1), nullptr, nullptr, nullptr);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().message(),
            "data: item code 0x0601: armour: row 1 names no written Armors entry");
}

TEST_F(WearRuleTables, HighRowsKeepTheirRowButNotInTheCode) {
  std::vector<RowsTable::Row> rows(33);
  rows[32] = {"Bulwark", wornCells(1, 0, 1, 1)};
  const RowsTable shields(rows);
  auto s = ResolveShield("Bulwark", db.shapes(), db.materials(), &shields);
  ASSERT_TRUE(s.has_value()) << s.error().message();
  EXPECT_EQ(s->Row, 32);
  EXPECT_EQ(s->Code.D(), 0);
}

TEST_F(WearRuleTables, WhoMayUseAnItem) {
  struct Case {
    ItemCode code;
    Suitability want;
    bool allowed_fighter;
    bool allowed_mage;
  };
  const Case cases[] = {
      {composeItemCode(0, 1, 0, 1), {false, true, true}, false, true},    // bits 2
      {composeItemCode(0, 1, 0, 2), {false, false, true}, false, false},  // 15 cells
      {composeItemCode(0, 1, 0, 3), {}, true, true},                      // no cells
      {composeItemCode(0, 1, 0, 9), {}, true, true},                      // past the table
      {composeItemCode(0, 2, 0, 3), {false, false, true}, false, false},  // 10 cells
      {composeItemCode(0, 6, 0, 2), {true, false, true}, true, false},    // bits 1
      {composeItemCode(0, 9, 0, 1), {true, true, true}, true, true},
      {composeItemCode(0, 0, 0, 1), {}, true, true},
      {composeItemCode(0, 13, 0, 1), {}, true, true},
      {composeItemCode(0, 14, 0, 1), {}, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SuitabilityFromCode(c.code, db.weapons(), db.shields(), db.armors()), c.want)
        << c.code.value;
    const Allowance fighter = AllowsItem(c.code, false, db.weapons(), db.shields(), db.armors());
    const Allowance mage = AllowsItem(c.code, true, db.weapons(), db.shields(), db.armors());
    EXPECT_EQ(fighter.allowed, c.allowed_fighter) << c.code.value;
    EXPECT_EQ(mage.allowed, c.allowed_mage) << c.code.value;
    EXPECT_EQ(fighter.known, c.want.known) << c.code.value;
  }
  EXPECT_EQ(SuitabilityFromCode(composeItemCode(0, 1, 0, 1), nullptr, nullptr, nullptr),
            Suitability{});
}

}  // namespace
}  // namespace vellmark::data

namespace vellmark::data {
namespace {

// Worn shields and armour now reach the wear fold and item weights through their codes.
TEST_F(WearRuleTables, WornPiecesAddToTheFoldAndWeigh) {
  const ItemCode shield_code = composeItemCode(1, 2, 0, 1);
  const ItemCode helm_code = composeItemCode(2, 4, 1, 1);
  auto s = shieldCode(shield_code);
  auto h = armorCode(helm_code);
  ASSERT_TRUE(s.has_value()) << s.error().message();
  ASSERT_TRUE(h.has_value()) << h.error().message();
  ASSERT_GT(s->Defence, 0);
  ASSERT_GT(h->Defence, 0);

  Equipment e;
  ASSERT_TRUE(e.SetCode(2, shield_code));
  ASSERT_TRUE(e.SetCode(4, helm_code));
  EquipMod mod = FoldWear(db.shapes(), db.materials(), db.shields(), db.armors(), e);
  EXPECT_EQ(mod.Combat.Defence, s->Defence + h->Defence);
  EXPECT_EQ(mod.Combat.Absorption, s->Absorption + h->Absorption);

  auto w = ItemCodeWeight(shield_code, db.shapes(), db.materials(), db.armors(), db.shields(),
                          db.weapons());
  ASSERT_TRUE(w.has_value()) << w.error().message();
  ASSERT_TRUE(w->has_value());
  EXPECT_EQ(**w, s->Weight);
}

}  // namespace
}  // namespace vellmark::data
