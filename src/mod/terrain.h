// The terrain groups that active mods add to the tile set, as the game side reads them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mod/spells.h"

namespace vellmark::mod {

// The group numbers a mod may add (the installs hold 0 to 12) and the terrain classes a group
// may take (1 land ... 10 road).
inline constexpr int kFirstModTerrainGroup = 13;
inline constexpr int kLastModTerrainGroup = 31;
inline constexpr int kTerrainClasses = 10;

struct TerrainGroup {
  std::string Mod;   // the id of the mod that adds the group
  std::string File;  // the file the row was read from
  int Line = 0;
  int Group = 0;
  std::uint8_t Class = 0;
  std::string Name;
  std::array<std::uint8_t, 4> Minimap{};  // R, G, B, A
  bool HasMinimap = false;
  // The frames of the picture strip of each tile column, counted by the game side.
  std::array<int, 4> Frames{};

  // Whether the group's number and class lie where the mod reader admits them.
  bool Admitted() const;
};

struct TerrainData {
  std::vector<TerrainGroup> Groups;

  bool Empty() const { return Groups.empty(); }
  // The first admitted group with the number, or nullptr.
  const TerrainGroup* Group(int number) const;
};

// The active mods' data as the running game takes it.
struct Data {
  TerrainData Terrain;
  SpellData Spells;
};

}  // namespace vellmark::mod
