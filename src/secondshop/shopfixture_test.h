// Test fixture: a small second-game data.bin built byte for byte, read by the data.bin
// reader and seen as the shop's tables.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>

#include "data/databin_tables.h"
#include "formats/databin/databin.h"
#include "secondshop/shop.h"
#include "testkit/databin_builder.h"
#include "testkit/table_builder.h"

namespace vellmark::shopitem {
// Readable failures.
inline void PrintTo(const Item& i, std::ostream* os) {
  *os << "{table " << int{i.Table} << " row " << i.Row << " shape " << i.Class << " material "
      << i.Material << " spell " << i.Spell << " count " << i.Count << " price " << i.Price
      << " effects";
  for (const ItemEffect& e : i.effects()) *os << " " << int{e.Kind} << "/" << e.Operand;
  *os << "}";
}
}  // namespace vellmark::shopitem

namespace vellmark::secondshop::testing {

// Seven little-endian material masks, one per shape.
inline std::vector<std::uint8_t> shapeMasks(std::vector<std::uint16_t> masks) {
  std::vector<std::uint8_t> raw;
  masks.resize(7, 0);
  for (std::uint16_t m : masks) {
    raw.push_back(static_cast<std::uint8_t>(m & 0xFF));
    raw.push_back(static_cast<std::uint8_t>(m >> 8));
  }
  return raw;
}

// An equipment row: base price in cell 2, slot in cell 4, suitability in cell 15 (none when
// negative: the row then stops after cell 4).
inline std::vector<std::int32_t> gearCells(std::int32_t price, std::int32_t slot,
                                           std::int32_t suits) {
  std::vector<std::int32_t> c = {0, 0, price, 0, slot};
  if (suits >= 0) {
    c.resize(16, 0);
    c[15] = suits;
  }
  return c;
}

// The shop's tables over:
//   shapes 0..6: price factor 1 (shape 0), 3 (shape 1), 1.125 (shape 2), 1 (others); level
//   factor 2
//   materials 0..15: price factor 1 (0), 2 (1), 1 (others); level factor 1 (0), 5 (1), 1 (others)
//   weapons 1 "sword" (fighters; 100; shape 0 materials 0,1; shape 1 material 0),
//           2 "staff" (mages; 80; shape 0 material 1),
//           3 "club" (no suitability cell; 50; shape 0 material 0),
//           4..8 "spear" (fighters; 10; no materials: never stocked)
//   armour  1 (slot 3; 40; shape 0 materials 0,1), 2 (slot 13; 60; shape 0 materials 0,1, shape 1
//           material 0)
//   shields 1 (slot 2; 30; shape 0 material 0)
//   magic items 1..74 priced 10 x row; spells 1..29: cast price 10, book 100 + spell
//   enchantments: kind 2 (cost 1, 1..10) and kind 3 (cost 2, 1..5) in every slot column.
class ShopTables {
 public:
  ShopTables() : builder_(14) {
    using namespace testkit;
    for (int s = 0; s < 7; ++s) {
      builder_.row(kShapes,
                   {.name = "shape",
                    .doubles = {1, 1, s == 1 ? 3.0 : (s == 2 ? 1.125 : 1.0), 1, 1, 1, 1, 1, 2}});
    }
    for (int m = 0; m < 16; ++m) {
      builder_.row(kMaterials,
                   {.name = "material",
                    .doubles = {1, 1, m == 1 ? 2.0 : 1.0, 1, 1, 1, 1, 1, m == 1 ? 5.0 : 1.0}});
    }
    for (int k = 0; k < 42; ++k) {
      std::vector<std::int32_t> cells;
      if (k == 2 || k == 3) {
        cells = {k == 2 ? 1 : 2, 1, k == 2 ? 10 : 5, 3};
        cells.resize(28, k == 2 ? 10 : 20);
      } else if (k == 41) {
        cells = {5};
      }
      builder_.row(kMagic, {.name = "magic", .params = cells});
    }
    builder_.row(kWeapons,
                 {.name = "sword", .params = gearCells(100, 1, 1), .raw = shapeMasks({3, 1})});
    builder_.row(kWeapons,
                 {.name = "staff", .params = gearCells(80, 1, 2), .raw = shapeMasks({2})});
    builder_.row(kWeapons,
                 {.name = "club", .params = gearCells(50, 1, -1), .raw = shapeMasks({1})});
    for (int r = 4; r <= 8; ++r) {
      builder_.row(kWeapons, {.name = "spear", .params = gearCells(10, 1, 1)});
    }
    builder_.row(kArmors, {.name = "cap", .params = gearCells(40, 3, 1), .raw = shapeMasks({3})});
    builder_.row(kArmors,
                 {.name = "boots", .params = gearCells(60, 13, 1), .raw = shapeMasks({3, 1})});
    builder_.row(kShields,
                 {.name = "buckler", .params = gearCells(30, 2, 1), .raw = shapeMasks({1})});
    for (int r = 1; r <= 74; ++r) {
      builder_.row(kMagicItems, {.name = "potion", .params = {10 * r}});
    }
    for (int s = 1; s <= 29; ++s) {
      std::vector<std::int32_t> cells(22, 0);
      cells[20] = 10;
      cells[21] = 100 + s;
      builder_.row(kSpells, {.name = "spell", .params = cells});
    }
    auto f = databin::ParseWith(builder_.bytes(), {14});
    EXPECT_TRUE(f.has_value()) << (f ? "" : f.error().message());
    file_ = std::make_unique<databin::File>(std::move(*f));
    tables_ = std::make_unique<data::DataBinTables>(*file_);
    using databin::ID;
    t.Shapes = &(*tables_)[ID::Shapes];
    t.Materials = &(*tables_)[ID::Materials];
    t.Armors = &(*tables_)[ID::Armors];
    t.Shields = &(*tables_)[ID::Shields];
    t.Weapons = &(*tables_)[ID::Weapons];
    t.MagicItems = &(*tables_)[ID::MagicItems];
    t.Spells = &(*tables_)[ID::Spells];
    t.Magic = &(*tables_)[ID::Magic];
  }

  Tables t;
  // The same rows as a mission's definition tables.
  Result<data::Table> definitions() const { return testkit::TableOf(builder_); }

 private:
  testkit::DataBinBuilder builder_;
  std::unique_ptr<databin::File> file_;
  std::unique_ptr<data::DataBinTables> tables_;
};

inline Item gear(std::uint8_t table, int row, int shape, int material) {
  Item i;
  i.Table = table;
  i.Row = row;
  i.Class = shape;
  i.Material = material;
  i.Count = 1;
  return i;
}

inline Item magicItem(int row) {
  Item i;
  i.Table = shopitem::kMagicItems;
  i.Row = row;
  i.Count = 1;
  return i;
}

inline Item book(int spell) {
  Item i;
  i.Table = shopitem::kBooks;
  i.Spell = spell;
  i.Count = 1;
  return i;
}

}  // namespace vellmark::secondshop::testing
