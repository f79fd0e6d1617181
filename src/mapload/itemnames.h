// The words an item is shown with, from a name saved with it, the install's item names or its
// definition rows; and the weights a world declares for the item codes it holds.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "errs/errs.h"

namespace vellmark::data {
class Table;
class Collection;
class ScaleTable;
}  // namespace vellmark::data
namespace vellmark::sim {
struct World;
}

namespace vellmark::mapload {

// The rows that make up an item without a code of its own: Table 1 Armors, 2 Shields,
// 3 Weapons, 4 MagicItems, 5 a book of Spells row Spell.
struct ItemRows {
  std::uint8_t Table = 0;
  int Row = 0;
  int Material = 0;
  int Class = 0;
  int Spell = 0;

  bool Resolves(const data::Table* table) const;
};

// 0 the table's namer; 1 the same, with an empty word for a code that is no weapon; 2 "item
// %#04x"; 3 "unresolved item name".
using ItemNameForm = std::uint8_t;

struct ItemSubject {
  std::uint16_t Code = 0;
  std::string Saved;
  bool Keyless = false;  // do not ask the install's name list
  const ItemRows* Rows = nullptr;
  ItemNameForm Form = 0;
};

struct ResolvedName {
  std::vector<std::string> Words;
  bool Resolved = false;
};
ResolvedName ResolveItemName(const data::Table* table, const ItemSubject& subject);
// The words joined with single blanks.
std::string ItemDisplayName(const data::Table* table, const ItemSubject& subject);

using ItemNamer = std::vector<std::string> (*)(const data::Table*, const ItemSubject&);
std::vector<std::string> RowItemNamer(const data::Table* table, const ItemSubject& subject);
std::vector<std::string> CodeItemNamer(const data::Table* table, const ItemSubject& subject);

std::string rowName(const data::Collection* table, int row);
std::string scaleName(const data::ScaleTable* table, int row);
// Every code the install's name list names, ascending.
std::vector<std::uint16_t> ShippedItemCodes(const data::Table* table);

// Declares the weights of every item code a freshly built world holds.
void declareItemWeights(sim::World* w, const data::Table* table);
// Declares the weights of the codes, then the game-form item constructors and merge operands.
void DeclareCodeWeights(sim::World* w, const data::Table* table,
                        std::span<const std::uint16_t> codes);

// Gives the world's declared weights the game's own equipment records of their codes, once
// some unit of the world has a game-form actor record.
void DeclareSourceConstructors(sim::World* w, const data::Table* table);
// The merge operands of the world's declared codes.
Status bindMergeOperands(sim::World& w, const data::Table* table);

}  // namespace vellmark::mapload
