// The second game's shop tables made from a mission's definition tables, and the draw of the
// items a unit may leave when it dies, which the second game's install gives its tables.
#pragma once

#include <utility>

#include "data/table.h"
#include "secondshop/shop.h"

namespace vellmark::secondshop {

// The shop tables of the definition tables, and whether every item collection is there.
std::pair<Tables, bool> secondShopTables(const data::Table* table);

// The death-item draw of the definition tables; none when their shop tables are incomplete.
data::DeathItemCandidates secondDeathItems(const data::Table& table);

}  // namespace vellmark::secondshop
