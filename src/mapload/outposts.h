// The outpost settings a mission started from its map declares.
#pragma once

#include "formats/zmp/map.h"
#include "sim/groups.h"

namespace vellmark::data {
struct Table;
}

namespace vellmark::mapload {

// The map's outpost table with the rule table's spread switch; both may be missing.
sim::OutpostMap Outposts(const zmp::Map* map, const data::Table* table);

}  // namespace vellmark::mapload
