// Item codes and what is built on them: the code's fields and numeric name, item name lists,
// the table rows a code names, the grammar of item names (shape, material and base row, with
// an optional "{...}" suffix that may cast a spell), row keys, scaling of a row's cells by
// the shape and material tables, item weights and the rows that mods add.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/tables.h"

namespace vellmark::data {

// A 16-bit item code: A material (bits 12-15), B class (8-11), C shape (5-7), D row (0-4).
// Class 1 is a weapon, 2 a shield, 3 to 12 armour worn in that slot, 14 a magic item whose
// low byte is its row. A code whose D is 0 names nothing.
struct ItemCode {
  std::uint16_t value = 0;

  constexpr int A() const { return value >> 12; }
  constexpr int B() const { return (value >> 8) & 0x0F; }
  constexpr int C() const { return (value >> 5) & 0x07; }
  constexpr int D() const { return value & 0x1F; }
  // No item: row 0 of any class.
  constexpr bool Empty() const { return D() == 0; }
  // The numeric name that item pictures are filed under.
  std::string Name() const;

  friend constexpr bool operator==(ItemCode, ItemCode) = default;
};

// The code of material a, class b, shape c and row d, each cut to its field's width.
constexpr ItemCode composeItemCode(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
  return ItemCode{static_cast<std::uint16_t>(
      (static_cast<std::uint64_t>(a) & 15) << 12 | (static_cast<std::uint64_t>(b) & 15) << 8 |
      (static_cast<std::uint64_t>(c) & 7) << 5 | (static_cast<std::uint64_t>(d) & 31))};
}

inline constexpr int kNoMaterial = 15;

// Display names by item code, as the install's item name lists give them.
struct ItemNames {
  std::map<std::uint16_t, std::string> names;

  std::optional<std::string> NameFor(ItemCode code) const;
};

// The rows an item code names in the item tables.
struct ItemRowNames {
  bool found = false;
  std::string rowName;
  std::string rowKey;
  std::string materialName;
  std::string materialKey;
};
ItemRowNames ItemRows(ItemCode code, const Collection* weapons, const Collection* shields,
                      const Collection* armors, const ScaleTable* materials);

// The display name of a code: its shape's name (when the table has that row), its material's
// name and its row's name in the class's table, the empty ones left out, joined by blanks
// ("Uncommon Wood Short Bow").
std::string codeItemName(ItemCode code, const ScaleTable* shapes, const ScaleTable* materials,
                         const Collection* weapons, const Collection* shields,
                         const Collection* armors);

// The lower-case key of a row name made of capitalised words ("Long Sword" -> "longsword"),
// or empty when the name has any other form.
std::string RowKey(std::string_view name);

// Item-name grammar.
struct Suffixed {
  std::string base;    // the name before the first "{", trimmed
  std::string suffix;  // from the "{" on, or empty
};
Suffixed takeSuffix(std::string_view name);

struct CastSpell {
  std::string spell;
  std::int32_t power = 0;
  bool ok = false;
};
// "{castSpell=<name>:<digits>}".
CastSpell takeCastSpell(std::string_view suffix);

struct Prefixed {
  int row = 0;
  std::string rowName;
  std::string rest;
};
// Takes the name of the last row of `table` that occurs in `text` (with the byte after it)
// out of the text.
Prefixed takePrefix(std::string_view text, const NamedRows* table);

// "Soft " before the rest for leather materials, "Wooden " for wooden ones.
std::string impliedShapePrefix(std::string_view material_name, std::string_view rest);

// The first row whose name equals `name`; 0 (which is never an item row) when none does.
int findByName(const NamedRows* table, std::string_view name);

// Column `column` of a row's scale factors, or 1.0 when the table, row or column is missing.
double scale(const ScaleTable* table, int row, int column);

// Cell i of a row, 0 when the row is shorter.
std::int32_t cellAt(std::span<const std::int32_t> cells, std::size_t i);

// The integer part of a scaled value, as the game keeps it: 0 when it is not a finite number
// (or beyond 64 bits), else its low 32 bits.
std::int32_t scaledInt(double v);

// The weight of a row (cell 3) for a shape and a material.
std::int32_t itemWeight(std::span<const std::int32_t> cells, int shape_row, int material_row,
                        const ScaleTable* shapes, const ScaleTable* materials);

// Reference columns: the cell a mod writes so that the reference shape and material (row 0
// of each) yield the value it wants. Kind 0 is the price, 1 the weight, 2 the defence and any
// other the absorption.
std::int32_t ReferenceColumn(const ScaleTable* shapes, const ScaleTable* materials, int kind,
                             std::int32_t value);
std::vector<std::int32_t> WithReferenceColumn(std::span<const std::int32_t> cells,
                                              const ScaleTable* shapes, const ScaleTable* materials,
                                              int kind, std::int32_t value);
// The 17 cells of a new item row of a mod.
std::vector<std::int32_t> NewModRowParams(const ScaleTable* shapes, const ScaleTable* materials,
                                          std::int32_t slot, std::int32_t flags, std::int32_t price,
                                          std::int32_t weight, std::int32_t defence,
                                          std::int32_t absorption);

}  // namespace vellmark::data
