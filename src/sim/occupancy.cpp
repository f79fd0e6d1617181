#include "sim/occupancy.h"

#include "sim/lifestate.h"
#include "sim/movement_services.h"

namespace vellmark::sim {
namespace {

bool inMap(const World& w, std::int64_t x, std::int64_t y) {
  return x >= 0 && y >= 0 && x < w.bounds.Width && y < w.bounds.Height;
}

bool inFootprint(std::int32_t fx, std::int32_t fy, std::int32_t size, std::int32_t x,
                 std::int32_t y) {
  return std::int64_t{x} >= fx && std::int64_t{x} < std::int64_t{fx} + size &&
         std::int64_t{y} >= fy && std::int64_t{y} < std::int64_t{fy} + size;
}

}  // namespace

bool counted(const Entity& e) {
  return !e.OffMap && (Alive(e) || Dying(e) || restorativeTargetable(e));
}

bool midStride(const Entity& e) {
  return e.Stride.Present && e.Transit != 0;
}

Cell heldCell(const Entity& e) {
  if (e.X == e.Stride.ToX && e.Y == e.Stride.ToY) return Cell{e.Stride.FromX, e.Stride.FromY};
  return Cell{e.Stride.ToX, e.Stride.ToY};
}

std::uint8_t domainMask(Domain domain, bool native_structure_planes) {
  switch (domain) {
    case 0:
      return 0x05;
    case 1:
      return native_structure_planes ? 0x0C : 0x06;
    default:
      return 0x02;
  }
}

void addFootprint(const World& w, RouteScratch& s, int layer, std::int32_t size, std::int32_t x,
                  std::int32_t y, std::int32_t delta) {
  const std::int64_t base = layer == 0 ? 0 : s.cells;
  for (std::int64_t yy = y; yy < std::int64_t{y} + size; ++yy) {
    for (std::int64_t xx = x; xx < std::int64_t{x} + size; ++xx) {
      if (!inMap(w, xx, yy)) continue;
      s.occ[static_cast<std::size_t>(base + yy * w.bounds.Width + xx)] += delta;
    }
  }
}

void occupy(const World& w, RouteScratch& s) {
  std::fill(s.occ.begin(), s.occ.end(), 0);
  for (const Entity& e : w.entities) {
    if (!counted(e) || motionCurrent(w, e.ID)) continue;
    addFootprint(w, s, layerOf(e), footprintSize(e), e.X, e.Y, 1);
    if (midStride(e)) {
      Cell h = heldCell(e);
      addFootprint(w, s, layerOf(e), footprintSize(e), h.X, h.Y, 1);
    }
  }
  occupySavedMotions(w, s);
  s.motionEpoch = w.motionEpoch;
}

void moved(const World& w, RouteScratch& s, std::int32_t from_x, std::int32_t from_y,
           std::int32_t to_x, std::int32_t to_y, const Entity& e) {
  addFootprint(w, s, layerOf(e), footprintSize(e), from_x, from_y, -1);
  addFootprint(w, s, layerOf(e), footprintSize(e), to_x, to_y, 1);
}

ScratchHandle newRouteScratch(const World& w) {
  ScratchHandle s =
      takeScratch(static_cast<std::int64_t>(cellCount(w.bounds.Width, w.bounds.Height)));
  occupy(w, *s);
  return s;
}

ScratchHandle tickRouteScratch(const World& w) {
  return newRouteScratch(w);
}

bool occupancyOpenFootprint(const World& w, const RouteScratch& s, std::size_t row, std::int32_t x,
                            std::int32_t y) {
  const Entity& e = w.entities[row];
  const std::int32_t size = footprintSize(e);
  const int layer = layerOf(e);
  const bool motion = motionCurrent(w, e.ID);
  const bool is_counted = counted(e);
  const bool striding = !motion && is_counted && midStride(e);
  const Cell held = striding ? heldCell(e) : Cell{};
  const std::int64_t base = layer == 0 ? 0 : s.cells;
  for (std::int64_t yy = y; yy < std::int64_t{y} + size; ++yy) {
    for (std::int64_t xx = x; xx < std::int64_t{x} + size; ++xx) {
      if (!inMap(w, xx, yy)) return false;
      const auto cx = static_cast<std::int32_t>(xx), cy = static_cast<std::int32_t>(yy);
      std::int64_t n = s.occ[static_cast<std::size_t>(base + yy * w.bounds.Width + xx)];
      // Take out the unit's own share.
      if (motion) {
        if (motionOwnsCell(w, e.ID, cx, cy)) --n;
      } else if (is_counted && inFootprint(e.X, e.Y, size, cx, cy)) {
        --n;
      }
      if (striding && inFootprint(held.X, held.Y, size, cx, cy)) --n;
      if (n != 0) return false;
    }
  }
  return true;
}

namespace {

// The dynamic byte of a cell as the game keeps it, made from the engine's planes.
std::uint8_t synthesisedDynamic(const World& w, std::int32_t x, std::int32_t y) {
  const std::uint8_t g = w.grid[static_cast<std::size_t>(y) * w.bounds.Width + x];
  std::uint8_t d = g & 0x03;
  if (g & 0x0A) d |= 0x04;
  for (const Entity& e : w.entities) {
    if (!counted(e) || !inFootprint(e.X, e.Y, footprintSize(e), x, y)) continue;
    d |= layerOf(e) == 0 ? 0x40 : 0x80;
  }
  switch (structureBlocksCell(w, x, y)) {
    case 1:
      d &= static_cast<std::uint8_t>(~0x05);
      break;
    case 2:
      d |= 0x05;
      break;
    default:
      break;
  }
  if (g & 0x04) d |= 0x05;
  return d;
}

}  // namespace

bool terrainOpen(const World& w, Domain domain, std::int32_t x, std::int32_t y,
                 std::span<const std::uint8_t> mask) {
  if (!inMap(w, x, y)) return false;
  const std::uint8_t m = mask.empty() ? 0 : mask[0];
  const bool in_key = x <= 255 && y <= 255;
  const std::size_t key =
      in_key ? (static_cast<std::size_t>(x) | static_cast<std::size_t>(y) << 8) : 0;
  const std::uint8_t g = w.grid[static_cast<std::size_t>(y) * w.bounds.Width + x];
  if (m != 0) {
    if (!in_key) return false;
    const std::uint8_t dynamic =
        w.savedCellPlanes ? w.savedCellPlanes->Dynamic[key] : synthesisedDynamic(w, x, y);
    return (dynamic & m) == 0;
  }
  if (in_key && w.savedCellPlanes) {
    const std::uint8_t bit = domain == 0 ? 0x01 : (domain == 1 ? 0x04 : 0x02);
    if (w.savedCellPlanes->Static[key] & bit) return false;
    if (domain != 0 && domain != 1) return true;
    return (g & 0x04) == 0;
  }
  return (g & domainMask(domain, hasNativeStructurePlanes(w))) == 0;
}

bool terrainOpenSizeIn(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> grid,
                       Domain domain, std::int32_t size, std::int32_t x, std::int32_t y,
                       bool native_structure_planes) {
  if (size < 1) size = 1;
  const std::uint8_t mask = domainMask(domain, native_structure_planes);
  for (std::int64_t yy = y; yy < std::int64_t{y} + size; ++yy) {
    for (std::int64_t xx = x; xx < std::int64_t{x} + size; ++xx) {
      if (xx < 0 || yy < 0 || xx >= width || yy >= height) return false;
      const auto i = static_cast<std::size_t>(yy * width + xx);
      if (i >= grid.size() || (grid[i] & mask) != 0) return false;
    }
  }
  return true;
}

bool terrainOpenSize(const World& w, Domain domain, std::int32_t size, std::int32_t x,
                     std::int32_t y, std::span<const std::uint8_t> mask) {
  if (size < 1) size = 1;
  if (!w.savedCellPlanes && (mask.empty() || mask[0] == 0)) {
    return terrainOpenSizeIn(w.bounds.Width, w.bounds.Height, w.grid, domain, size, x, y,
                             hasNativeStructurePlanes(w));
  }
  for (std::int64_t yy = y; yy < std::int64_t{y} + size; ++yy) {
    for (std::int64_t xx = x; xx < std::int64_t{x} + size; ++xx) {
      if (!inMap(w, xx, yy)) return false;
      if (!terrainOpen(w, domain, static_cast<std::int32_t>(xx), static_cast<std::int32_t>(yy),
                       mask)) {
        return false;
      }
    }
  }
  return true;
}

bool enterable(const World& w, const RouteScratch& s, std::size_t row, std::int32_t x,
               std::int32_t y) {
  const Entity& e = w.entities[row];
  return terrainOpenSize(w, e.Domain, footprintSize(e), x, y) &&
         occupancyOpenFootprint(w, s, row, x, y);
}

bool open(const World& w, const RouteScratch& s, bool with_occupancy, std::size_t row,
          std::int32_t x, std::int32_t y) {
  if (with_occupancy) return enterable(w, s, row, x, y);
  const Entity& e = w.entities[row];
  return terrainOpenSize(w, e.Domain, footprintSize(e), x, y);
}

bool placementOpen(const World& w, std::size_t row, std::int32_t x, std::int32_t y) {
  const Entity& e = w.entities[row];
  if (!terrainOpenSize(w, e.Domain, footprintSize(e), x, y)) return false;
  ScratchHandle s = tickRouteScratch(w);
  const bool ok = occupancyOpenFootprint(w, *s, row, x, y);
  releaseRouteScratch(std::move(s));
  return ok;
}

}  // namespace vellmark::sim
