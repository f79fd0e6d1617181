// Area costs without game planes live in a sorted entry list beside the base cost plane; with
// the game's planes they live in the planes' cost bytes behind the tick's cost window.
#include "sim/areacost.h"

#include <algorithm>
#include <bit>
#include <map>

#include "bytesio/bytesio.h"
#include "sim/cellplanes.h"
#include "sim/cellrecords.h"
#include "sim/motions.h"
#include "sim/notyet.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::notAvailable;

namespace {

constexpr std::uint8_t kLayerMode = 3;
constexpr const char* kAreaCostRefusal = "malformed area cost section";

std::uint16_t cellKey(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint16_t>((y & 0xFF) << 8 | (x & 0xFF));
}

bool byteCell(std::int32_t x, std::int32_t y) {
  return x >= 0 && y >= 0 && x <= 255 && y <= 255;
}

bool insideMap(const World& w, std::int32_t x, std::int32_t y) {
  return x >= 0 && y >= 0 && x < w.bounds.Width && y < w.bounds.Height;
}

std::size_t planeIndex(const World& w, std::int32_t x, std::int32_t y) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(w.bounds.Width) +
         static_cast<std::size_t>(x);
}

std::uint8_t baseCost(const World& w, std::size_t index) {
  return index < w.cost.size() ? w.cost[index] : 0;
}

std::uint8_t slotBit(std::uint16_t spell) {
  for (std::size_t j = 0; j < kCostLayerSpells.size(); ++j) {
    if (kCostLayerSpells[j] == spell) return static_cast<std::uint8_t>(1u << j);
  }
  return 0;
}

// The slot sets of every cell a cost layer lies on.
std::map<std::uint16_t, std::uint8_t> layerMasks(const World& w) {
  std::map<std::uint16_t, std::uint8_t> masks;
  for (const CellEffect& e : w.effects) {
    if (e.Mode != kLayerMode) continue;
    const std::uint8_t bit = slotBit(e.Spell);
    if (bit == 0) continue;
    for (std::uint16_t c : e.Cells) masks[c] |= bit;
  }
  return masks;
}

// The entries the slot sets give; an entry whose mask still holds keeps its (worn) byte.
std::vector<AreaCostEntry> rebuiltEntries(const World& w,
                                          const std::vector<AreaCostEntry>& existing) {
  std::map<std::uint16_t, std::uint8_t> masks = layerMasks(w);
  for (const AreaCostEntry& e : existing) masks.try_emplace(e.Key, 0);
  std::vector<AreaCostEntry> out;
  for (const auto& [key, mask] : masks) {
    const std::int32_t x = key & 0xFF, y = key >> 8;
    if (!insideMap(w, x, y) || mask == 0) continue;
    auto it = std::lower_bound(existing.begin(), existing.end(), key,
                               [](const AreaCostEntry& e, std::uint16_t k) { return e.Key < k; });
    if (it != existing.end() && it->Key == key && it->Mask == mask) {
      out.push_back(*it);
    } else {
      out.push_back({key, mask, raisedCost(baseCost(w, planeIndex(w, x, y)), mask)});
    }
  }
  return out;
}

bool layeredNow(const World& w, std::uint16_t key) {
  if (w.costWindow.open) return w.costWindow.layered.contains(key);
  return layeredPlaneCellNow(w, key);
}

}  // namespace

std::uint8_t costLayerSlots(const World& w, std::uint16_t key) {
  std::uint8_t mask = 0;
  for (const CellEffect& e : w.effects) {
    if (e.Mode != kLayerMode) continue;
    const std::uint8_t bit = slotBit(e.Spell);
    if (bit == 0 || (mask & bit) != 0) continue;
    if (std::find(e.Cells.begin(), e.Cells.end(), key) != e.Cells.end()) mask |= bit;
  }
  return mask;
}

std::uint8_t raisedCost(std::uint8_t base, std::uint8_t mask) {
  std::uint8_t cost = base;
  for (int i = std::popcount(mask); i > 0; --i) cost = static_cast<std::uint8_t>(cost * 4);
  return cost;
}

std::pair<std::size_t, bool> areaCostAt(const World& w, std::uint16_t key) {
  const auto& list = w.areaCosts.entries;
  auto it = std::lower_bound(list.begin(), list.end(), key,
                             [](const AreaCostEntry& e, std::uint16_t k) { return e.Key < k; });
  return {static_cast<std::size_t>(it - list.begin()), it != list.end() && it->Key == key};
}

bool areaCostsDormant(const World& w) {
  return !w.savedCellPlanes && w.areaCosts.entries.empty() && (w.areaCostLive || w.effects.empty());
}

std::optional<StoredAreaCost> areaStored(const World& w, std::uint16_t key, std::uint8_t base) {
  if (w.savedCellPlanes || areaCostsDormant(w)) return std::nullopt;
  auto [at, found] = areaCostAt(w, key);
  if (found) {
    const AreaCostEntry& e = w.areaCosts.entries[at];
    if (w.areaCostLive || costLayerSlots(w, key) == e.Mask) return StoredAreaCost{e.Byte, e.Mask};
  }
  if (!w.areaCostLive) {
    const std::uint8_t mask = costLayerSlots(w, key);
    if (mask != 0) return StoredAreaCost{raisedCost(base, mask), mask};
  }
  return std::nullopt;
}

void setAreaCost(World& w, std::uint16_t key, std::uint8_t mask, std::uint8_t byte) {
  auto [at, found] = areaCostAt(w, key);
  if (!found && mask == 0) return;
  std::vector<AreaCostEntry> list = w.areaCosts.entries;
  if (found && mask == 0) {
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
  } else if (found) {
    list[at].Mask = mask;
    list[at].Byte = byte;
  } else {
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), AreaCostEntry{key, mask, byte});
  }
  w.areaCosts.entries = std::move(list);
}

bool layeredPlaneCellNow(const World& w, std::uint16_t key) {
  if (!w.savedCellPlanes) return false;
  if (w.savedCellPlanes->CostKnown[key] == 0 || (w.savedCellPlanes->Static[key] & 0x20) == 0) {
    return false;
  }
  const SavedActorCell* c = motionCell(w, key);
  return c != nullptr && (c->Payload[2] != 0 || costLayerSlots(w, key) != 0);
}

std::uint8_t searchCostAt(const World& w, std::size_t index, std::int32_t x, std::int32_t y) {
  const std::uint8_t base = baseCost(w, index);
  if (!byteCell(x, y)) return base;
  const std::uint16_t key = cellKey(x, y);
  if (w.savedCellPlanes) return layeredNow(w, key) ? w.savedCellPlanes->Cost[key] : base;
  if (auto stored = areaStored(w, key, base)) return stored->cost;
  return base;
}

std::uint8_t searchCost(const World& w, std::int32_t column, std::int32_t row) {
  return searchCostAt(w, planeIndex(w, column, row), column, row);
}

std::uint8_t RouteCost(const World& w, std::int32_t x, std::int32_t y) {
  if (!insideMap(w, x, y)) return 0;
  return searchCostAt(w, planeIndex(w, x, y), x, y);
}

std::uint8_t readCost(World& w, std::int32_t x, std::int32_t y, bool consume) {
  if (!byteCell(x, y)) return w.costAt(x, y);
  const std::uint16_t key = cellKey(x, y);
  if (!w.savedCellPlanes) {
    if (!insideMap(w, x, y)) return 0;
    const std::uint8_t base = baseCost(w, planeIndex(w, x, y));
    auto stored = areaStored(w, key, base);
    if (!stored) return base;
    const auto worn = static_cast<std::uint8_t>(stored->cost / 4);
    if (consume) setAreaCost(w, key, stored->mask, worn);
    return worn;
  }
  if (!layeredNow(w, key)) return w.costAt(x, y);
  const auto worn = static_cast<std::uint8_t>(w.savedCellPlanes->Cost[key] / 4);
  if (consume) w.savedCellPlanes->Cost[key] = worn;
  return worn;
}

Status recomputeAreaCosts(World& w, std::span<const Cell> cells) {
  bool layered_seen = false;
  for (const Cell& c : cells) {
    if (!byteCell(c.X, c.Y)) continue;
    const std::uint16_t key = cellKey(c.X, c.Y);
    if (w.savedCellPlanes) {
      if (layeredNow(w, key)) {
        recomputeSavedCellIssue(w, key);
        layered_seen = true;
      }
      continue;
    }
    if (!insideMap(w, c.X, c.Y)) continue;
    auto [at, found] = areaCostAt(w, key);
    if (!found) continue;
    const std::uint8_t mask = w.areaCosts.entries[at].Mask;
    setAreaCost(w, key, mask, raisedCost(baseCost(w, planeIndex(w, c.X, c.Y)), mask));
  }
  if (layered_seen) rebuildBlocks(w);
  return {};
}

Status syncAreaCosts(World& w) {
  if (w.savedCellPlanes) return {};
  if (w.effects.empty() && w.areaCosts.entries.empty()) {
    w.areaCostLive = true;
    return {};
  }
  std::vector<AreaCostEntry> next = rebuiltEntries(w, w.areaCosts.entries);
  if (next != w.areaCosts.entries) w.areaCosts.entries = std::move(next);
  w.areaCostLive = true;
  return {};
}

void ResetLoadedAreaCosts(World& w) {
  if (w.savedCellPlanes) return;
  w.areaCosts.entries = rebuiltEntries(w, {});
  w.areaCostLive = true;
}

Status RewriteImportedLayerCosts(World& w) {
  if (!w.savedCellPlanes) return {};
  for (const SavedActorCell& c : w.cellRecords) {
    if (!layeredPlaneCellNow(w, c.Cell)) continue;
    w.savedCellPlanes->Cost[c.Cell] = savedCellCost(w, c);
    w.savedCellPlanes->CostKnown[c.Cell] = 1;
  }
  return {};
}

Status openCostWindow(World& w) {
  w.costWindow = CostWindow{};
  if (!w.savedCellPlanes) return {};
  for (const SavedActorCell& c : w.cellRecords) {
    if (layeredPlaneCellNow(w, c.Cell)) w.costWindow.layered.insert(c.Cell);
  }
  w.costWindow.open = true;
  return {};
}

std::function<void()> holdLayerCosts(World& w) {
  if (!w.costWindow.open) return [] {};
  ++w.costWindow.hold;
  return [&w] {
    if (w.costWindow.open && w.costWindow.hold > 0) --w.costWindow.hold;
  };
}

void writeLayerCost(World& w, std::uint16_t key, std::uint8_t cost) {
  if (w.costWindow.open && w.costWindow.hold > 0) {
    w.costWindow.due[key] = cost;
    return;
  }
  if (!w.savedCellPlanes) return;
  w.savedCellPlanes->Cost[key] = cost;
  w.savedCellPlanes->CostKnown[key] = 1;
}

Status settleCostWindow(World& w) {
  CostWindow window = std::move(w.costWindow);
  w.costWindow = CostWindow{};
  if (!window.open || !w.savedCellPlanes) return {};
  for (const auto& [key, cost] : window.due) {
    w.savedCellPlanes->Cost[key] = cost;
    w.savedCellPlanes->CostKnown[key] = 1;
  }
  return {};
}

std::vector<AreaCostEntry> decayedAreaCosts(const World& w) {
  std::vector<AreaCostEntry> out;
  for (const AreaCostEntry& e : w.areaCosts.entries) {
    const std::int32_t x = e.Key & 0xFF, y = e.Key >> 8;
    const std::uint8_t base = insideMap(w, x, y) ? baseCost(w, planeIndex(w, x, y)) : 0;
    if (e.Byte != raisedCost(base, e.Mask)) out.push_back(e);
  }
  return out;
}

std::vector<std::uint8_t> areaCostPayload(const World& w) {
  const std::vector<AreaCostEntry> decayed = decayedAreaCosts(w);
  std::vector<std::uint8_t> out;
  if (decayed.empty()) return out;
  out.reserve(4 + 4 * decayed.size());
  const auto n = static_cast<std::uint32_t>(decayed.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  for (const AreaCostEntry& e : decayed) {
    out.push_back(static_cast<std::uint8_t>(e.Key));
    out.push_back(static_cast<std::uint8_t>(e.Key >> 8));
    out.push_back(e.Mask);
    out.push_back(e.Byte);
  }
  return out;
}

bool areaCostPayloadShaped(std::span<const std::uint8_t> payload) {
  if (payload.size() <= 7) return false;
  const std::uint64_t n = bytesio::le32(payload.data());
  return n != 0 && n <= 65536 && payload.size() == 4 + 4 * n;
}

Status applyAreaCostPayload(World& w, std::span<const std::uint8_t> payload) {
  if (!areaCostPayloadShaped(payload)) return errs::fail(kAreaCostRefusal);
  const std::uint64_t n = bytesio::le32(payload.data());
  std::vector<AreaCostEntry> list;
  list.reserve(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = payload.data() + 4 + 4 * i;
    const AreaCostEntry e{static_cast<std::uint16_t>(p[0] | p[1] << 8), p[2], p[3]};
    const std::int32_t x = e.Key & 0xFF, y = e.Key >> 8;
    if (!insideMap(w, x, y) || e.Mask == 0 || e.Mask > 63) return errs::fail(kAreaCostRefusal);
    if (!list.empty() && list.back().Key >= e.Key) return errs::fail(kAreaCostRefusal);
    // Only worn-down entries are written; one at its full raised cost cannot come from a save.
    if (e.Byte == raisedCost(baseCost(w, planeIndex(w, x, y)), e.Mask)) {
      return errs::fail(kAreaCostRefusal);
    }
    list.push_back(e);
  }
  w.areaCosts.entries = std::move(list);
  w.areaCostLive = false;
  return {};
}

}  // namespace vellmark::sim
