#include "sim/movers.h"

#include <algorithm>

#include "bytesio/bytesio.h"
#include "sim/cellrecords.h"
#include "sim/movement_services.h"
#include "sim/speedword.h"
#include "sim/stride.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

void put16(MoverBytes& r, std::size_t at, std::uint16_t v) {
  r[at] = static_cast<std::uint8_t>(v);
  r[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

bool hasSavedMotion(const World& w, EntityID id) {
  return motionMover(w, id) != nullptr;
}

// The rows of the mover table: the first game keeps engine records, the second none.
struct MoverRow {
  void (*buildMissing)(World&);
  void (*buildMission)(World&, std::span<const EntityID>);
  // Whether an imported motion state stays, given whether the save carried motions or blocks.
  bool (*keepImported)(bool carried);
};

bool keepAlways(bool) {
  return true;
}
bool keepCarried(bool carried) {
  return carried;
}

void buildNoMovers(World&) {}
void buildNoMissionMovers(World&, std::span<const EntityID>) {}

void rebuildMissionMovers(World& w, std::span<const EntityID> party) {
  w.movers.clear();
  for (const Entity& e : w.entities) {
    if (hasSavedMotion(w, e.ID)) continue;
    const bool joined = std::find(party.begin(), party.end(), e.ID) != party.end();
    w.movers.push_back(builtMover(w, joined, e));
  }
  std::stable_sort(w.movers.begin(), w.movers.end(),
                   [](const MoverRecord& a, const MoverRecord& b) { return a.Entity < b.Entity; });
}

constexpr MoverRow kMoverRows[2] = {
    {constructBuiltMovers, rebuildMissionMovers, keepAlways},
    {buildNoMovers, buildNoMissionMovers, keepCarried},
};

const MoverRow& moverRow(const World& w) {
  return kMoverRows[w.game.movers == 0 ? 0 : 1];
}

}  // namespace

bool keepImportedMotionState(const World& w, bool carried) {
  return moverRow(w).keepImported(carried);
}

bool keepsMovers(const World& w) {
  return w.game.movers == 0;
}

std::pair<std::size_t, bool> moverIndex(const World& w, EntityID id) {
  const auto it = std::lower_bound(w.movers.begin(), w.movers.end(), id,
                                   [](const MoverRecord& m, EntityID e) { return m.Entity < e; });
  return {static_cast<std::size_t>(it - w.movers.begin()),
          it != w.movers.end() && it->Entity == id};
}

void setMover(World& w, const MoverRecord& record) {
  const auto [i, found] = moverIndex(w, record.Entity);
  if (found) {
    w.movers[i] = record;
  } else {
    w.movers.insert(w.movers.begin() + static_cast<std::ptrdiff_t>(i), record);
  }
}

void moverCrossed(World& w, EntityID id) {
  const auto [i, found] = moverIndex(w, id);
  if (found) w.movers[i].Joined = false;
}

void dropMovers(World& w) {
  std::erase_if(w.movers, [&](const MoverRecord& m) {
    return indexOfEntity(w.entities, m.Entity) < 0 || hasSavedMotion(w, m.Entity);
  });
}

MoverRecord builtMover(const World& w, bool joined, const Entity& e) {
  return MoverRecord{.Entity = e.ID,
                     .Mask = placedMover(w, joined, e)[mover::kMask],
                     .Joined = joined,
                     .Radius = 5,
                     .Claim = {}};
}

Status constructMover(World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  if (!keepsMovers(w) || hasSavedMotion(w, e.ID)) return {};
  setMover(w, builtMover(w, false, e));
  return {};
}

void constructBuiltMovers(World& w) {
  const std::size_t n = w.entities.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Entity& e = w.entities[i];
    if (hasSavedMotion(w, e.ID) || moverIndex(w, e.ID).second) continue;
    setMover(w, builtMover(w, false, e));
  }
}

void buildMissingMovers(World& w) {
  moverRow(w).buildMissing(w);
}

void ConstructMissionMovers(World& w, std::span<const EntityID> party) {
  if (w.tick != 0) return;
  moverRow(w).buildMission(w, party);
}

Cell moverCell(const Entity& e) {
  if (e.Transit > 0 && e.Stride.Present && e.TransitTotal >= e.Transit) {
    const FinePoint p = finePoint(e.Stride, e.TransitTotal - e.Transit, e.TransitTotal);
    return Cell{static_cast<std::int32_t>(p.x >> 8), static_cast<std::int32_t>(p.y >> 8)};
  }
  return Cell{e.X, e.Y};
}

std::int16_t stepCostWord(const World& w, std::int32_t column, std::int32_t row, const Entity& e) {
  const auto word = static_cast<std::int16_t>(static_cast<std::uint32_t>(SpeedWord(e)) & 0xFFFF);
  if (e.Domain != 0) return word;
  if (column < 0 || row < 0 || column >= w.bounds.Width || row >= w.bounds.Height) return 0;
  const std::size_t index = static_cast<std::size_t>(row) * w.bounds.Width + column;
  if (index >= w.cost.size()) return 0;
  const std::uint8_t cost = w.costAt(column, row);
  if (cost == 0) return 0;
  const std::int32_t q = std::int32_t{word} * 8 / cost;
  return static_cast<std::int16_t>(static_cast<std::uint32_t>(q) & 0xFFFF);
}

bool ApplyMover(const World& w, EntityID id, MoverBytes& record) {
  const std::int64_t row = indexOfEntity(w.entities, id);
  const auto [i, found] = moverIndex(w, id);
  if (row < 0 || !found) return false;
  const Entity& e = w.entities[static_cast<std::size_t>(row)];
  const MoverRecord& m = w.movers[i];
  EditMoverHead(record, [&](MoverHead& h) {
    h.Mask = m.Mask;
    h.Radius = m.Radius;
    h.SiegeRoute = e.Owner == 1 ? 0 : 255;
  });
  const Cell c = moverCell(e);
  const std::int16_t cost = m.Joined ? 0 : stepCostWord(w, c.X, c.Y, e);
  put16(record, mover::kStepCost, static_cast<std::uint16_t>(cost));
  put16(record, mover::kClaimTarget, m.Claim.Target);
  put16(record, mover::kClaimWord, m.Claim.Claim);
  put16(record, mover::kArrived, m.Claim.Arrived ? 1 : 0);
  put16(record, mover::kArrived + 2, 0);
  return true;
}

Status adoptMover(World& w, const MoverBytes& record, std::size_t row) {
  const Entity& e = w.entities[row];
  if (record[mover::kMask] == 0) {
    if (moverIndex(w, e.ID).second) return {};
    return constructMover(w, row);
  }
  const Cell c = moverCell(e);
  const bool joined =
      bytesio::le16(record.data() + mover::kStepCost) == 0 && stepCostWord(w, c.X, c.Y, e) != 0;
  setMover(w,
           MoverRecord{.Entity = e.ID,
                       .Mask = record[mover::kMask],
                       .Joined = joined,
                       .Radius = record[mover::kRadius],
                       .Claim = {.Target = bytesio::le16(record.data() + mover::kClaimTarget),
                                 .Claim = bytesio::le16(record.data() + mover::kClaimWord),
                                 .Arrived = bytesio::le32(record.data() + mover::kArrived) != 0}});
  return {};
}

MoverRecord formMover(const World& w, const MoverRecord& record, const Entity& e) {
  const Cell c = moverCell(e);
  return MoverRecord{.Entity = record.Entity,
                     .Mask = record.Mask,
                     .Joined = record.Joined && stepCostWord(w, c.X, c.Y, e) != 0,
                     .Radius = 5,
                     .Claim = {}};
}

std::vector<MoverRecord> moversForm(const World& w) {
  std::vector<MoverRecord> out;
  if (!keepsMovers(w)) return out;
  for (const Entity& e : w.entities) {
    const auto [i, found] = moverIndex(w, e.ID);
    if (!found || hasSavedMotion(w, e.ID)) continue;
    const MoverRecord f = formMover(w, w.movers[i], e);
    if (f != builtMover(w, false, e)) out.push_back(f);
  }
  return out;
}

// The engine's record learns of the crossing, and a world that keeps game-form cell records
// moves the unit's slots with it; a unit left without slots is reported.
void strideCrossed(World& w, std::size_t row, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                   std::int32_t y1) {
  const EntityID id = w.entities[row].ID;
  moverCrossed(w, id);
  if (!w.savedCellPlanes && w.cellRecords.empty()) return;
  const std::string_view issue = recomputeCrossing(w, x0, y0, x1, y1, id);
  if (!issue.empty() && w.castObservation != nullptr) {
    w.castObservation->slotLosses.push_back(SlotLoss{id, x1, y1, std::string(issue)});
  }
}

bool moversUncarried(const World& w) {
  return !w.movers.empty() && !keepsMovers(w);
}

}  // namespace vellmark::sim
