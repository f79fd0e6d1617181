// Questions about the unit and human rows that several builders of mission start ask: a row
// by name, a row's unit definition, the template of raised bodies, the row that stands for an
// unplaced unit of a type, a row's actor kind word and main skill, and how a difficulty scales
// a creature.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "data/units.h"
#include "errs/errs.h"

namespace vellmark::data {
class Table;
class Collection;
struct CreatureDifficulty;
}  // namespace vellmark::data

namespace vellmark::mapload {

// The first named row from 1 whose name is exactly the name; 0 for none.
int findUnitByName(const data::Collection* units, std::string_view name);

struct UnitRowDef {
  int Row = 0;
  data::UnitDef Def;
  bool Ok = false;  // the row is not 0 and its definition read
};
UnitRowDef unitRowDef(const data::Collection* units, int row);
// The row named "Ghost".
UnitRowDef ghostRow(const data::Collection* units);
// The row for an actor of the type that has no placement: the Ghost row when it is of that
// type and numbered at most 255, else the first named row of class type and sub-class 1.
UnitRowDef unplacedUnitRow(const data::Collection* units, std::int32_t type);

struct ActorKind {
  std::uint16_t KindWord = 0;
  std::int32_t MainSkill = 0;
  friend bool operator==(const ActorKind&, const ActorKind&) = default;
};
// The kind word and main skill of a Humans or Units row; 0 and 0 unless the table's game
// keeps kind words.
ActorKind RowActorKind(bool human, int row, const data::Table* table);

// The index, 1 to 5, of the largest of skills 1 to 5; the lowest index wins a tie.
std::int32_t largestSkill(const std::array<std::int32_t, 6>& skill);

// The table's creature difficulty, or the first game's.
data::CreatureDifficulty CreatureDifficultyOf(const data::Table* table);
// The creature's values at difficulty 1, 2 or 3.
Result<data::UnitDef> Adjust(const data::CreatureDifficulty& d, std::int64_t difficulty,
                             data::UnitDef def);

}  // namespace vellmark::mapload
