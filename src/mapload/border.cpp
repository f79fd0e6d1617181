#include "mapload/border.h"

namespace vellmark::mapload {

namespace {

bool unitInRing(const zmp::Map& map, const zmp::Unit& u) {
  return inBorderRing(u.X >> 8, u.Y >> 8, map.Width, map.Height);
}

}  // namespace

bool inBorderRing(std::int64_t column, std::int64_t row, std::int64_t width, std::int64_t height) {
  if (width <= 2 * kBorderCells || height <= 2 * kBorderCells) return true;
  return column < kBorderCells || column >= width - kBorderCells || row < kBorderCells ||
         row >= height - kBorderCells;
}

bool BorderWithdrawn(const zmp::Map& map, std::size_t index) {
  return unitInRing(map, map.Units.at(index));
}

int WithdrawBorderPlacements(zmp::Map* map) {
  if (map == nullptr || map->Units.empty()) return 0;
  const std::size_t before = map->Units.size();
  std::erase_if(map->Units, [&](const zmp::Unit& u) { return unitInRing(*map, u); });
  return static_cast<int>(before - map->Units.size());
}

std::optional<std::vector<int>> withdrawnBefore(const zmp::Map* map) {
  if (map == nullptr || map->Units.size() >= map->AuthoredUnits.size()) return std::nullopt;
  std::vector<int> out;
  int kept = 0;
  for (const zmp::Unit& u : map->AuthoredUnits) {
    if (unitInRing(*map, u)) {
      out.push_back(kept);
    } else {
      ++kept;
    }
  }
  if (static_cast<std::size_t>(kept) != map->Units.size()) return std::nullopt;
  return out;
}

}  // namespace vellmark::mapload
