// Finding the row of a unit or human definition from the key a map, a save or a party record
// carries. Row 0 is never a result; 0 means no row matched (or there is no table).
#pragma once

#include <cstdint>

#include "data/tables.h"

namespace vellmark::data {

// The first Units row whose type (cell 29) and face (cell 30) match.
int FindUnit(const Collection* units, std::int32_t type, std::int32_t face);
// The first Units row with the server identity (cell 55).
int FindUnitByServerID(const Collection* units, std::int32_t server_id);
// The first Humans row of the type (cell 16).
int FindHumanByType(const Collection* humans, std::int32_t type);
// The last Humans row with the server identity (cell 24).
int FindHumanByServerID(const Collection* humans, std::int32_t server_id);

}  // namespace vellmark::data
