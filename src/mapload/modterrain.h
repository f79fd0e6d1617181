// The terrain groups that active mods add, as a mission's definition table holds them, and the
// check that a map names only groups some active mod supplies.
#pragma once

#include "errs/errs.h"
#include "formats/zmp/map.h"
#include "mod/terrain.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

// The table's mod terrain data; nullptr without a table or when it holds no group.
const mod::TerrainData* ModTerrain(const data::Table* table);
// The first admitted group with the number, or nullptr.
const mod::TerrainGroup* ModTerrainGroup(const data::Table* table, int group);
// Every terrain group above the install's own that the map names, through its group mask or
// its tiles, must be supplied with enough frames; the first failure is the answer.
Status CheckTileGroups(const zmp::Map* map, const data::Table* table);

}  // namespace vellmark::mapload
