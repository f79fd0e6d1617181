#include "sim/motions.h"

#include <algorithm>

#include "bytesio/bytesio.h"
#include "gofmt/gofmt.h"
#include "sim/cellplanes.h"
#include "sim/movement_services.h"
#include "sim/movers_record.h"
#include "sim/occupancy.h"
#include "sim/scratch.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

template <class State>
auto* findMotion(State& state, EntityID id) {
  auto& list = state.Motions;
  const auto it =
      std::lower_bound(list.begin(), list.end(), id,
                       [](const SavedActorMotion& m, EntityID e) { return m.Entity < e; });
  return it != list.end() && it->Entity == id ? &*it : nullptr;
}

const SavedActorSlot& layerSlot(const SavedActorCell& c, bool air) {
  return air ? c.Air : c.Ground;
}

bool onMap(const World& w, std::int32_t x, std::int32_t y) {
  return x >= 0 && y >= 0 && x < w.bounds.Width && y < w.bounds.Height;
}

std::size_t occIndex(const World& w, const RouteScratch& s, int layer, std::int32_t x,
                     std::int32_t y) {
  return static_cast<std::size_t>((layer == 0 ? 0 : s.cells) + std::int64_t{y} * w.bounds.Width +
                                  x);
}

// The cells a crossing motion reserves, each once: the unit's footprint at its step cell, then
// at its stride origin, cells of the map only, rows outer.
template <class Visit>
void reservedCells(const World& w, const SavedActorMotion& m, const Entity& e, Visit visit) {
  const std::int32_t size = footprintSize(e);
  const std::uint16_t anchors[2] = {moverWord(m, mover::kStepCell),
                                    moverWord(m, mover::kStrideBlock)};
  for (int a = 0; a < 2; ++a) {
    if (anchors[a] == 0) continue;
    const std::int32_t ax = anchors[a] & 0xFF, ay = anchors[a] >> 8;
    for (std::int32_t y = ay; y < ay + size; ++y) {
      for (std::int32_t x = ax; x < ax + size; ++x) {
        if (!onMap(w, x, y)) continue;
        // The first anchor's footprint already holds the cell.
        if (a == 1 && anchors[0] != 0 && x >= (anchors[0] & 0xFF) &&
            x < (anchors[0] & 0xFF) + size && y >= (anchors[0] >> 8) &&
            y < (anchors[0] >> 8) + size) {
          continue;
        }
        visit(x, y);
      }
    }
  }
}

const Entity* unitOf(const World& w, EntityID id) {
  const std::int64_t i = indexOfEntity(w.entities, id);
  return i < 0 ? nullptr : &w.entities[static_cast<std::size_t>(i)];
}

// A slot of the cell record at (x, y) in the unit's layer bound to the unit.
bool slotBoundTo(const World& w, std::int32_t x, std::int32_t y, bool air, EntityID id) {
  if (x > 255 || y > 255) return false;
  const SavedActorCell* c = motionCell(w, static_cast<std::uint16_t>(x | y << 8));
  if (c == nullptr) return false;
  const SavedActorSlot& slot = layerSlot(*c, air);
  return slot.Bound && slot.Entity == id;
}

}  // namespace

std::uint16_t moverWord(const SavedActorMotion& m, std::size_t at) {
  return bytesio::le16(m.Mover.data() + at);
}

void putMoverWord(SavedActorMotion& m, std::size_t at, std::uint16_t v) {
  m.Mover[at] = static_cast<std::uint8_t>(v);
  m.Mover[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

bool moverTurnPending(const SavedActorMotion& m) {
  return m.Mover[mover::kFacing] != m.Mover[mover::kDesired] ||
         bytesio::le32(m.Mover.data() + mover::kTurnActive) != 0;
}

bool motionCentred(const SavedActorMotion& m) {
  return m.Position.FineX == 0x80 && m.Position.FineY == 0x80;
}

const SavedActorMotion* motionFor(const World& w, EntityID id) {
  return w.savedMotion ? findMotion(*w.savedMotion, id) : nullptr;
}

SavedActorMotion* motionFor(World& w, EntityID id) {
  return w.savedMotion ? findMotion(*w.savedMotion, id) : nullptr;
}

const SavedActorCell* motionCell(const World& w, std::uint16_t key) {
  const auto it =
      std::lower_bound(w.cellRecords.begin(), w.cellRecords.end(), key,
                       [](const SavedActorCell& c, std::uint16_t k) { return c.Cell < k; });
  return it != w.cellRecords.end() && it->Cell == key ? &*it : nullptr;
}

bool motionCurrent(const World& w, EntityID id) {
  const SavedActorMotion* m = motionFor(w, id);
  return m != nullptr && m->Current;
}

bool motionActive(const World& w, EntityID id) {
  const SavedActorMotion* m = motionFor(w, id);
  return m != nullptr && m->Current && (m->Active || savedTurnQueued(m));
}

bool ActorMotionActive(const World& w, EntityID id) {
  return motionActive(w, id);
}

FinePosition ActorFinePosition(const World& w, EntityID id) {
  const SavedActorMotion* m = motionFor(w, id);
  if (m == nullptr || !m->Current) return {};
  return {m->Position.FineX, m->Position.FineY, true};
}

SavedMotionExport SavedActorMotions(const World& w) {
  SavedMotionExport out;
  out.cells = w.cellRecords;
  if (w.savedMotion) {
    out.motions = w.savedMotion->Motions;
    out.blocks = w.savedMotion->Blocks;
    out.present = true;
  } else if (w.savedCellPlanes) {
    out.blocks = planeBlocks(*w.savedCellPlanes);
    out.present = true;
  } else {
    out.present = std::any_of(w.cellRecords.begin(), w.cellRecords.end(), [](const auto& c) {
      for (std::size_t i = 0; i < c.Payload.size(); ++i) {
        if ((i < 4 || i > 11) && c.Payload[i] != 0) return true;
      }
      return false;
    });
  }
  return out;
}

std::vector<std::string> SavedActorMotionIssues(const World& w) {
  std::vector<std::string> out;
  if (!w.savedMotion) return out;
  for (const SavedActorMotion& m : w.savedMotion->Motions) {
    if (!m.Issue.empty()) out.push_back(gofmt::sprintf("actor %d: %s", m.Entity, m.Issue));
  }
  return out;
}

std::optional<SavedActorMotionState> cloneActorMotions(
    const std::optional<SavedActorMotionState>& state) {
  return state;
}

bool hasSavedMotions(const World& w) {
  return w.savedMotion && !w.savedMotion->Motions.empty();
}

void invalidateActorMotion(World& w, EntityID id, std::string_view reason) {
  SavedActorMotion* m = motionFor(w, id);
  if (m == nullptr || !m->Current) return;
  m->Current = false;
  m->Active = false;
  m->Issue = std::string(reason.substr(0, 256));
  ++w.motionEpoch;
}

void noteActorMotionOrder(World& w, EntityID id) {
  SavedActorMotion* m = motionFor(w, id);
  if (m == nullptr || !m->Current) return;
  m->Issue = "native order supersedes original route continuation";
  if (!m->Active) {
    m->Current = false;
    ++w.motionEpoch;
  }
}

bool currentMotionSlot(const World& w, std::uint32_t key, EntityID id, bool bound) {
  if (key == 0) return false;
  if (!bound) return true;
  return motionCurrent(w, id);
}

bool motionReserves(const World& w, const SavedActorMotion& m, std::int32_t x, std::int32_t y) {
  if (!m.Current || !m.Active) return false;
  const Entity* e = unitOf(w, m.Entity);
  if (e == nullptr) return false;
  const std::int32_t size = footprintSize(*e);
  for (const std::uint16_t at :
       {moverWord(m, mover::kStepCell), moverWord(m, mover::kStrideBlock)}) {
    if (at == 0) continue;
    const std::int32_t cx = at & 0xFF, cy = at >> 8;
    if (cx <= x && x < cx + size && cy <= y && y < cy + size) return true;
  }
  return false;
}

bool motionOwnsLayerCell(const World& w, EntityID id, bool air, std::int32_t x, std::int32_t y) {
  const SavedActorMotion* m = motionFor(w, id);
  if (m == nullptr || !m->Current) return false;
  if (x >= 0 && y >= 0 && x < 256 && y < 256) {
    if (const SavedActorCell* c = motionCell(w, static_cast<std::uint16_t>(x | y << 8))) {
      const SavedActorSlot& slot = layerSlot(*c, air);
      if (slot.Bound && slot.Entity == id) return true;
    }
  }
  return motionReserves(w, *m, x, y);
}

bool motionOwnsCell(const World& w, EntityID id, std::int32_t x, std::int32_t y) {
  const Entity* e = unitOf(w, id);
  return e != nullptr && motionOwnsLayerCell(w, id, layerOf(*e) == 1, x, y);
}

void occupySavedMotions(const World& w, RouteScratch& s) {
  for (const SavedActorCell& c : w.cellRecords) {
    const std::int32_t x = c.Cell & 0xFF, y = c.Cell >> 8;
    if (!onMap(w, x, y)) continue;
    if (currentMotionSlot(w, c.Ground.Key, c.Ground.Entity, c.Ground.Bound)) {
      ++s.occ[occIndex(w, s, 0, x, y)];
    }
    if (currentMotionSlot(w, c.Air.Key, c.Air.Entity, c.Air.Bound)) {
      ++s.occ[occIndex(w, s, 1, x, y)];
    }
  }
  if (!w.savedMotion) return;
  for (const SavedActorMotion& m : w.savedMotion->Motions) {
    if (!m.Current || !m.Active) continue;
    const Entity* e = unitOf(w, m.Entity);
    if (e == nullptr) continue;
    const int layer = layerOf(*e);
    reservedCells(w, m, *e, [&](std::int32_t x, std::int32_t y) {
      if (!slotBoundTo(w, x, y, layer == 1, m.Entity)) ++s.occ[occIndex(w, s, layer, x, y)];
    });
  }
}

std::uint32_t motionActorKey(const World& w, EntityID id) {
  const Entity* e = unitOf(w, id);
  if (e == nullptr) return 0;
  std::uint32_t value = e->SourceBinding.Identity;
  for (const SavedActorCell& c : w.cellRecords) {
    for (const SavedActorSlot* slot : {&c.Ground, &c.Air}) {
      if (!slot->Bound || slot->Entity != id) continue;
      if (value != 0 && value != slot->Key) return 0;
      value = slot->Key;
    }
  }
  return value;
}

const std::uint8_t* motionMover(const World& w, EntityID id) {
  const SavedActorMotion* m = motionFor(w, id);
  return m == nullptr ? nullptr : m->Mover.data();
}

std::uint8_t* motionMover(World& w, EntityID id) {
  SavedActorMotion* m = motionFor(w, id);
  return m == nullptr ? nullptr : m->Mover.data();
}

}  // namespace vellmark::sim
