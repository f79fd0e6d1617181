// What the monster diary needs of a map and its unit table: each map unit's row, face and
// first look-alike row, and the fold of look-alike rows; and the cells where the party
// arrives, as the map's script names them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/zmp/map.h"
#include "sim/diary.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

struct Cell {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The first named Units row that looks like the row (parameters 29 and 30), when it lies
// before the row; 0 for none.
std::uint16_t firstLookRow(const data::Table* table, int row);
// Every named row with an earlier look-alike, mapped to it; none when no row has one.
std::optional<sim::DiaryFold> DiaryFold(const data::Table* table);
// Per map unit number, the diary's view of the unit.
sim::DiaryUnits diaryUnits(std::span<const zmp::Unit> units, const data::Table* table);
// Whether the row's server number (parameter 55) lies in 1..2559.
bool serverKeyed(const data::Table* table, int row);
// The cells of the script's build-time drop-location actions, in action order.
std::vector<Cell> DropCells(const zmp::Map* map);

}  // namespace vellmark::mapload
