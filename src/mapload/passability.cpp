#include "mapload/passability.h"

#include "data/table.h"
#include "gofmt/gofmt.h"
#include "mapload/border.h"
#include "mapload/modterrain.h"
#include "mapload/structures.h"
#include "mod/terrain.h"

namespace vellmark::mapload {

namespace {

struct Pair {
  std::uint8_t primary = 0;
  std::uint8_t secondary = 0;
};

// The classes a row of the game's own tiles blends; rows 8 to 11 are water, {0, 0} is none.
constexpr std::array<Pair, 16> kPairs = {{{2, 1},
                                          {5, 1},
                                          {4, 1},
                                          {7, 1},
                                          {6, 1},
                                          {5, 6},
                                          {3, 7},
                                          {8, 6},
                                          {},
                                          {},
                                          {},
                                          {},
                                          {10, 1},
                                          {},
                                          {},
                                          {}}};

// How a tile of a column and frame mixes its pair: 0 or 5 primary, 1 secondary, 2 three
// quarters secondary, 3 half and half, 4 three quarters primary.
constexpr std::uint8_t kBlend[4][14] = {
    {2, 3, 2, 4, 3, 4, 2, 2, 2, 2, 4, 4, 4, 4},
    {3, 5, 3, 3, 1, 3, 2, 4, 2, 2, 4, 2, 4, 4},
    {2, 3, 2, 4, 3, 4, 2, 4, 2, 2, 4, 2, 4, 4},
    {5, 5, 5, 5, 5, 5, 2, 2, 2, 2, 4, 4, 4, 4},
};

constexpr int frameOf(std::uint16_t tile) {
  return tile & 15;
}
constexpr int columnOf(std::uint16_t tile) {
  return tile >> 4 & 3;
}
constexpr int pairRowOf(std::uint16_t tile) {
  return tile >> 6 & 15;
}
constexpr bool lowWater(std::uint16_t tile) {
  return (tile >> 8 & 3) == 2;
}
constexpr bool flagged(std::uint16_t tile) {
  return (tile >> 13 & 1) != 0;
}

bool positiveSize(const zmp::Map* map) {
  return map != nullptr && map->Width > 0 && map->Height > 0;
}

std::size_t cellsOf(const zmp::Map& map) {
  return static_cast<std::size_t>(static_cast<std::uint64_t>(map.Width) *
                                  static_cast<std::uint64_t>(map.Height));
}

template <class T>
T at(const std::vector<T>& v, std::size_t i) {
  return i < v.size() ? v[i] : T{};
}

}  // namespace

namespace detail {

const mod::TerrainGroup* modGroupRow(std::uint16_t tile, const mod::TerrainData* mods) {
  const int group = tile >> 6 & 127;
  if (mods == nullptr || group < mod::kFirstModTerrainGroup) return nullptr;
  return mods->Group(group);
}

ClassCost classifyCosts(std::uint16_t tile, const mod::TerrainData* mods, const CostTable& costs) {
  if (const mod::TerrainGroup* g = modGroupRow(tile, mods)) {
    if (g->Class == kWaterClass) return {kWaterClass, 8};
    return {g->Class, costs[g->Class]};
  }
  const auto low = static_cast<std::uint16_t>(tile & 0x3FF);
  const int frame = frameOf(low);
  const int column = columnOf(low);
  const ClassCost reject{kNoClass, costs[0]};
  if (lowWater(low)) {
    if (frame >= 8) return reject;
    if (frame == 4 && column == 1) return {1, 8};
    return {kWaterClass, 8};
  }
  if (frame >= 14) return reject;
  const Pair pair = kPairs[static_cast<std::size_t>(pairRowOf(low))];
  if (pair.primary == 0) return reject;
  const int a = costs[pair.primary];
  const int b = costs[pair.secondary];
  switch (kBlend[column][frame]) {
    case 1:
      return {pair.secondary, static_cast<std::uint8_t>(b)};
    case 2:
      return {pair.secondary, static_cast<std::uint8_t>((a + 3 * b) / 4)};
    case 3:
      return {pair.primary, static_cast<std::uint8_t>((a + b) / 2)};
    case 4:
      return {pair.primary, static_cast<std::uint8_t>((3 * a + b) / 4)};
    default:
      return {pair.primary, static_cast<std::uint8_t>(a)};
  }
}

bool rawWater(std::uint16_t tile, const mod::TerrainData* mods) {
  if (const mod::TerrainGroup* g = modGroupRow(tile, mods)) return g->Class == kWaterClass;
  return lowWater(static_cast<std::uint16_t>(tile & 0x3FF));
}

Arms cellArms(std::uint16_t tile, std::uint8_t overlay, std::int64_t column, std::int64_t row,
              std::int64_t width, std::int64_t height, const mod::TerrainData* mods) {
  Arms a;
  a.impassable = flagged(tile);
  a.water = rawWater(tile, mods);
  a.mountain = classifyCosts(tile, mods, kDefaultCosts).Class == kMountainClass;
  a.scenery = overlay != 0;
  a.border = inBorderRing(column, row, width, height);
  return a;
}

}  // namespace detail

std::uint8_t TileClass(std::uint16_t tile) {
  return detail::classifyCosts(tile, nullptr, kDefaultCosts).Class;
}

CostTable TerrainCostTable(const data::Table* table) {
  if (table != nullptr && table->TerrainCosts) return *table->TerrainCosts;
  return kDefaultCosts;
}

std::vector<std::uint8_t> TerrainPassability(const zmp::Map* map, const data::Table* table) {
  if (!positiveSize(map)) return {};
  const mod::TerrainData* mods = ModTerrain(table);
  std::vector<std::uint8_t> plane(cellsOf(*map));
  for (std::size_t i = 0; i < plane.size(); ++i) {
    const auto col = static_cast<std::int64_t>(i) % map->Width;
    const auto row = static_cast<std::int64_t>(i) / map->Width;
    const detail::Arms a = detail::cellArms(at(map->Tiles, i), at(map->Overlay, i), col, row,
                                            map->Width, map->Height, mods);
    plane[i] = static_cast<std::uint8_t>((a.block() ? 1 : 0) | (a.border ? 2 : 0));
  }
  return plane;
}

std::vector<std::uint8_t> costPlane(const zmp::Map* map, const mod::TerrainData* mods,
                                    const CostTable& costs) {
  if (!positiveSize(map)) return {};
  std::vector<std::uint8_t> plane(cellsOf(*map));
  for (std::size_t i = 0; i < plane.size(); ++i) {
    plane[i] = detail::classifyCosts(at(map->Tiles, i), mods, costs).Cost;
  }
  return plane;
}

std::vector<std::uint8_t> Height(const zmp::Map* map) {
  if (!positiveSize(map)) return {};
  std::vector<std::uint8_t> plane(cellsOf(*map));
  for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = at(map->Altitudes, i);
  return plane;
}

sim::Terrain Planes(const zmp::Map* map, const data::Table* table) {
  sim::Terrain t;
  const mod::TerrainData* mods = ModTerrain(table);
  const CostTable costs = TerrainCostTable(table);
  t.Block = PassabilityWith(map, table);
  t.Cost = costPlane(map, mods, costs);
  t.Height = Height(map);
  t.StartSlots = table != nullptr && table->StartSlots && map != nullptr;
  if (table != nullptr && table->TerrainCosts && !table->DocumentCellPlanes && map != nullptr) {
    auto base = OriginalTerrainPlanesWith(map, mods, costs);
    if (base) {
      t.Base = std::move(*base);
    } else {
      t.BaseFault = base.error();
    }
    t.Overlay = map->Overlay;
  }
  return t;
}

Result<sim::SavedCellPlanes> OriginalTerrainPlanesWith(const zmp::Map* map,
                                                       const mod::TerrainData* mods,
                                                       const CostTable& costs) {
  constexpr int side = sim::kSavedPlaneSide;
  if (map == nullptr || map->Width < 8 || map->Width > side || map->Height < 8 ||
      map->Height > side) {
    return errs::fail("original terrain requires dimensions in 8..256");
  }
  const auto w = static_cast<int>(map->Width);
  const auto h = static_cast<int>(map->Height);
  const std::size_t cells = cellsOf(*map);
  if (map->Tiles.size() != cells || map->Altitudes.size() != cells ||
      map->Overlay.size() != cells || costs[0] != 255) {
    return errs::fail("original terrain has incomplete planes or invalid reject cost");
  }
  sim::SavedCellPlanes p;
  p.Costs = costs;
  std::fill(p.Cost.begin(), p.Cost.end(), 1);
  std::fill(p.CostKnown.begin(), p.CostKnown.end(), 1);
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      const auto k = static_cast<std::size_t>(col + row * side);
      const auto i = static_cast<std::size_t>(row * w + col);
      const std::uint16_t tile = map->Tiles[i];
      const bool mod_group = detail::modGroupRow(tile, mods) != nullptr;
      if (!mod_group && !lowWater(static_cast<std::uint16_t>(tile & 0x3FF)) && frameOf(tile) < 14 &&
          pairRowOf(tile) >= 13) {
        return errs::fail(
            gofmt::sprintf("original terrain cell %04x uses an uninitialized terrain pair", k));
      }
      const detail::ClassCost cc = detail::classifyCosts(tile, mods, costs);
      p.Cost[k] = cc.Cost;
      p.Height[k] = map->Altitudes[i];
      if (flagged(tile) || cc.Class == kMountainClass) p.Static[k] = 1;
      if (detail::rawWater(tile, mods)) p.Static[k] = 1;
      if (map->Overlay[i] != 0) p.Static[k] = 5;
    }
  }
  constexpr std::uint8_t ring = 31;
  const auto mark = [&](int col, int row) {
    p.Static[static_cast<std::size_t>(col + row * side)] = ring;
  };
  if (w == h) {
    for (int c = 0; c < w; ++c) {
      for (int i = 0; i < kBorderCells; ++i) {
        mark(i, c);
        mark(w - 1 - i, c);
        mark(c, i);
        mark(c, w - 1 - i);
      }
    }
  } else {
    for (int c = 0; c < side; ++c) {
      for (int i = 0; i < kBorderCells; ++i) {
        mark(i, c);
        mark(side - 1 - i, c);
        mark(c, i);
        mark(c, side - 1 - i);
      }
    }
    for (int row = 0; row < h; ++row) {
      for (int col = w - kBorderCells; col < w; ++col) mark(col, row);
    }
    for (int col = 0; col < w; ++col) {
      for (int row = h - kBorderCells; row < h; ++row) mark(col, row);
    }
  }
  p.Dynamic = p.Static;
  return p;
}

namespace {

bool testBorder(const MarkCell& c) {
  return c.arms.border;
}
bool testMountain(const MarkCell& c) {
  return c.arms.mountain;
}
bool testWater(const MarkCell& c) {
  return c.arms.water;
}
bool testFlag(const MarkCell& c) {
  return c.arms.impassable;
}
bool testScenery(const MarkCell& c) {
  return c.arms.scenery;
}
bool testStructure(const MarkCell& c) {
  return c.structure;
}
// The game's own planes judge water by the tile word alone.
bool testTileWater(const MarkCell& c) {
  return lowWater(c.tile);
}

std::uint8_t kindsOf(std::uint8_t value) {
  constexpr std::array<std::uint8_t, 3> masks = {0x41, 0x44, 0x82};
  std::uint8_t kinds = 0;
  for (std::size_t j = 0; j < masks.size(); ++j) {
    if ((value & masks[j]) != 0) kinds = static_cast<std::uint8_t>(kinds | 1u << j);
  }
  return kinds;
}

}  // namespace

const MarkTable& GroundArmMarks() {
  static const MarkTable table{
      .Rows =
          {
              {1, "editor.pass.border", 0, testBorder, false},
              {2, "editor.pass.mountain", 0, testMountain, false},
              {4, "editor.pass.water", 0, testWater, false},
              {8, "editor.pass.flag", 0, testFlag, false},
              {16, "editor.pass.object", 0, testScenery, false},
              {32, "editor.pass.structure", 0, testStructure, false},
          },
      .PlaneValueRows = {},
      .groundPlane = true,
  };
  return table;
}

const MarkTable& CellPlaneMarks() {
  static const MarkTable table{
      .Rows =
          {
              {1, "editor.pass.border", 31, testBorder, true},
              {8, "editor.mark.flag", 1, testFlag, false},
              {128, "editor.mark.class8", 1, testMountain, false},
              {4, "editor.mark.water", 1, testTileWater, false},
              {64, "editor.mark.type3", 5, testScenery, false},
          },
      .PlaneValueRows =
          {
              {0, kindsOf(0), "editor.pass.value.0"},
              {1, kindsOf(1), "editor.pass.value.1"},
              {5, kindsOf(5), "editor.pass.value.5"},
              {31, kindsOf(31), "editor.pass.value.31"},
          },
      .groundPlane = false,
  };
  return table;
}

std::vector<GroundArm> MarkTable::GroundArms(const zmp::Map* map, const data::Table* table) const {
  if (!positiveSize(map)) return {};
  StructurePlanes planes;
  const data::Table* used = nullptr;
  if (groundPlane) {
    planes = deriveTaken(map, table);
    used = table;
  }
  const mod::TerrainData* mods = ModTerrain(used);
  std::vector<GroundArm> out(cellsOf(*map));
  for (std::size_t i = 0; i < out.size(); ++i) {
    MarkCell cell;
    if (!planes.Taken.empty() && planes.Taken[i]) {
      if ((planes.Passability[i] & 1) == 0) continue;
      cell.structure = true;
    } else {
      const auto col = static_cast<std::int64_t>(i) % map->Width;
      const auto row = static_cast<std::int64_t>(i) / map->Width;
      cell.tile = at(map->Tiles, i);
      cell.overlay = at(map->Overlay, i);
      cell.arms =
          detail::cellArms(cell.tile, cell.overlay, col, row, map->Width, map->Height, mods);
    }
    GroundArm marks = 0;
    for (const MarkRow& r : Rows) {
      if (r.on(cell)) marks = static_cast<GroundArm>(marks | r.Arm);
    }
    out[i] = marks;
  }
  return out;
}

std::uint8_t MarkTable::MarkValue(GroundArm marks) const {
  std::uint8_t value = 0;
  for (const MarkRow& r : Rows) {
    if ((marks & r.Arm) == 0) continue;
    value = r.Value;
    if (r.final) break;
  }
  return value;
}

}  // namespace vellmark::mapload
