#include "mapload/structures.h"

#include "data/table.h"
#include "mapload/passability.h"

namespace vellmark::mapload {

namespace {

constexpr std::uint32_t kVariableExtentKind = 33;

bool positiveSize(const zmp::Map* map) {
  return map != nullptr && map->Width > 0 && map->Height > 0;
}

}  // namespace

std::optional<std::vector<std::int32_t>> buildingParams(const zmp::Object& object,
                                                        const data::DataBinTable* buildings) {
  const int row = static_cast<int>(object.Kind & 255);
  if (buildings == nullptr || row == 0 || row >= buildings->Len()) return std::nullopt;
  return buildings->EntryParams(row);
}

std::optional<Footprint> resolve(const zmp::Object& object, const data::DataBinTable* buildings,
                                 FootprintCensus& census) {
  const auto params = buildingParams(object, buildings);
  if (!params) {
    ++census.UnknownKind;
    return std::nullopt;
  }
  if (params->size() < 6) {
    ++census.ShortRow;
    return std::nullopt;
  }
  Footprint f;
  f.Col = static_cast<int>(object.X >> 8);
  f.Row = static_cast<int>(object.Y >> 8);
  f.Width = (*params)[0] & 255;
  f.Height = (*params)[1] & 255;
  f.Blocking = static_cast<std::uint32_t>((*params)[4]);
  f.Attach = static_cast<std::uint32_t>((*params)[5]);
  if ((object.Kind & 0xFFFF) == kVariableExtentKind) {
    const zmp::Extent e = object.VariableExtent();
    if (e.Ok) {
      f.Width = e.First;
      f.Height = e.Second;
      f.Blocking = 0;
      f.Attach = 0xFFFFFFFFu;
    }
  }
  if (f.Width == 0 || f.Height == 0) {
    ++census.EmptyExtent;
    return std::nullopt;
  }
  return f;
}

std::vector<Footprint> Footprints(const zmp::Map* map, const data::Table* table,
                                  FootprintCensus& census) {
  std::vector<Footprint> out;
  if (map == nullptr) return out;
  const data::DataBinTable* buildings = table == nullptr ? nullptr : table->Buildings;
  for (const zmp::Object& o : map->Objects) {
    if (auto f = resolve(o, buildings, census)) {
      ++census.Resolved;
      out.push_back(*f);
    }
  }
  return out;
}

void walk(const Footprint& f, std::int64_t width, std::int64_t height,
          std::vector<std::uint8_t>& passability, std::vector<bool>& taken,
          FootprintCensus& census) {
  bool overlapped = false;
  for (int dy = 0; dy < f.Height; ++dy) {
    for (int dx = 0; dx < f.Width; ++dx) {
      const int bit = (dy * f.Width + dx) % 32;
      if ((f.Attach >> bit & 1u) == 0) continue;
      if (overlapped) {
        ++census.SkippedCells;
        continue;
      }
      const std::int64_t col = std::int64_t{f.Col} + dx;
      const std::int64_t row = std::int64_t{f.Row} + dy;
      if (col < 0 || row < 0 || col >= width || row >= height) {
        ++census.OutsideCells;
        continue;
      }
      const auto i = static_cast<std::size_t>(row * width + col);
      if (taken[i]) {
        ++census.OverlapCells;
        overlapped = true;
        continue;
      }
      taken[i] = true;
      ++census.TakenCells;
      if (f.Blocking >> bit & 1u) {
        passability[i] |= 1;
        ++census.BlockingCells;
      } else {
        passability[i] &= static_cast<std::uint8_t>(~1u);
        ++census.OpenCells;
      }
    }
  }
}

StructurePlanes deriveTaken(const zmp::Map* map, const data::Table* table) {
  StructurePlanes out;
  out.Passability = TerrainPassability(map, table);
  if (!positiveSize(map)) return out;
  const std::vector<Footprint> footprints = Footprints(map, table, out.Census);
  if (footprints.empty()) return out;
  out.Taken.assign(out.Passability.size(), false);
  for (const Footprint& f : footprints) {
    walk(f, map->Width, map->Height, out.Passability, out.Taken, out.Census);
  }
  return out;
}

std::vector<std::uint8_t> PassabilityWith(const zmp::Map* map, const data::Table* table) {
  return deriveTaken(map, table).Passability;
}

FootprintCensus StructureCensus(const zmp::Map* map, const data::Table* table) {
  return deriveTaken(map, table).Census;
}

BuildingNameOf BuildingName(const data::Table* table, std::uint32_t kind) {
  BuildingNameOf out;
  out.Row = static_cast<int>(kind & 255);
  const data::DataBinTable* buildings = table == nullptr ? nullptr : table->Buildings;
  if (buildings != nullptr && out.Row != 0 && out.Row < buildings->Len()) {
    out.Name = buildings->EntryName(out.Row);
    out.Named = !out.Name.empty();
  }
  return out;
}

std::optional<std::int16_t> StructureMaxHealth(const data::Table* table, std::uint8_t kind) {
  zmp::Object object;
  object.Kind = kind;
  const auto params = buildingParams(object, table == nullptr ? nullptr : table->Buildings);
  if (!params || params->size() <= 3) return std::nullopt;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((*params)[3]));
}

}  // namespace vellmark::mapload
