// A map's structures on the cell grid: each structure object's footprint from its Buildings
// row, the footprints laid over the terrain's passability with the plane of taken cells, and a
// census of what laying them did; the per-kind name and maximum health.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/zmp/map.h"

namespace vellmark::data {
class Table;
class DataBinTable;
}  // namespace vellmark::data

namespace vellmark::mapload {

// A structure's cell, size and masks; mask bit (dy * Width + dx) % 32 stands for a cell.
struct Footprint {
  int Col = 0;
  int Row = 0;
  int Width = 0;
  int Height = 0;
  std::uint32_t Blocking = 0;
  std::uint32_t Attach = 0;
  friend bool operator==(const Footprint&, const Footprint&) = default;
};

struct FootprintCensus {
  int Resolved = 0;
  int UnknownKind = 0;
  int ShortRow = 0;
  int EmptyExtent = 0;
  int TakenCells = 0;
  int BlockingCells = 0;
  int OpenCells = 0;
  int OutsideCells = 0;
  int OverlapCells = 0;
  int SkippedCells = 0;
  friend bool operator==(const FootprintCensus&, const FootprintCensus&) = default;
};

struct StructurePlanes {
  std::vector<std::uint8_t> Passability;
  std::vector<bool> Taken;  // empty when no footprint was laid
  FootprintCensus Census;
};

// The footprints of the map's objects that have one, in object order, and the census.
std::vector<Footprint> Footprints(const zmp::Map* map, const data::Table* table,
                                  FootprintCensus& census);
// The footprint of one object, counting into the census.
std::optional<Footprint> resolve(const zmp::Object& object, const data::DataBinTable* buildings,
                                 FootprintCensus& census);
// The parameters of the object's Buildings row, when the row exists.
std::optional<std::vector<std::int32_t>> buildingParams(const zmp::Object& object,
                                                        const data::DataBinTable* buildings);

struct BuildingNameOf {
  int Row = 0;
  std::string Name;
  bool Named = false;
};
BuildingNameOf BuildingName(const data::Table* table, std::uint32_t kind);
// Parameter 3 of the kind's row, as a signed 16-bit health.
std::optional<std::int16_t> StructureMaxHealth(const data::Table* table, std::uint8_t kind);

// The passability plane with the structures laid over the terrain.
std::vector<std::uint8_t> PassabilityWith(const zmp::Map* map, const data::Table* table);
FootprintCensus StructureCensus(const zmp::Map* map, const data::Table* table);
StructurePlanes deriveTaken(const zmp::Map* map, const data::Table* table);
// Lays one footprint over a map of the given width and height.
void walk(const Footprint& f, std::int64_t width, std::int64_t height,
          std::vector<std::uint8_t>& passability, std::vector<bool>& taken,
          FootprintCensus& census);

}  // namespace vellmark::mapload
