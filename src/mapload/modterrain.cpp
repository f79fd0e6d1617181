#include "mapload/modterrain.h"

#include <string>

#include "data/table.h"
#include "gofmt/gofmt.h"

namespace vellmark::mapload {

const mod::TerrainData* ModTerrain(const data::Table* table) {
  if (table == nullptr || !table->Mods || table->Mods->Terrain.Empty()) return nullptr;
  return &table->Mods->Terrain;
}

const mod::TerrainGroup* ModTerrainGroup(const data::Table* table, int group) {
  const mod::TerrainData* mods = ModTerrain(table);
  return mods == nullptr ? nullptr : mods->Group(group);
}

Status CheckTileGroups(const zmp::Map* map, const data::Table* table) {
  if (map == nullptr) return {};
  const std::string label = map->Name.empty() ? "the map" : gofmt::sprintf("map %q", map->Name);
  for (int g = mod::kFirstModTerrainGroup; g <= mod::kLastModTerrainGroup; ++g) {
    if ((map->Meta.Bitmask >> g & 1u) == 0) continue;
    if (ModTerrainGroup(table, g) == nullptr) {
      return errs::fail(gofmt::sprintf(
          "%s: its group mask names terrain group %d, which no active mod adds a picture for",
          label, g));
    }
  }
  for (std::size_t i = 0; i < map->Tiles.size(); ++i) {
    const std::uint16_t tile = map->Tiles[i];
    const int g = tile >> 6 & 127;
    if (g < mod::kFirstModTerrainGroup) continue;
    const std::int64_t width = map->Width;
    const std::int64_t index = static_cast<std::int64_t>(i);
    const std::int64_t column = width < 1 ? index : index % width;
    const std::int64_t row = width < 1 ? 0 : index / width;
    const mod::TerrainGroup* group = ModTerrainGroup(table, g);
    if (group == nullptr) {
      return errs::fail(gofmt::sprintf(
          "%s: cell (%d,%d) names terrain group %d, which no active mod adds a picture for", label,
          column, row, g));
    }
    const int c = tile >> 4 & 3;
    const int f = tile & 15;
    if (f >= group->Frames[static_cast<std::size_t>(c)]) {
      return errs::fail(gofmt::sprintf(
          "%s: cell (%d,%d) names terrain group %d column %d frame %d; mod %q's strip for that "
          "column holds %d frames",
          label, column, row, g, c, f, group->Mod, group->Frames[static_cast<std::size_t>(c)]));
    }
  }
  return {};
}

}  // namespace vellmark::mapload
