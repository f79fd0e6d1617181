#include "sim/presence.h"

#include <algorithm>

#include "sim/cellentry.h"
#include "sim/cellplanes.h"
#include "sim/cellrecords.h"
#include "sim/groupcommands.h"
#include "sim/groups.h"
#include "sim/identities.h"
#include "sim/motions.h"
#include "sim/movement_services.h"
#include "sim/occupancy.h"
#include "sim/scratch.h"
#include "sim/traversal.h"

namespace vellmark::sim {

void settleTraversal(World& w, bool was_implicit) {
  if (!was_implicit || !w.actorTraversal) return;
  std::size_t k = 0;
  for (const Entity& e : w.entities) {
    if (e.OffMap) continue;
    if (k >= w.actorTraversal->size() || (*w.actorTraversal)[k] != e.ID) return;
    ++k;
  }
  if (k == w.actorTraversal->size()) w.actorTraversal.reset();
}

bool cellSlotsKept(const World& w) {
  return w.savedCellPlanes || (HoldsSlotTable(w) && !hasSavedMotions(w));
}

void leavePresenceCells(World& w, std::size_t row) {
  if (!cellSlotsKept(w)) return;
  releaseCellSlots(w, row, w.entities[row].X, w.entities[row].Y);
  rebuildBlocks(w);
}

std::string_view enterPresenceCells(World& w, std::size_t row) {
  if (!cellSlotsKept(w)) return {};
  const Entity& e = w.entities[row];
  const std::string_view issue = occupyCellSlots(w, row, e.X, e.Y, motionActorKey(w, e.ID), false);
  rebuildBlocks(w);
  return issue;
}

bool takeOffMap(World& w, std::size_t row) {
  Entity& e = w.entities[row];
  if (e.OffMap) return false;
  const bool was_implicit = !w.actorTraversal;
  unlinkActorTraversal(w, e.ID);
  leavePresenceCells(w, row);
  e.OffMap = true;
  settleTraversal(w, was_implicit);
  invalidateActorMotion(w, e.ID, "native removal supersedes original cell membership");
  return true;
}

std::vector<std::int64_t> groupMembers(const World& w, std::uint32_t group) {
  const auto resolved = resolveSavedGroups(w, group);
  if (!resolved || !*resolved) return {};
  return savedMemberRows(w, w.savedGroups->Groups[**resolved]);
}

bool placeAt(World& w, std::size_t row, std::int32_t x, std::int32_t y) {
  if (!attachFootprint(w, row, x, y)) return false;
  Entity& e = w.entities[row];
  e.X = x;
  e.Y = y;
  invalidateActorMotion(w, e.ID, "native placement supersedes original movement");
  e.Stride = NativeStride{};
  // The game's record keeps the cell and the centre's fine position in its block bytes.
  NativeActorBasis& basis = e.NativeBasis;
  const std::array<std::uint8_t, 4> place = {static_cast<std::uint8_t>(x),
                                             static_cast<std::uint8_t>(y), 0x80, 0x80};
  for (std::size_t i = 0; i < place.size(); ++i) {
    if (basis.BlockPresent && (basis.BlockKnown >> i & 1U) != 0) basis.Block[i] = place[i];
  }
  enterTraversal(w, row, true);
  insertActorRuntimeID(w, w.entities[row].ID);
  enterPresenceCells(w, row);
  return true;
}

void enterTraversal(World& w, std::size_t row, bool onto_map) {
  const bool was_implicit = !w.actorTraversal;
  appendActorTraversal(w, w.entities[row].ID);
  if (onto_map) w.entities[row].OffMap = false;
  settleTraversal(w, was_implicit);
}

bool tryAttempts(World& w, std::size_t row, std::int32_t x, std::int32_t y, std::int32_t spread) {
  const std::int32_t half = spread / 2;
  const std::int64_t attempts = std::int64_t{spread} * spread / 2 + 2;
  for (std::int64_t i = 0; i < attempts; ++i) {
    const std::int32_t ox = w.rng.uniform(spread);
    const std::int32_t oy = w.rng.uniform(spread);
    if (placeAt(w, row, x + ox - half, y + oy - half)) return true;
  }
  return false;
}

bool trySquare(World& w, std::size_t row, std::int32_t x, std::int32_t y, std::int32_t spread) {
  const std::int32_t half = spread / 2;
  for (std::int32_t i = x - half; i <= x + half; ++i) {
    for (std::int32_t j = y - half; j <= y + half; ++j) {
      if (placeAt(w, row, i, j)) return true;
    }
  }
  return false;
}

bool placeNear(World& w, std::size_t row, std::int32_t x, std::int32_t y) {
  return tryAttempts(w, row, x, y, 3) || trySquare(w, row, x, y, 3);
}

bool returnToMap(World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  if (!e.OffMap) return false;
  const std::int32_t x = e.X;
  const std::int32_t y = e.Y;
  return tryAttempts(w, row, x, y, 0) || placeNear(w, row, x, y);
}

bool placeFree(const World& w, std::size_t row, std::int32_t x, std::int32_t y) {
  return placementOpen(w, row, x, y);
}

std::optional<Cell> nearestOpenCell(const World& w, std::size_t row, std::int32_t x,
                                    std::int32_t y) {
  const Entity& e = w.entities[row];
  // One count of the occupancy serves every candidate; placementOpen would count it per cell.
  ScratchHandle s = tickRouteScratch(w);
  std::optional<Cell> best;
  std::int64_t best_distance = 0;
  for (std::int32_t cy = 0; cy < w.bounds.Height; ++cy) {
    for (std::int32_t cx = 0; cx < w.bounds.Width; ++cx) {
      const std::int64_t dx = std::int64_t{cx} - x;
      const std::int64_t dy = std::int64_t{cy} - y;
      const std::int64_t d = dx * dx + dy * dy;
      if (best && d >= best_distance) continue;
      if (!terrainOpenSize(w, e.Domain, footprintSize(e), cx, cy) ||
          !occupancyOpenFootprint(w, *s, row, cx, cy)) {
        continue;
      }
      best = Cell{cx, cy};
      best_distance = d;
    }
  }
  releaseRouteScratch(std::move(s));
  return best;
}

}  // namespace vellmark::sim
