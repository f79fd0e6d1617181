#include "sim/areashapes.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "sim/cellentry.h"
#include "sim/effects.h"
#include "sim/spellarms.h"
#include "sim/tables.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kWallBit = 4;

struct WallRow {
  bool diagonal;
  bool swap;
  std::int32_t sx;
  std::int32_t sy;
};
constexpr std::array<WallRow, 8> kWallRows{{
    {false, false, 1, -1},
    {true, false, 1, -1},
    {false, true, 1, 1},
    {true, false, 1, 1},
    {false, false, -1, 1},
    {true, false, -1, 1},
    {false, true, -1, 1},
    {true, false, -1, -1},
}};
constexpr std::array<CellStep, 10> kStraightWall{
    {{-2, 1}, {-1, 1}, {0, 1}, {1, 1}, {2, 1}, {-2, 0}, {-1, 0}, {0, 0}, {1, 0}, {2, 0}}};
constexpr std::array<CellStep, 9> kDiagonalWall{
    {{-2, 2}, {-1, 1}, {0, 0}, {1, -1}, {2, -2}, {-1, 2}, {0, 1}, {1, 0}, {2, -1}}};

bool inMap(const World& w, std::int64_t x, std::int64_t y) {
  return x >= 0 && y >= 0 && x < w.bounds.Width && y < w.bounds.Height;
}

// The clipped square of (x, y) and r, columns outer and rows inner, within the key space.
template <typename Take>
void clippedSquare(const World& w, std::int64_t x, std::int64_t y, std::int64_t r, Take take) {
  const std::int64_t x_end = std::min<std::int64_t>(std::min(w.bounds.Width, 256) - 1, x + r);
  const std::int64_t y_end = std::min<std::int64_t>(std::min(w.bounds.Height, 256) - 1, y + r);
  for (std::int64_t cx = std::max<std::int64_t>(x - r, 0); cx <= x_end; ++cx) {
    for (std::int64_t cy = std::max<std::int64_t>(y - r, 0); cy <= y_end; ++cy) take(cx, cy);
  }
}

}  // namespace

CellKeys canonicalCells(const CellKeys& cells) {
  CellKeys out = cells;
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

CellKeys cellsWhere(const World& w, const std::vector<CellStep>& points) {
  CellKeys out;
  for (const CellStep& p : points) {
    if (!inMap(w, p.x, p.y)) continue;
    out.push_back(cellKey(p.x, p.y));
  }
  return canonicalCells(out);
}

CellKeys diamondCells(const World& w, std::int32_t x, std::int32_t y, std::int32_t r) {
  std::vector<CellStep> points;
  for (std::int32_t dx = -r; dx <= r; ++dx) {
    for (std::int32_t dy = -r; dy <= r; ++dy) {
      if (std::abs(dx) + std::abs(dy) <= r + 1) points.push_back({x + dx, y + dy});
    }
  }
  return cellsWhere(w, points);
}

CellKeys blastCellsInMap(const World& w, std::int32_t x, std::int32_t y, std::int32_t r) {
  // Every blast is clipped to the map: a small square near the edge of the key space would
  // otherwise wrap around to the opposite side.
  CellKeys out;
  clippedSquare(w, x, y, r, [&](std::int64_t cx, std::int64_t cy) {
    out.push_back(cellKey(cx, cy));
  });
  return out;
}

CellKeys wallCells(const World& w, std::int32_t x, std::int32_t y, std::uint8_t direction) {
  const WallRow& row = kWallRows[direction & 7];
  std::vector<CellStep> points;
  auto place = [&](const CellStep& b) {
    if (row.swap) {
      points.push_back({x + row.sx * b.y, y + row.sy * b.x});
    } else {
      points.push_back({x + row.sx * b.x, y + row.sy * b.y});
    }
  };
  if (row.diagonal) {
    for (const CellStep& b : kDiagonalWall) place(b);
  } else {
    for (const CellStep& b : kStraightWall) place(b);
  }
  return cellsWhere(w, points);
}

CellKeys ringCellsAtOffsets(const World& w, const std::vector<CellStep>& offsets,
                            const CellEffect& area) {
  CellKeys out;
  const std::int64_t kx = keyX(area.Key);
  const std::int64_t ky = keyY(area.Key);
  for (const CellStep& o : offsets) {
    const std::int64_t x = (kx + o.x) & 0xFF;
    const std::int64_t y = (ky + o.y) & 0xFF;
    if (x < 8 || y < 8 || x > w.bounds.Width - 9 || y > w.bounds.Height - 9) continue;
    out.push_back(cellKey(x, y));
  }
  return out;
}

CellKeys ringStageCells(World& w, std::int32_t stage, const CellEffect& area) {
  return ringStageCellsWith(w, w.rng, stage, area);
}

CellKeys ringStageCellsWith(const World& w, Rng& rng, std::int32_t stage, const CellEffect& area) {
  const AreaArmRow& row = areaArmOrEmpty(SpellArmOf(w, area.Spell));
  std::vector<CellStep> offsets;
  if (row.stage != nullptr) offsets = row.stage(w, rng, stage, area);
  return ringCellsAtOffsets(w, offsets, area);
}

void skipOccupiedGround(const World& w, CellKeys& cells) {
  std::erase_if(cells, [&](std::uint16_t k) {
    return !cellLayerOccupants(w, keyX(k), keyY(k)).first.empty();
  });
}

void setWallCells(World& w, const CellKeys& cells, bool on) {
  for (std::uint16_t k : cells) {
    const std::int32_t x = keyX(k);
    const std::int32_t y = keyY(k);
    if (x >= w.bounds.Width || y >= w.bounds.Height) continue;
    const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(w.bounds.Width) +
                          static_cast<std::size_t>(x);
    if (i >= w.grid.size()) continue;
    if (on) {
      w.grid[i] |= kWallBit;
    } else {
      w.grid[i] &= static_cast<std::uint8_t>(~kWallBit);
    }
  }
}

void SetStraightCone(World& w, const StraightCone& cone) {
  w.straightCone = cone;
}

StraightCone GetStraightCone(const World& w) {
  return w.straightCone;
}

std::vector<CellStep> fireSacrificeStage(const World&, Rng&, std::int32_t stage, const CellEffect&) {
  if (stage == 0) {
    return {{-1, 1}, {-1, 0}, {-1, -1}, {0, 1}, {0, -1}, {1, 1}, {1, 0}, {1, -1}};
  }
  if (stage == 1) {
    return {{-2, 1}, {-2, 0}, {-2, -1}, {-1, 2}, {0, 2}, {1, 2},
            {-1, -2}, {0, -2}, {1, -2}, {2, 1},  {2, 0}, {2, -1}};
  }
  return {};
}

std::vector<CellStep> acidStreamStage(const World& w, Rng&, std::int32_t k, const CellEffect& area) {
  if (k < 0 || k > 5) return {};
  const std::uint8_t d = area.Direction;
  std::vector<CellStep> base;
  if ((d & 1) != 0) {
    for (std::int32_t j = 0; j <= k; ++j) base.push_back({k - j, j});
  } else if (k < 5) {
    const auto row = static_cast<std::size_t>(k);
    if (w.straightCone.Present[row]) {
      for (std::int32_t l : w.straightCone.Lists[row]) base.push_back({l, k});
    } else {
      for (std::int32_t l = -k; l <= k; ++l) base.push_back({l, k});
    }
  }
  for (CellStep& b : base) {
    const std::int32_t a = b.x;
    const std::int32_t c = b.y;
    switch (d) {
      case 0:
      case 1:
        b = {a, -c};
        break;
      case 2:
        b = {c, a};
        break;
      case 3:
        b = {a, c};
        break;
      case 4:
      case 5:
        b = {-a, c};
        break;
      case 6:
        b = {-c, a};
        break;
      default:
        b = {-a, -c};
        break;
    }
  }
  return base;
}

std::vector<CellStep> meteorStormStage(const World&, Rng& rng, std::int32_t k, const CellEffect&) {
  if (k < 0 || k > 31) return {};
  const auto u = static_cast<std::int32_t>(rng.uniform(5));
  const auto v = static_cast<std::int32_t>(rng.uniform(5));
  return {{u - 2, v - 2}};
}

}  // namespace vellmark::sim
