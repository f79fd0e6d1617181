// Items and units made on demand from a name, outside any map: the chat console's grants and
// summons, and the ready-made creatures a second-game world's summons and raises draw on. A made
// unit goes through a one-unit map and the map roster, so it is exactly what a map would place.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/humanstate.h"
#include "data/tables.h"
#include "errs/errs.h"
#include "formats/zmp/map.h"
#include "shopitem/instance.h"
#include "sim/items.h"
#include "sim/world.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

struct UnitKeys;

// A collection that names a single row: every other row reads with an empty name, so a lookup
// by name finds that row alone. It reads through `rows`, which must outlive it.
class CheatDefinition final : public data::Collection {
 public:
  CheatDefinition(const data::Collection* rows, int row) : rows_(rows), row_(row) {}
  int Len() const override { return rows_->Len(); }
  std::string EntryName(int i) const override { return i == row_ ? rows_->EntryName(i) : ""; }
  std::vector<std::int32_t> EntryParams(int i) const override { return rows_->EntryParams(i); }
  std::vector<std::string> EntryStrings(int i) const override { return rows_->EntryStrings(i); }

 private:
  const data::Collection* rows_;
  int row_;
};

// The first row from 1 to 255 (below the length) named exactly `name`; -1 for none.
int cheatDefinitionRow(std::string_view name, const data::Collection* rows);

// The placement of the template unit standing for the named row.
struct CheatPlacement {
  int Row = 0;
  zmp::Unit Unit;
};
// Places the named unit under the keys; what placement needs of the table goes into `copy`.
Result<CheatPlacement> cheatPlacement(const UnitKeys& keys, std::string_view name,
                                      const data::Table& table, data::Table& copy,
                                      const zmp::Unit& unit);

// The unit every cheat placement starts from: 12.5 cells in on both axes, all else zero.
zmp::Unit cheatTemplateUnit();

// The human state an entity's values and game-form basis give.
data::HumanState cheatHumanState(const sim::Entity& e);

// The chat console's item grant; none when the name makes no item.
std::optional<shopitem::ItemInstance> CheatItem(std::string_view name, const data::Table* table);

struct CheatUnit {
  sim::Entity Actor;
  std::vector<sim::ItemStack> Pack;
  sim::WornSlots Worn{};
};
// The unit of a Units or Humans row name at the difficulty (1 to 3).
Result<CheatUnit> CheatActor(std::string_view name, const data::Table* table,
                             std::int64_t difficulty);

// The names of the creatures a second-game world's summons and raises make, in order.
std::vector<std::string> spellCreatureNames();

}  // namespace vellmark::mapload
