#include "sim/currentcells.h"

#include <algorithm>

#include "gofmt/gofmt.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

std::size_t slotOf(const World& w, std::uint16_t key) {
  const auto it =
      std::lower_bound(w.savedCellRecords.begin(), w.savedCellRecords.end(), key,
                       [](const SavedCellRecord& r, std::uint16_t k) { return r.Cell < k; });
  return static_cast<std::size_t>(it - w.savedCellRecords.begin());
}

}  // namespace

Status ImportOriginalCellRecords(World& w, std::span<const SavedCellRecord> records) {
  std::vector<SavedCellRecord> sorted(records.begin(), records.end());
  std::stable_sort(
      sorted.begin(), sorted.end(),
      [](const SavedCellRecord& a, const SavedCellRecord& b) { return a.Cell < b.Cell; });
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i].Cell == sorted[i - 1].Cell) {
      return errs::fail(
          gofmt::errorf("sim: saved cell records have duplicate key %04x", sorted[i].Cell));
    }
  }
  w.savedCellRecords = std::move(sorted);
  return {};
}

std::vector<SavedCellRecord> SavedCellRecords(const World& w) {
  return w.savedCellRecords;
}

Status SetSavedCellRecords(World& w, std::span<const SavedCellRecord> records) {
  for (std::size_t i = 1; i < records.size(); ++i) {
    if (records[i].Cell <= records[i - 1].Cell) {
      return errs::fail(
          gofmt::errorf("sim: saved cell record %d has key %04x, not past its predecessor's %04x",
                        i, records[i].Cell, records[i - 1].Cell));
    }
  }
  w.savedCellRecords.assign(records.begin(), records.end());
  return {};
}

SavedCellRecord* currentCellRecord(World& w, std::uint16_t key) {
  const std::size_t i = slotOf(w, key);
  if (i >= w.savedCellRecords.size() || w.savedCellRecords[i].Cell != key) return nullptr;
  return &w.savedCellRecords[i];
}

void syncCurrentCellActor(World& w, std::uint16_t key, bool air, std::uint32_t slot_key,
                          EntityID id, bool bound) {
  SavedCellRecord* r = currentCellRecord(w, key);
  if (r == nullptr) return;
  (air ? r->Air : r->Ground) = SavedCellActorSlot{.Key = slot_key, .Entity = id, .Bound = bound};
}

void syncCurrentCellSack(World& w, std::uint16_t key, std::uint32_t sack) {
  if (SavedCellRecord* r = currentCellRecord(w, key)) r->Sack = sack;
}

void removeCurrentCellRecord(World& w, std::uint16_t key) {
  const std::size_t i = slotOf(w, key);
  if (i < w.savedCellRecords.size() && w.savedCellRecords[i].Cell == key) {
    w.savedCellRecords.erase(w.savedCellRecords.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

}  // namespace vellmark::sim
