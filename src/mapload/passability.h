// The ground of a map: terrain classes and movement costs of the tile words, the passability,
// cost and height planes, the game's own five cell planes, the planes a new mission world
// receives, the editor's ground marks, and the border ring.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "errs/errs.h"
#include "formats/zmp/map.h"
#include "sim/cells.h"
#include "sim/world.h"

namespace vellmark::data {
class Table;
}
namespace vellmark::mod {
struct TerrainData;
struct TerrainGroup;
}  // namespace vellmark::mod

namespace vellmark::mapload {

using CostTable = std::array<std::uint8_t, 11>;

inline constexpr std::uint8_t kNoClass = 255;
inline constexpr std::uint8_t kMountainClass = 8;
inline constexpr std::uint8_t kWaterClass = 9;
inline constexpr CostTable kDefaultCosts = {255, 8, 8, 8, 14, 6, 12, 8, 16, 8, 6};

// The class of a tile word under the default costs and without mod groups.
std::uint8_t TileClass(std::uint16_t tile);
// The table's terrain costs, or the default table.
CostTable TerrainCostTable(const data::Table* table);

// The passability plane: 0 open, bit 0 blocks, bit 1 the border ring; empty for no map or a
// map without positive size.
std::vector<std::uint8_t> TerrainPassability(const zmp::Map* map, const data::Table* table);
std::vector<std::uint8_t> costPlane(const zmp::Map* map, const mod::TerrainData* mods,
                                    const CostTable& costs);
std::vector<std::uint8_t> Height(const zmp::Map* map);
// The planes a new mission world receives; a fault building the game's own planes travels
// in BaseFault.
sim::Terrain Planes(const zmp::Map* map, const data::Table* table);
// The game's own cell planes of a map of 8..256 cells a side.
Result<sim::SavedCellPlanes> OriginalTerrainPlanesWith(const zmp::Map* map,
                                                       const mod::TerrainData* mods,
                                                       const CostTable& costs);

namespace detail {

struct ClassCost {
  std::uint8_t Class = kNoClass;
  std::uint8_t Cost = 0;
  friend bool operator==(const ClassCost&, const ClassCost&) = default;
};

// Why a cell blocks.
struct Arms {
  bool impassable = false;
  bool water = false;
  bool mountain = false;
  bool scenery = false;
  bool border = false;
  bool block() const { return impassable || water || mountain || scenery || border; }
};

ClassCost classifyCosts(std::uint16_t tile, const mod::TerrainData* mods, const CostTable& costs);
bool rawWater(std::uint16_t tile, const mod::TerrainData* mods);
// The mod group a tile of group 13 and above names, or nullptr.
const mod::TerrainGroup* modGroupRow(std::uint16_t tile, const mod::TerrainData* mods);
Arms cellArms(std::uint16_t tile, std::uint8_t overlay, std::int64_t column, std::int64_t row,
              std::int64_t width, std::int64_t height, const mod::TerrainData* mods);

}  // namespace detail

// The editor's ground marks: per cell, the reasons it blocks as a set of bits.
using GroundArm = std::uint8_t;

struct MarkCell {
  detail::Arms arms;
  std::uint16_t tile = 0;
  std::uint8_t overlay = 0;
  bool structure = false;  // a structure's footprint blocks the cell
};

struct MarkRow {
  GroundArm Arm = 0;
  std::string_view Word;
  std::uint8_t Value = 0;
  bool (*on)(const MarkCell&) = nullptr;
  bool final = false;
};

struct PlaneValueRow {
  std::uint8_t Value = 0;
  std::uint8_t Kinds = 0;
  std::string_view Word;
};

struct MarkTable {
  std::vector<MarkRow> Rows;
  std::vector<PlaneValueRow> PlaneValueRows;
  bool groundPlane = false;

  // One set of marks per cell, row by row; empty for no map or a map without positive size.
  std::vector<GroundArm> GroundArms(const zmp::Map* map, const data::Table* table) const;
  // The plane value a cell with these marks stands for.
  std::uint8_t MarkValue(GroundArm marks) const;
};

// The first game's marks, over the passability plane.
const MarkTable& GroundArmMarks();
// The second game's marks, mirroring the game's own Static plane.
const MarkTable& CellPlaneMarks();

}  // namespace vellmark::mapload
