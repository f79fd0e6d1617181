#include "sim/missionplacement.h"

#include <algorithm>

#include "exact/exact.h"
#include "sim/occupancy.h"

namespace vellmark::sim {

PlacedCell missionPlacementCell(std::int32_t x, std::int32_t y, std::uint8_t spread, Draws& draws,
                                const std::function<bool(std::int32_t, std::int32_t)>& open) {
  const std::int32_t r = spread;
  const std::int32_t d = r / 2;
  auto offset = [&]() {
    if (r == 0) return 0;
    return ((draws.Upto(32767) * (r + 1)) >> 15) - d;
  };
  const std::int32_t attempts = r * r / 2 + 2;
  for (std::int32_t i = 0; i < attempts; ++i) {
    const std::int32_t dy = offset();
    const std::int32_t dx = offset();
    if (open(x + dx, y + dy)) return {{x + dx, y + dy}, true};
  }
  if (r > 0) {
    for (std::int32_t cx = x - d; cx <= x + d; ++cx) {
      for (std::int32_t cy = y - d; cy <= y + d; ++cy) {
        if (open(cx, cy)) return {{cx, cy}, true};
      }
    }
  }
  return {{x, y}, false};
}

int PlaceMissionParty(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> block,
                      std::vector<Entity>& units, std::size_t first, std::span<const bool> fixed,
                      std::int32_t anchor_x, std::int32_t anchor_y, Draws& draws) {
  // A scratch world over the same units, so that each placement is seen by the tests after it.
  World scratch;
  scratch.bounds = {width, height};
  scratch.grid.assign(block.begin(), block.end());
  scratch.entities = std::move(units);
  auto fixedAt = [&](std::size_t i) { return i - first < fixed.size() && fixed[i - first]; };

  std::int64_t slot_one = 0;
  for (std::size_t i = 0; i < scratch.entities.size(); ++i) {
    slot_one += scratch.entities[i].Owner == 1;
    if (i >= first && !fixedAt(i)) scratch.entities[i].OffMap = true;
  }
  const auto spread = static_cast<std::uint8_t>(std::max<std::int64_t>(
      5, static_cast<std::int64_t>(exact::isqrt(static_cast<std::uint64_t>(slot_one))) + 4));

  int unplaced = 0;
  for (std::size_t i = first; i < scratch.entities.size(); ++i) {
    if (fixedAt(i)) continue;
    auto open = [&](std::int32_t x, std::int32_t y) { return placementOpen(scratch, i, x, y); };
    PlacedCell placed{{anchor_x, anchor_y}, false};
    if (i == first) placed = missionPlacementCell(anchor_x, anchor_y, 0, draws, open);
    if (!placed.open) placed = missionPlacementCell(anchor_x, anchor_y, spread, draws, open);
    Entity& e = scratch.entities[i];
    e.X = placed.cell.X;
    e.Y = placed.cell.Y;
    e.OffMap = !placed.open;
    unplaced += placed.open ? 0 : 1;
  }
  units = std::move(scratch.entities);
  return unplaced;
}

}  // namespace vellmark::sim
