#include "sim/cellplanes.h"

#include <algorithm>

#include "gofmt/gofmt.h"
#include "sim/cellentry.h"
#include "sim/cellrecords.h"
#include "sim/items_registry.h"
#include "sim/motions.h"
#include "sim/movement_services.h"
#include "sim/world.h"

namespace vellmark::sim {

using gofmt::errorf;

namespace {

constexpr std::size_t kFirstBlockKey = 0x0807;
constexpr std::size_t kLastBlockKey = 0xEDED;
constexpr std::string_view kUnknownCost = "new cell construction lacks known current cost";

bool tailBare(const std::array<std::uint8_t, 6>& bytes) {
  return bytes == std::array<std::uint8_t, 6>{};
}

// The map cells inside the planes, rows outer.
template <class Visit>
void eachPlaneCell(const World& w, Visit visit) {
  const std::int32_t height = std::min(w.bounds.Height, kSavedPlaneSide);
  const std::int32_t width = std::min(w.bounds.Width, kSavedPlaneSide);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      if (!visit(x, y)) return;
    }
  }
}

std::uint8_t mirroredGrid(std::uint8_t static_byte, std::uint8_t grid) {
  return static_cast<std::uint8_t>((static_byte & 0x03) | ((static_byte & 0x04) << 1) |
                                   (grid & 0x04));
}

}  // namespace

std::vector<SavedActorBlock> planeBlocks(const SavedCellPlanes& p) {
  std::vector<SavedActorBlock> out;
  for (std::size_t k = kFirstBlockKey; k <= kLastBlockKey; ++k) {
    if (p.Dynamic[k] > 15) {
      out.push_back({static_cast<std::uint16_t>(k), p.Dynamic[k], p.Static[k]});
    }
  }
  return out;
}

void rebuildBlocks(World& w) {
  if (w.savedCellPlanes && w.savedMotion) w.savedMotion->Blocks = planeBlocks(*w.savedCellPlanes);
}

SavedCellPlanes CellPlanes(const World& w, const std::optional<SavedCellPlanes>& base,
                           std::span<const std::uint8_t> overlay, bool document,
                           std::span<const SavedActorBlock> blocks) {
  SavedCellPlanes p = base ? *base : SavedCellPlanes{};
  if (document) {
    for (const SavedActorBlock& b : blocks) {
      p.Static[b.Cell] = b.Static;
      p.Dynamic[b.Cell] = b.Dyn;
    }
    return p;
  }
  const std::size_t cells = static_cast<std::size_t>(std::max(w.bounds.Width, 0)) *
                            static_cast<std::size_t>(std::max(w.bounds.Height, 0));
  for (std::size_t i = 0; i < cells && i < w.grid.size(); ++i) {
    const std::size_t row = i / static_cast<std::size_t>(w.bounds.Width);
    const std::size_t column = i % static_cast<std::size_t>(w.bounds.Width);
    if (row >= kSavedPlaneSide || column >= kSavedPlaneSide) continue;
    const std::size_t key = row << 8 | column;
    const std::uint8_t g = w.grid[i];
    const bool marked = i < overlay.size() && overlay[i] != 0;
    const auto d = static_cast<std::uint8_t>(
        ((g & 0x02) != 0 || marked) ? ((g & 0x03) | 0x04) : ((g & 0x03) | (g & 0x08) >> 1));
    p.Static[key] = static_cast<std::uint8_t>(d | (p.Static[key] & 0xF8));
    p.Dynamic[key] = static_cast<std::uint8_t>((p.Dynamic[key] & 0xF8) | d);
    p.Cost[key] = i < w.cost.size() ? w.cost[i] : 0;
    p.Height[key] = i < w.height.size() ? w.height[i] : 0;
    p.CostKnown[key] = 1;
  }
  return p;
}

Status ConstructSavedCellPlanes(World& w, const std::optional<SavedCellPlanes>& base,
                                std::span<const std::uint8_t> overlay, bool document,
                                std::span<const SavedActorBlock> blocks) {
  if (w.tick != 0 || w.savedCellPlanes) {
    return errs::fail(Error("saved cell construction requires fresh spatial authority"));
  }
  World c = w;
  VM_CHECK(ImportOriginalCellPlanes(c, CellPlanes(c, base, overlay, document, blocks)));
  VM_CHECK(occupyMissionStartCells(c));
  const std::vector<Sack> sacks = c.sacks;
  for (const Sack& s : sacks) VM_CHECK(registerPlacedSackCell(c, s));
  for (std::size_t i = 0; i < c.cellRecords.size(); ++i) {
    const std::uint16_t key = c.cellRecords[i].Cell;
    if (auto issue = recomputeSavedCellIssue(c, key); !issue.empty()) {
      return errs::fail(errorf("saved cell %04x: %s", key, issue));
    }
  }
  rebuildBlocks(c);
  w = std::move(c);
  return {};
}

Status ImportOriginalCellPlanes(World& w, const std::optional<SavedCellPlanes>& planes) {
  if (w.savedCellPlanes) {
    return errs::fail(Error("saved cell planes require a candidate without plane authority"));
  }
  if (!planes) return {};
  if (auto err = savedCellPlaneFault(planes)) return errs::fail(std::move(*err));
  for (const detail::CellTail& t : w.cellTails) {
    if (!tailBare(t.Bytes) && motionCell(w, t.Key) == nullptr && planes->CostKnown[t.Key] == 0) {
      return errs::fail(
          errorf("native cell-tail construction lacks known current cost at %04x", t.Key));
    }
  }
  w.savedCellPlanes = *planes;
  const std::vector<detail::CellTail> tails = w.cellTails;
  for (const detail::CellTail& t : tails) syncSavedCellTail(w, t.Key, t.Bytes);
  for (std::size_t i = 0; i < w.cellRecords.size(); ++i) {
    syncSavedStructureCell(w, w.cellRecords[i]);
  }
  syncNativeSavedPlaneGrid(w);
  rebuildBlocks(w);
  return {};
}

std::optional<SavedCellPlanes> CopySavedCellPlanes(const World& w) {
  return w.savedCellPlanes;
}

std::optional<Error> savedCellPlaneFault(const std::optional<SavedCellPlanes>& planes) {
  if (!planes) return std::nullopt;
  if (planes->Costs[0] != 255) return Error("saved cell cost table class zero must be 255");
  if (std::any_of(planes->CostKnown.begin(), planes->CostKnown.end(),
                  [](std::uint8_t b) { return b > 1; })) {
    return Error("saved cell cost knowledge is not boolean");
  }
  return std::nullopt;
}

std::optional<Error> savedCellPlaneStateFault(const World& w) {
  if (!w.savedCellPlanes) return std::nullopt;
  if (auto err = savedCellPlaneFault(w.savedCellPlanes)) return err;
  const SavedCellPlanes& p = *w.savedCellPlanes;
  for (const detail::CellTail& t : w.cellTails) {
    if (const SavedActorCell* c = motionCell(w, t.Key)) {
      if (!std::equal(t.Bytes.begin(), t.Bytes.end(), c->Payload.begin() + 44)) {
        return errorf("saved cell payload disagrees with current tail at %04x", t.Key);
      }
      continue;
    }
    if (tailBare(t.Bytes)) continue;
    const bool explained =
        p.CostKnown[t.Key] == 0 && w.savedMotion &&
        std::any_of(w.savedMotion->Motions.begin(), w.savedMotion->Motions.end(),
                    [](const SavedActorMotion& m) { return m.Issue == kUnknownCost; });
    if (!explained) return errorf("current nonzero cell tail has no Cell record at %04x", t.Key);
  }
  std::optional<Error> grid_fault;
  eachPlaneCell(w, [&](std::int32_t x, std::int32_t y) {
    const auto key = static_cast<std::uint16_t>(x | y << 8);
    const std::uint8_t g = w.grid[static_cast<std::size_t>(y) * w.bounds.Width + x];
    if (g != mirroredGrid(p.Static[key], g)) {
      grid_fault = errorf("saved cell static plane disagrees with native grid at %04x", key);
      return false;
    }
    return true;
  });
  if (grid_fault) return grid_fault;
  if (!w.savedMotion) return std::nullopt;
  const std::vector<SavedActorBlock>& blocks = w.savedMotion->Blocks;
  std::size_t next = 0;
  for (std::size_t k = kFirstBlockKey; k <= kLastBlockKey; ++k) {
    if (p.Dynamic[k] <= 15) continue;
    const SavedActorBlock want{static_cast<std::uint16_t>(k), p.Dynamic[k], p.Static[k]};
    if (next >= blocks.size() || blocks[next] != want) {
      return errorf("saved cell planes disagree with current Block records at %04x", k);
    }
    ++next;
  }
  if (next != blocks.size()) return Error("saved cell planes have extra current Block records");
  return std::nullopt;
}

void syncNativeSavedPlaneCell(World& w, std::uint16_t key) {
  const std::int32_t x = key & 0xFF, y = key >> 8;
  if (!w.savedCellPlanes || x >= w.bounds.Width || y >= w.bounds.Height) return;
  std::uint8_t& g = w.grid[static_cast<std::size_t>(y) * w.bounds.Width + x];
  g = mirroredGrid(w.savedCellPlanes->Static[key], g);
}

void syncNativeSavedPlaneGrid(World& w) {
  eachPlaneCell(w, [&](std::int32_t x, std::int32_t y) {
    syncNativeSavedPlaneCell(w, static_cast<std::uint16_t>(x | y << 8));
    return true;
  });
}

BuildingPlaneBytes BuildingCellPlanes(const World& w, std::uint16_t key, std::uint8_t static_byte,
                                      std::uint8_t dynamic_byte) {
  const BuildingPlaneBytes unchanged{static_byte, dynamic_byte, false};
  if (w.savedCellPlanes) return unchanged;
  switch (structureBlocksCell(w, key & 0xFF, key >> 8)) {
    case 2:
      return {static_cast<std::uint8_t>(static_byte | 0x05),
              static_cast<std::uint8_t>(dynamic_byte | 0x05), true};
    case 1:
      return {static_cast<std::uint8_t>(static_byte & 0xFA),
              static_cast<std::uint8_t>(dynamic_byte & 0xFA), true};
    default:
      return unchanged;
  }
}

}  // namespace vellmark::sim
