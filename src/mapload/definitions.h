// The definitions a placed unit starts from: a creature's Units row at a difficulty with its
// weapon folded in, a person's Humans row with its gear, and the name of the row a person
// stands for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/humans.h"
#include "data/units.h"
#include "errs/errs.h"
#include "formats/zmp/map.h"
#include "mapload/gear.h"
#include "mapload/identity.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

struct UnitRowDefinition {
  data::UnitDef Def;
  WornList Worn{};
};
// A creature row's definition at the difficulty, its weapon folded in and worn.
Result<UnitRowDefinition> unitRowDefinition(const data::Table* table, int row,
                                            std::int64_t difficulty);
// The definition of a placement that resolves to a Units row; none for any other.
Result<std::optional<UnitRowDefinition>> definitionFor(const data::Table* table,
                                                       std::int64_t difficulty,
                                                       const zmp::Unit& unit);

struct HumanRowDefinition {
  data::HumanDef Def;
  WornList Worn{};
  std::vector<ItemInstance> Carried;
  std::optional<data::Weapon> Weapon;
};
// The definition and gear of a placement that resolves to a Humans row (through the given
// resolution when there is one); none for a creature or no row.
Result<std::optional<HumanRowDefinition>> definitionForHuman(const data::Table* table,
                                                             const Resolution* resolution,
                                                             const zmp::Unit& unit);
std::string personRowName(const data::Table* table, const zmp::Unit& unit);

}  // namespace vellmark::mapload
