#include "sim/nativecells.h"

#include <set>
#include <vector>

#include "sim/cellplanes.h"
#include "sim/cellrecords.h"
#include "sim/currentcells.h"
#include "sim/lifestate.h"
#include "sim/motions.h"
#include "sim/movers.h"
#include "sim/occupancy.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::size_t kGroundWord = 4;
constexpr std::size_t kAirWord = 8;

std::uint8_t layerBit(bool air) {
  return air ? 0x80 : 0x40;
}

SavedActorSlot& slotOf(SavedActorCell& c, bool air) {
  return air ? c.Air : c.Ground;
}

void putSlotKey(SavedActorCell& c, bool air, std::uint32_t key) {
  const std::size_t at = air ? kAirWord : kGroundWord;
  for (std::size_t i = 0; i < 4; ++i) c.Payload[at + i] = static_cast<std::uint8_t>(key >> (8 * i));
}

const Entity* unitOf(const World& w, EntityID id) {
  const std::int64_t row = indexOfEntity(w.entities, id);
  return row < 0 ? nullptr : &w.entities[static_cast<std::size_t>(row)];
}

bool inFootprint(const Entity& e, Cell anchor, std::uint16_t cell) {
  const std::int32_t x = cell & 0xFF, y = cell >> 8, size = footprintSize(e);
  return x >= anchor.X && x < anchor.X + size && y >= anchor.Y && y < anchor.Y + size;
}

// The footprint's cell keys from its anchor, rows outermost; cells past the game's 256 x 256
// planes have no key and are left out.
std::vector<std::uint16_t> footprintCells(const Entity& e, Cell anchor) {
  std::vector<std::uint16_t> out;
  const std::int32_t size = footprintSize(e);
  for (std::int32_t k = 0; k < size; ++k) {
    for (std::int32_t l = 0; l < size; ++l) {
      const std::int32_t x = anchor.X + l, y = anchor.Y + k;
      if (x < 0 || y < 0 || x > 255 || y > 255) continue;
      out.push_back(static_cast<std::uint16_t>(x | y << 8));
    }
  }
  return out;
}

bool hasIdentity(const Entity& e) {
  return e.SourceBinding.Identity != 0;
}

struct Recorded {
  std::size_t row = 0;
  std::uint32_t identity = 0;
  bool stale = false;
};

}  // namespace

bool slotKeyKept(const World& w, const SavedActorSlot& slot) {
  if (!slot.Bound || slot.Key == 0) return true;
  const Entity* e = unitOf(w, slot.Entity);
  return e == nullptr || hasIdentity(*e) || motionFor(w, e->ID) != nullptr;
}

void nativeSlotForm(World& w) {
  for (std::size_t i = 0; i < w.cellRecords.size(); ++i) {
    for (const bool air : {false, true}) {
      SavedActorCell& c = w.cellRecords[i];
      SavedActorSlot& slot = slotOf(c, air);
      if (slotKeyKept(w, slot)) continue;
      slot.Key = 0;
      putSlotKey(c, air, 0);
      syncCurrentCellActor(w, c.Cell, air, 0, slot.Entity, slot.Bound);
    }
  }
}

void syncNativeActorCells(World& w, const GivenIdentities* given) {
  nativeSlotForm(w);
  if (!w.savedCellPlanes) return;

  // Units bound by a keyless slot where they no longer stand.
  std::set<EntityID> stale;
  for (const SavedActorCell& c : w.cellRecords) {
    for (const bool air : {false, true}) {
      const SavedActorSlot& slot = air ? c.Air : c.Ground;
      if (!slot.Bound || slot.Key != 0) continue;
      const Entity* e = unitOf(w, slot.Entity);
      if (e == nullptr || hasIdentity(*e) || motionFor(w, e->ID) != nullptr || !Alive(*e)) {
        continue;
      }
      if (e->OffMap || (layerOf(*e) == 1) != air || !inFootprint(*e, moverCell(*e), c.Cell)) {
        stale.insert(e->ID);
      }
    }
  }

  // Units whose records do not hold them where they stand.
  std::vector<Recorded> recorded;
  bool scan = false;
  for (std::size_t row = 0; row < w.entities.size(); ++row) {
    const Entity& e = w.entities[row];
    const bool is_stale = stale.contains(e.ID);
    const SavedActorMotion* m = motionFor(w, e.ID);
    if (!(is_stale || (m != nullptr && !m->Current)) || !Alive(e)) continue;
    const Cell anchor =
        e.Stride.Present && e.Transit > 0 ? Cell{e.Stride.ToX, e.Stride.ToY} : Cell{e.X, e.Y};
    bool misplaced = e.OffMap;
    const bool air = layerOf(e) == 1;
    for (const std::uint16_t cell : footprintCells(e, anchor)) {
      if (misplaced) break;
      const SavedActorCell* c = motionCell(w, cell);
      misplaced = c == nullptr || !(air ? c->Air : c->Ground).Bound ||
                  (air ? c->Air : c->Ground).Entity != e.ID;
    }
    if (!misplaced) continue;
    std::uint32_t identity = e.SourceBinding.Identity;
    if (identity == 0 && given != nullptr) {
      if (auto it = given->find(e.ID); it != given->end()) identity = it->second;
    }
    recorded.push_back({row, identity, is_stale});
    scan = scan || (identity == 0 && !is_stale);
  }
  if (recorded.empty()) return;
  if (scan) {
    for (const SavedActorCell& c : w.cellRecords) {
      for (const bool air : {false, true}) {
        const SavedActorSlot& slot = air ? c.Air : c.Ground;
        if (!slot.Bound) continue;
        for (Recorded& r : recorded) {
          if (r.identity == 0 && w.entities[r.row].ID == slot.Entity) r.identity = slot.Key;
        }
      }
    }
  }

  std::map<std::uint32_t, EntityID> owners;
  std::erase_if(recorded, [](const Recorded& r) { return !r.stale && r.identity == 0; });
  for (const Recorded& r : recorded) {
    if (!r.stale) owners[r.identity] = w.entities[r.row].ID;
  }
  if (recorded.empty()) return;

  bool changed = false;
  SavedCellPlanes& planes = *w.savedCellPlanes;
  for (std::size_t i = 0; i < w.cellRecords.size(); ++i) {
    for (const bool air : {false, true}) {
      SavedActorCell& c = w.cellRecords[i];
      SavedActorSlot& slot = slotOf(c, air);
      EntityID owner = 0;
      if (auto it = owners.find(slot.Key); slot.Key != 0 && it != owners.end()) {
        owner = it->second;
      } else if (slot.Key == 0 && slot.Bound && stale.contains(slot.Entity)) {
        owner = slot.Entity;
      }
      if (owner == 0 || (slot.Bound && slot.Entity != owner)) continue;
      const Entity* o = unitOf(w, owner);
      if (o == nullptr) continue;
      if (!o->OffMap && (layerOf(*o) == 1) == air && inFootprint(*o, moverCell(*o), c.Cell)) {
        continue;
      }
      const std::uint16_t cell = c.Cell;
      slot = SavedActorSlot{};
      putSlotKey(c, air, 0);
      syncCurrentCellActor(w, cell, air, 0, 0, false);
      changed = true;
      bool reserved = false;
      if (w.savedMotion) {
        for (const SavedActorMotion& m : w.savedMotion->Motions) {
          const Entity* other = unitOf(w, m.Entity);
          if (m.Entity == owner || other == nullptr || (layerOf(*other) == 1) != air) continue;
          if (motionReserves(w, m, cell & 0xFF, cell >> 8)) {
            reserved = true;
            break;
          }
        }
      }
      if (!reserved) planes.Dynamic[cell] &= static_cast<std::uint8_t>(~layerBit(air));
    }
  }

  for (const Recorded& r : recorded) {
    const Entity& e = w.entities[r.row];
    if (e.OffMap || (r.identity == 0 && !r.stale)) continue;
    const std::uint32_t key = r.stale ? 0 : r.identity;
    const bool air = layerOf(e) == 1;
    for (const std::uint16_t cell : footprintCells(e, moverCell(e))) {
      if (!createSavedCellIssue(w, cell).empty()) continue;
      SavedActorCell& c = *savedCellAt(w, cell);
      SavedActorSlot& slot = slotOf(c, air);
      const std::uint8_t both = layerBit(air) | 0x20;
      if ((slot.Key != 0 && slot.Key != key) ||
          (slot.Key == 0 && slot.Bound && slot.Entity != e.ID) ||
          (slot.Bound && slot.Entity == e.ID && (planes.Dynamic[cell] & both) == both)) {
        continue;
      }
      slot = SavedActorSlot{.Key = key, .Entity = e.ID, .Bound = true};
      putSlotKey(c, air, key);
      syncCurrentCellActor(w, cell, air, key, e.ID, true);
      planes.Dynamic[cell] |= both;
      changed = true;
    }
  }
  if (changed) rebuildBlocks(w);
}

void ReconcileNativeActorRegistry(World& w, const GivenIdentities* given) {
  syncNativeActorCells(w, given);
}

}  // namespace vellmark::sim
