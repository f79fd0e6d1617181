#include "data/itemcode.h"

#include <gtest/gtest.h>

#include <cmath>

#include "data/tables_fixture_test.h"

namespace vellmark::data {
namespace {

TEST(ItemCode, FieldsAndNames) {
  struct Case {
    std::uint16_t code;
    int a, b, c, d;
    const char* name;
  };
  const Case cases[] = {
      {0x1123, 1, 1, 1, 3, "0101103"},    {0x0E07, 0, 14, 0, 7, "0014007"},
      {0xFEFF, 15, 14, 7, 31, "1514255"},  // a magic item's row is the whole low byte
      {0xF2E0, 15, 2, 7, 0, "1502700"},   {0xA5BF, 10, 5, 5, 31, "1005531"},
  };
  for (const Case& c : cases) {
    const ItemCode code{c.code};
    EXPECT_EQ(code.A(), c.a) << std::hex << c.code;
    EXPECT_EQ(code.B(), c.b) << std::hex << c.code;
    EXPECT_EQ(code.C(), c.c) << std::hex << c.code;
    EXPECT_EQ(code.D(), c.d) << std::hex << c.code;
    EXPECT_EQ(code.Name(), c.name);
  }
  EXPECT_TRUE(ItemCode{0xF2E0}.Empty());
  EXPECT_FALSE(ItemCode{0x0001}.Empty());
  EXPECT_EQ(composeItemCode(1, 1, 1, 3), ItemCode{0x1123});
  EXPECT_EQ(composeItemCode(-1, 17, 9, 33), ItemCode{0xF121});
}

TEST(ItemCode, NamesFromTheInstallsLists) {
  ItemNames names;
  names.names[0x1123] = "Fine Steel Long Sword";
  EXPECT_EQ(names.NameFor(ItemCode{0x1123}), "Fine Steel Long Sword");
  EXPECT_EQ(names.NameFor(ItemCode{0x1124}), std::nullopt);
}

TEST(ItemCode, RowKeys) {
  struct Case {
    const char* name;
    const char* key;
  };
  const Case cases[] = {
      {"Sword", "sword"},
      {"Long Sword", "longsword"},
      {"Long SWORD", "longsword"},
      {"Sword ", ""},
      {" Sword", ""},
      {"Long  Sword", ""},
      {"long sword", ""},
      {"Long sword", ""},
      {"Two-Handed", ""},
      {"Axe2", ""},
      {"", ""},
      {"\xC0xe", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RowKey(c.name), c.key) << '"' << c.name << '"';
}

TEST(ItemCode, SuffixesAndCastSpells) {
  Suffixed s = takeSuffix("  Fine Long Sword \t{castSpell=Fire_Ball:10} ");
  EXPECT_EQ(s.base, "Fine Long Sword");
  EXPECT_EQ(s.suffix, "{castSpell=Fire_Ball:10} ");
  s = takeSuffix(" Long Sword ");
  EXPECT_EQ(s.base, "Long Sword");
  EXPECT_EQ(s.suffix, "");

  struct Case {
    const char* suffix;
    const char* spell;
    std::int32_t power;
    bool ok;
  };
  const Case cases[] = {
      {"{castSpell=Fire_Ball:10}", "Fire_Ball", 10, true},
      {"{castSpell=Heal:0}", "Heal", 0, true},
      {"{castSpell=A:1}", "A", 1, true},  // exactly 15 bytes
      {"{castSpell=:7}", "", 7, true},
      {"{castSpell=Heal:}", "", 0, false},
      {"{castSpell=Heal:1x}", "", 0, false},
      {"{castSpell=Heal:-1}", "", 0, false},
      {"{castSpell=Heal}", "", 0, false},
      {"{castSpell=Heal:10", "", 0, false},
      {"{castspell=Heal:10}", "", 0, false},
      {"{castSpell=:}", "", 0, false},
      {"{castSpell=Heal:99999999999}", "", 0, false},
      {"", "", 0, false},
  };
  for (const Case& c : cases) {
    const CastSpell cast = takeCastSpell(c.suffix);
    EXPECT_EQ(cast.ok, c.ok) << c.suffix;
    EXPECT_EQ(cast.spell, c.spell) << c.suffix;
    EXPECT_EQ(cast.power, c.power) << c.suffix;
  }
}

class ItemTables : public ::testing::Test {
 protected:
  void SetUp() override {
    using testkit::kShapes, testkit::kMaterials, testkit::kWeapons;
    auto& b = db.builder;
    b.row(kShapes, {.name = "Normal", .doubles = factors(1, 1, 1, 1, 1, 1)});
    b.row(kShapes, {.name = "Fine", .doubles = factors(2, 0.5, 1.5, 1.2, 1.1, 1.3)});
    b.row(kShapes, {.name = "Mighty", .doubles = factors(3, 1.5, 3, 1, 1, 1)});
    b.row(kMaterials, {.name = "Iron", .doubles = factors(1, 1, 1, 1, 1, 1)});
    b.row(kMaterials, {.name = "Steel", .doubles = factors(4, 1.2, 1.25, 1.5, 2, 1)});
    b.row(kMaterials, {.name = "", .doubles = factors(9, 9, 9, 9, 9, 9)});
    b.row(kMaterials, {.name = "Oak Wood", .doubles = {1, 1, 0.5}});  // short of columns
    b.row(kWeapons, {.name = "Long Sword", .params = weaponCells(50, 2, 10, 16, 20, 4, -1, 7, 3)});
    b.row(kWeapons, {.name = "Sword", .params = weaponCells(30, 1, 6, 9, 10, 2, 1, 6, 2)});
    db.parse();
  }
  DataBinFixture db;
};

TEST_F(ItemTables, PrefixesAreTakenLastRowFirst) {
  // Both "Sword" (row 2) and "Long Sword" (row 1) occur: the row with the larger index wins.
  Prefixed p = takePrefix("Long Sword", db.weapons());
  EXPECT_EQ(p.row, 2);
  EXPECT_EQ(p.rowName, "Sword");
  EXPECT_EQ(p.rest, "Long ");
  // The name and the byte after it leave the text.
  p = takePrefix("Fine Steel Axe", db.shapes());
  EXPECT_EQ(p.row, 1);
  EXPECT_EQ(p.rest, "Steel Axe");
  p = takePrefix("Axe of Steel", db.materials());
  EXPECT_EQ(p.row, 1);
  EXPECT_EQ(p.rest, "Axe of ");
  p = takePrefix("Axe of Steel!", db.materials());
  EXPECT_EQ(p.rest, "Axe of ");
  p = takePrefix("Axe", db.materials());
  EXPECT_EQ(p.row, 0);
  EXPECT_EQ(p.rowName, "");
  EXPECT_EQ(p.rest, "Axe");
  p = takePrefix("Fine Axe", nullptr);
  EXPECT_EQ(p.row, 0);
  EXPECT_EQ(p.rest, "Fine Axe");
}

TEST_F(ItemTables, FindByNameAndImpliedShapes) {
  EXPECT_EQ(findByName(db.weapons(), "Sword"), 2);
  EXPECT_EQ(findByName(db.weapons(), "sword"), 0);
  EXPECT_EQ(findByName(db.shapes(), "Normal"), 0);  // row 0 is never found by name
  EXPECT_EQ(findByName(db.materials(), ""), 0);
  EXPECT_EQ(findByName(nullptr, "Sword"), 0);

  EXPECT_EQ(impliedShapePrefix("Hard Leather", "  Cap"), "Soft Cap");
  EXPECT_EQ(impliedShapePrefix("Oak Wood", " Shield"), "Wooden Shield");
  EXPECT_EQ(impliedShapePrefix("Steel", " Shield"), " Shield");
}

TEST_F(ItemTables, ScaleFactorsDefaultToOne) {
  EXPECT_EQ(scale(db.shapes(), 1, 4), 1.5);
  EXPECT_EQ(scale(db.shapes(), 3, 4), 1.0);  // row beyond the table
  EXPECT_EQ(scale(db.shapes(), -1, 4), 1.0);
  EXPECT_EQ(scale(db.shapes(), 1, 9), 1.0);      // column beyond the row
  EXPECT_EQ(scale(db.materials(), 15, 3), 1.0);  // no material
  EXPECT_EQ(scale(db.materials(), 3, 2), 0.5);
  EXPECT_EQ(scale(db.weapons(), 1, 2), 1.0);  // a row without doubles
  EXPECT_EQ(scale(nullptr, 0, 2), 1.0);
}

TEST_F(ItemTables, ItemWeightsRoundHalfUp) {
  const std::vector<std::int32_t> cells = {0, 0, 0, 5};
  EXPECT_EQ(itemWeight(cells, 1, 0, db.shapes(), db.materials()), 3);  // 2.5 -> 3
  EXPECT_EQ(itemWeight(cells, 2, 1, db.shapes(), db.materials()), 9);  // 9.0 (1.5 x 1.2 x 5)
  EXPECT_EQ(itemWeight(cells, 0, 15, db.shapes(), db.materials()), 5);
  const std::vector<std::int32_t> negative = {0, 0, 0, -5};
  EXPECT_EQ(itemWeight(negative, 1, 0, db.shapes(), db.materials()), -2);  // -2.5 + 0.5
  const std::vector<std::int32_t> short_row = {0, 0, 7};
  EXPECT_EQ(itemWeight(short_row, 0, 0, db.shapes(), db.materials()), 0);
  EXPECT_EQ(scaledInt(std::nan("")), 0);
  EXPECT_EQ(scaledInt(1e300), 0);
  EXPECT_EQ(scaledInt(4294967297.5), 1);  // the low 32 bits
}

TEST_F(ItemTables, RowsOfACode) {
  ItemRowNames r =
      ItemRows(composeItemCode(1, 1, 0, 1), db.weapons(), nullptr, nullptr, db.materials());
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.rowName, "Long Sword");
  EXPECT_EQ(r.rowKey, "longsword");
  EXPECT_EQ(r.materialName, "Steel");
  EXPECT_EQ(r.materialKey, "steel");
  // Row 0 of a one-based table is found, with an empty name.
  r = ItemRows(composeItemCode(0, 1, 0, 0), db.weapons(), nullptr, nullptr, db.materials());
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.rowName, "");
  EXPECT_EQ(r.materialName, "Iron");
  // A row beyond the table is not, but the material still is.
  r = ItemRows(composeItemCode(1, 1, 0, 9), db.weapons(), nullptr, nullptr, db.materials());
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.materialName, "Steel");
  // A shield code reads the shield table, which is absent here.
  r = ItemRows(composeItemCode(1, 2, 0, 1), db.weapons(), nullptr, nullptr, db.materials());
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.materialName, "Steel");
  // Armour reads the armour table.
  r = ItemRows(composeItemCode(15, 7, 0, 2), nullptr, nullptr, db.weapons(), db.materials());
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.rowName, "Sword");
  EXPECT_EQ(r.materialName, "");
  // Classes without a table name nothing at all.
  r = ItemRows(composeItemCode(1, 13, 0, 1), db.weapons(), db.weapons(), db.weapons(),
               db.materials());
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.materialName, "");
}

class ReferenceTables : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& b = db.builder;
    // Reference price scale 2 x 1, weight 0.5 x 0.5, defence 0 and absorption 4 x 0.25.
    b.row(testkit::kShapes, {.name = "Plain", .doubles = factors(2, 0.5, 1, 1, 0, 4)});
    b.row(testkit::kMaterials, {.name = "Base", .doubles = factors(1, 0.5, 1, 1, 3, 0.25)});
    db.parse();
  }
  DataBinFixture db;
};

TEST_F(ReferenceTables, ReferenceColumnsInvertTheReferenceScales) {
  EXPECT_EQ(ReferenceColumn(db.shapes(), db.materials(), 0, 5), 3);  // 2.5 away from zero
  EXPECT_EQ(ReferenceColumn(db.shapes(), db.materials(), 0, -5), -3);
  EXPECT_EQ(ReferenceColumn(db.shapes(), db.materials(), 1, 10), 40);  // 10 / 0.25
  EXPECT_EQ(ReferenceColumn(db.shapes(), db.materials(), 2, 10), 10);  // a scale of 0
  EXPECT_EQ(ReferenceColumn(db.shapes(), db.materials(), 3, 7), 7);    // a scale of 1
  EXPECT_EQ(ReferenceColumn(db.shapes(), db.materials(), 9, 7), 7);
  EXPECT_EQ(ReferenceColumn(nullptr, nullptr, 0, 7), 7);
  EXPECT_EQ(ReferenceColumn(db.shapes(), db.materials(), 1, 2147483647), 2147483647);

  const std::vector<std::int32_t> cells = {1, 2};
  EXPECT_EQ(WithReferenceColumn(cells, db.shapes(), db.materials(), 2, 9),
            (std::vector<std::int32_t>{1, 2, -1, -1, -1, -1, -1, -1, -1, 9}));
  EXPECT_EQ(WithReferenceColumn(cells, db.shapes(), db.materials(), 0, 9),
            (std::vector<std::int32_t>{1, 2, 5}));  // 4.5 away from zero
  EXPECT_EQ(cells, (std::vector<std::int32_t>{1, 2}));

  EXPECT_EQ(
      NewModRowParams(db.shapes(), db.materials(), 7, 3, 100, 3, 12, 5),
      (std::vector<std::int32_t>{0, 0, 50, 12, 7, -1, 0, 0, 0, 12, 5, -1, -1, -1, -1, 3, -1}));
}

}  // namespace
}  // namespace vellmark::data
