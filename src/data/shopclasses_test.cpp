#include "data/shopclasses.h"

#include <gtest/gtest.h>

#include "data/overlays.h"
#include "data/tables_fixture_test.h"

namespace vellmark::data {
namespace {

using testkit::kArmors, testkit::kMaterials, testkit::kShapes, testkit::kShields, testkit::kWeapons;

// Scale factors with the price in column 2 and the magic cap in column 8.
std::vector<double> priced(double price, double magcap = 1) {
  return {1, 1, price, 1, 1, 1, 1, 1, magcap};
}

// Five little-endian material masks, one per shape.
std::vector<std::uint8_t> masks(std::vector<std::uint16_t> per_shape) {
  std::vector<std::uint8_t> raw;
  for (std::uint16_t m : per_shape) {
    raw.push_back(static_cast<std::uint8_t>(m & 0xFF));
    raw.push_back(static_cast<std::uint8_t>(m >> 8));
  }
  return raw;
}

std::vector<std::int32_t> itemCells(std::int32_t price, std::int32_t slot, std::int32_t flags,
                                    std::size_t n = 16) {
  std::vector<std::int32_t> c(n, 0);
  if (n > 2) c[2] = price;
  if (n > 4) c[4] = slot;
  if (n > 15) c[15] = flags;
  return c;
}

class ShopTables : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& b = db.builder;
    b.row(kShapes, {.name = "Normal", .doubles = priced(1, 2)});
    b.row(kShapes, {.name = "Fine", .doubles = priced(1.5, 3)});
    b.row(kShapes, {.name = "Odd", .doubles = priced(0.7)});
    b.row(kMaterials, {.name = "Iron", .doubles = priced(1)});
    b.row(kMaterials, {.name = "Gold", .doubles = priced(10, 0.5)});
    b.row(kWeapons, {.name = "Dagger", .params = itemCells(10, 0, 2), .raw = masks({0b11, 0b10})});
    b.row(kWeapons, {.name = "Sword", .params = itemCells(5, 0, 3), .raw = masks({0, 0b1})});
    b.row(kWeapons, {.name = "", .params = itemCells(1, 0, 0), .raw = masks({1})});
    b.row(kWeapons, {.name = "Stub", .params = itemCells(1, 0, 0, 2), .raw = masks({1})});
    b.row(kShields, {.name = "Buckler", .params = itemCells(4, 0, 2), .raw = masks({1})});
    b.row(kArmors, {.name = "Helm", .params = itemCells(3, 4, 0), .raw = masks({0, 0, 0b10})});
    b.row(kArmors, {.name = "Odd", .params = itemCells(2, 13, 0), .raw = masks({1})});
    b.row(kArmors, {.name = "Short", .params = itemCells(2, 0, 0, 4), .raw = masks({1})});
    db.parse();
  }
  DataBinFixture db;
};

TEST_F(ShopTables, ValuesTruncateAndPricesRoundHalfUp) {
  const struct {
    std::int32_t base;
    int shape, material;
    std::int32_t value, price;
  } cases[] = {
      {10, 0, 0, 10, 10},
      {5, 1, 0, 7, 8},    // 7.5
      {3, 2, 1, 20, 21},  // 10 x (3 x 0.7) = 20.999999999999996
      {5, 1, 1, 75, 75},
      {-5, 1, 0, -7, -7},            // -7.5, and -7.0 after the rounding term
      {2147483647, 0, 1, -10, -10},  // past 32 bits: the low bits, as the game keeps them
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ItemValue(c.base, db.shapes(), db.materials(), c.shape, c.material), c.value)
        << c.base << " " << c.shape << " " << c.material;
    EXPECT_EQ(ItemPrice(c.base, db.shapes(), db.materials(), c.shape, c.material), c.price)
        << c.base << " " << c.shape << " " << c.material;
  }
  // Missing tables and rows scale by 1.
  EXPECT_EQ(ItemValue(9, nullptr, nullptr, 0, 0), 9);
  EXPECT_EQ(ItemValue(9, db.shapes(), db.materials(), 7, 15), 9);
  EXPECT_EQ(ItemMagCap(db.shapes(), db.materials(), 1, 1), 1);  // 0.5 x 3
  EXPECT_EQ(ItemMagCap(db.shapes(), db.materials(), 0, 0), 2);
  EXPECT_EQ(ItemMagCap(nullptr, nullptr, 0, 0), 1);
}

TEST_F(ShopTables, ClassesOfRows) {
  const std::vector<std::int32_t> armour = itemCells(1, 7, 0);
  EXPECT_EQ(WeaponShopClass(armour), 1);
  EXPECT_EQ(ShieldShopClass(armour), 2);
  EXPECT_EQ(ArmorShopClass(armour), 7);
  EXPECT_EQ(ArmorShopClass(itemCells(1, 13, 0)), 0);
  EXPECT_EQ(ArmorShopClass(itemCells(1, 0, 0)), 0);
  EXPECT_EQ(ArmorShopClass(itemCells(1, 7, 0, 4)), 0);  // no cell 4
}

TEST_F(ShopTables, PoolsInRowShapeMaterialOrder) {
  const MaskTable* weapons = db.weapons();
  const auto pool = ShopPool(weapons, WeaponShopClass, db.shapes(), db.materials(), 1000);
  // Dagger: shape 0 with Iron and Gold, shape 1 with Gold; Sword: shape 1 with Iron. The
  // unnamed row and the two-cell row offer nothing.
  ASSERT_EQ(pool.size(), 4u);
  EXPECT_EQ(pool[0],
            (ShopCandidate{composeItemCode(0, 1, 0, 1), 10, 1, 0, 0, 2, 2, 1, false, true}));
  EXPECT_EQ(pool[1].Code, composeItemCode(1, 1, 0, 1));
  EXPECT_EQ(pool[1].Price, 100);
  EXPECT_EQ(pool[2].Code, composeItemCode(1, 1, 1, 1));
  EXPECT_EQ(pool[2].Price, 150);
  EXPECT_EQ(pool[2].MagCap, 1);
  EXPECT_EQ(pool[3].Row, 2);
  EXPECT_EQ(pool[3].Shape, 1);
  EXPECT_EQ(pool[3].Price, 8);   // value 7
  EXPECT_TRUE(pool[3].Fighter);  // flags 3: a fighter's weapon, no forced cast
  EXPECT_FALSE(pool[3].ForcedCast);

  const auto cheap = ShopPool(weapons, WeaponShopClass, db.shapes(), db.materials(), 7);
  ASSERT_EQ(cheap.size(), 1u);
  EXPECT_EQ(cheap[0].Row, 2);
  EXPECT_TRUE(ShopPool(weapons, WeaponShopClass, db.shapes(), db.materials(), 0).empty());
  EXPECT_TRUE(ShopPool(weapons, WeaponShopClass, db.shapes(), db.materials(), -1).empty());
  EXPECT_TRUE(ShopPool(nullptr, WeaponShopClass, db.shapes(), db.materials(), 10).empty());
  EXPECT_TRUE(ShopPool(weapons, nullptr, db.shapes(), db.materials(), 10).empty());
}

TEST_F(ShopTables, ShieldAndArmourPools) {
  const auto shields = ShopPool(db.shields(), ShieldShopClass, db.shapes(), db.materials(), 100);
  ASSERT_EQ(shields.size(), 1u);
  EXPECT_EQ(shields[0].ItemKind, 1);
  EXPECT_FALSE(shields[0].ForcedCast);  // flags 2 force a cast only on weapons
  EXPECT_FALSE(shields[0].Fighter);

  const auto armour = ShopPool(db.armors(), ArmorShopClass, db.shapes(), db.materials(), 100);
  ASSERT_EQ(armour.size(), 3u);
  EXPECT_EQ(armour[0].Code, composeItemCode(1, 4, 2, 1));
  EXPECT_EQ(armour[0].EffectSlot, 4);
  EXPECT_EQ(armour[0].Price, 21);                          // 10 x (3 x 0.7)
  EXPECT_EQ(armour[1].Code, composeItemCode(0, 0, 0, 2));  // slot 13 gives class 0
  EXPECT_EQ(armour[1].ItemKind, 1);
  EXPECT_EQ(armour[2].Row, 3);  // four cells: no slot, but still a candidate
  EXPECT_EQ(armour[2].EffectSlot, 0);
}

TEST_F(ShopTables, MasksThroughAnOverlay) {
  const RowOverlay overlay =
      NewRowOverlay(db.weapons(), {{1,
                                    {.Name = "Dagger",
                                     .Params = itemCells(10, 0, 0),
                                     .Raw = {0xFF, 0xFF, 0x01, 0x00, 0x01, 0x00}}},
                                   {9, {.Name = "New", .Params = itemCells(1, 0, 0)}}});
  EXPECT_EQ(itemMask(&overlay, 1, 0), 0xFFFF);
  EXPECT_EQ(itemMask(&overlay, 1, 2), 1);
  EXPECT_EQ(itemMask(&overlay, 1, 3), 0);  // six raw bytes hold three shapes
  EXPECT_EQ(itemMask(&overlay, 1, 5), 0);
  EXPECT_EQ(itemMask(&overlay, 1, -1), 0);
  EXPECT_EQ(itemMask(&overlay, 2, 1), 1);  // kept from the base row
  EXPECT_EQ(itemMask(&overlay, 9, 0), 0);  // an added row without masks
  EXPECT_EQ(itemMask(&overlay, 10, 0), 0);
  EXPECT_EQ(itemMask(nullptr, 1, 0), 0);

  const auto pool = ShopPool(&overlay, WeaponShopClass, nullptr, nullptr, 1000);
  int dagger = 0;
  for (const auto& c : pool) {
    EXPECT_NE(c.Row, 9);
    if (c.Row == 1) ++dagger;
  }
  EXPECT_EQ(dagger, 18);  // sixteen materials in shape 0, one each in shapes 1 and 2
}

}  // namespace
}  // namespace vellmark::data
