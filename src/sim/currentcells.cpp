#include "sim/currentcells.h"

#include <algorithm>

#include "bytesio/bytesio.h"
#include "gofmt/gofmt.h"
#include "sim/areaeffects.h"
#include "sim/cellplanes.h"
#include "sim/cellrecords.h"
#include "sim/items_registry.h"
#include "sim/motions.h"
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

namespace {

constexpr std::size_t kSackWord = 16;

std::uint32_t sackWord(const SavedActorCell& c) {
  return bytesio::le32(c.Payload.data() + kSackWord);
}

void putSackWord(SavedActorCell& c, std::uint32_t sack) {
  for (std::size_t i = 0; i < 4; ++i) {
    c.Payload[kSackWord + i] = static_cast<std::uint8_t>(sack >> (8 * i));
  }
}

}  // namespace

SackCellAnswer registerSavedSackCell(World& w, std::uint16_t key, std::uint32_t sack) {
  if (!w.savedCellPlanes) return {false, "Sack cell registration lacks saved plane authority"};
  if (sack == 0) return {false, "Sack cell registration requires a nonzero opaque Sack key"};
  if ((w.savedCellPlanes->Dynamic[key] & 0x01) != 0) return {false, {}};
  if (SavedActorCell* c = savedCellAt(w, key)) {
    if (sackWord(*c) != 0) return {false, {}};
    putSackWord(*c, sack);
    syncCurrentCellSack(w, key, sack);
    return {true, {}};
  }
  if (auto issue = createSavedCellIssue(w, key); !issue.empty()) return {false, issue};
  putSackWord(*savedCellAt(w, key), sack);
  if (auto issue = recomputeSavedCellIssue(w, key); !issue.empty()) return {false, issue};
  syncCurrentCellSack(w, key, sack);
  rebuildBlocks(w);
  return {true, {}};
}

Status registerPlacedSackCell(World& w, const Sack& sack) {
  if (!w.savedCellPlanes || sack.X < 0 || sack.Y < 0 || sack.X > 255 || sack.Y > 255) return {};
  const auto key = static_cast<std::uint16_t>(sack.X | sack.Y << 8);
  // The answer is the game's business; a cell that takes no sack word keeps the sack regardless.
  registerSavedSackCell(w, key, 0x52000000u + 16u * key);
  return {};
}

SackCellAnswer removeSavedSackCellAnswer(World& w, std::uint16_t key) {
  if (!w.savedCellPlanes) return {false, "Sack cell removal lacks saved plane authority"};
  SavedActorCell* c = savedCellAt(w, key);
  if (c == nullptr) return {false, {}};
  c->Payload = savedCellPayload(w, *c);
  if (auto issue = savedCellRecomputeIssue(w, *c); !issue.empty()) return {false, issue};
  const std::uint32_t before = sackWord(*c);
  putSackWord(*c, 0);
  if (auto issue = recomputeSavedCellIssue(w, key); !issue.empty()) {
    // The sack stays registered when its cell cannot be recomputed without it.
    putSackWord(*savedCellAt(w, key), before);
    return {false, issue};
  }
  syncCurrentCellSack(w, key, 0);
  c = savedCellAt(w, key);
  const auto word = [&](std::size_t at) { return bytesio::le32(c->Payload.data() + at); };
  if (c->Payload[2] == 0 && c->Payload[44] == 0 && word(4) == 0 && word(8) == 0 && word(12) == 0 &&
      word(16) == 0 && !nativeAreaCellPresent(w, key)) {
    SavedCellPlanes& p = *w.savedCellPlanes;
    const std::uint8_t keep = p.Static[key] & 0x10;
    p.Cost[key] = c->Payload[0];
    p.CostKnown[key] = 1;
    p.Static[key] = c->Payload[1] | keep;
    p.Dynamic[key] |= keep;
    dropSavedCellRecord(w, key);
  }
  rebuildBlocks(w);
  return {true, {}};
}

Status removeSavedSackCell(World& w, std::uint16_t key) {
  if (!w.savedCellPlanes) return {};
  const SackCellAnswer a = removeSavedSackCellAnswer(w, key);
  if (!a.issue.empty()) return errs::fail(Error(std::string(a.issue)));
  return {};
}

std::uint32_t savedSackAtCell(const World& w, std::uint16_t key) {
  if (!w.savedCellPlanes || (w.savedCellPlanes->Static[key] & 0x20) == 0) return 0;
  const SavedActorCell* c = motionCell(w, key);
  return c == nullptr ? 0 : sackWord(*c);
}

std::uint32_t cellRecordSack(const World& w, std::uint16_t key) {
  const SavedActorCell* c = motionCell(w, key);
  return c == nullptr ? 0 : sackWord(*c);
}

}  // namespace vellmark::sim
