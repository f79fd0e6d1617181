#include "mapload/diary.h"

#include <algorithm>

#include "data/table.h"
#include "mapload/identity.h"

namespace vellmark::mapload {

namespace {

constexpr std::size_t kLookA = 29, kLookB = 30, kServerParam = 55;
constexpr std::uint32_t kDropLocationOp = 65538;

const data::Collection* unitsOf(const data::Table* table) {
  return table == nullptr ? nullptr : table->Units;
}

}  // namespace

std::uint16_t firstLookRow(const data::Table* table, int row) {
  const data::Collection* units = unitsOf(table);
  const auto own = rowParams(units, row);
  if (!own || own->size() <= kLookB) return 0;
  for (int r = 1; r < units->Len(); ++r) {
    if (units->EntryName(r).empty()) continue;
    const std::vector<std::int32_t> p = units->EntryParams(r);
    if (p.size() <= kLookB) continue;
    if (p[kLookA] == (*own)[kLookA] && p[kLookB] == (*own)[kLookB]) {
      return r < row ? static_cast<std::uint16_t>(r) : 0;
    }
  }
  return 0;
}

std::optional<sim::DiaryFold> DiaryFold(const data::Table* table) {
  const data::Collection* units = unitsOf(table);
  if (units == nullptr) return std::nullopt;
  std::optional<sim::DiaryFold> fold;
  const int last = std::min(units->Len() - 1, 65535);
  for (int row = 1; row <= last; ++row) {
    if (units->EntryName(row).empty()) continue;
    const std::uint16_t first = firstLookRow(table, row);
    if (first == 0) continue;
    if (!fold) fold.emplace();
    (*fold)[static_cast<std::uint16_t>(row)] = first;
  }
  return fold;
}

bool serverKeyed(const data::Table* table, int row) {
  const data::Collection* units = unitsOf(table);
  if (units == nullptr || row < 0 || row >= units->Len()) return false;
  const std::vector<std::int32_t> p = units->EntryParams(row);
  if (p.size() <= kServerParam) return false;
  const auto server = static_cast<std::uint16_t>(p[kServerParam]);
  return server != 0 && server < 2560;
}

sim::DiaryUnits diaryUnits(std::span<const zmp::Unit> units, const data::Table* table) {
  sim::DiaryUnits out;
  for (const zmp::Unit& u : units) {
    const int row = Resolve(table, u).Index;
    if (u.UnitID == 0 || row == 0 || row > 65535) continue;
    if (auto it = out.find(u.UnitID); it != out.end() && !(it->second.Row > 255 && row < 256)) {
      continue;
    }
    sim::DiaryUnit d;
    d.Row = static_cast<std::uint16_t>(row);
    d.Face = static_cast<std::uint8_t>(u.ClassSubID);
    d.First = firstLookRow(table, row);
    d.NoServerKey = !serverKeyed(table, d.First != 0 ? d.First : row);
    out[u.UnitID] = d;
  }
  return out;
}

std::vector<Cell> DropCells(const zmp::Map* map) {
  std::vector<Cell> out;
  if (map == nullptr) return out;
  auto script = map->Triggers.Decode();
  if (!script) return out;
  for (const zmp::ScriptNode& n : script->Actions) {
    if (n.Opcode != kDropLocationOp) continue;
    out.push_back(
        {static_cast<std::int32_t>(n.Value[0] & 255), static_cast<std::int32_t>(n.Value[1] & 255)});
  }
  return out;
}

}  // namespace vellmark::mapload
