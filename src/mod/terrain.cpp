#include "mod/terrain.h"

namespace vellmark::mod {

bool TerrainGroup::Admitted() const {
  return Group >= kFirstModTerrainGroup && Group <= kLastModTerrainGroup && Class >= 1 &&
         Class <= kTerrainClasses;
}

const TerrainGroup* TerrainData::Group(int number) const {
  // Rows the mod reader would have refused never name a group, whoever built the list.
  for (const TerrainGroup& g : Groups) {
    if (g.Group == number && g.Admitted()) return &g;
  }
  return nullptr;
}

}  // namespace vellmark::mod
