// Clearing the terminal registry from the game's cell, motion and blocking records.
#include "sim/terminalregistry.h"

#include <algorithm>

#include "sim/cellrecords.h"
#include "sim/deadpool.h"
#include "sim/lifestate.h"
#include "sim/motions.h"
#include "sim/occupancy.h"
#include "sim/savedcells.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

// The layer bits of a cell in the dynamic plane and in a motion block.
constexpr std::uint8_t kGroundBit = 0x40;
constexpr std::uint8_t layerBit(int layer) {
  return static_cast<std::uint8_t>(kGroundBit << layer);
}

// The game's cell keys that can hold a block: from (7, 8) to (237, 237).
constexpr std::uint16_t kFirstBlockKey = 2055;
constexpr std::uint16_t kLastBlockKey = 60909;

// A unit that still stands on its cells: on the map and not a corpse.
bool holdsCells(const Entity& e) {
  return !e.OffMap && !(e.HP < -9 && !e.Undying);
}

bool covers(const Entity& e, std::uint16_t key) {
  const std::int32_t x = key & 0xFF, y = key >> 8, size = footprintSize(e);
  return x >= e.X && x < e.X + size && y >= e.Y && y < e.Y + size;
}

void emptyMotionSlot(SavedActorCell& c, int layer) {
  (layer == 0 ? c.Ground : c.Air) = SavedActorSlot{};
  std::fill_n(c.Payload.begin() + 4 + 4 * layer, 4, std::uint8_t{0});
}

}  // namespace

void clearTerminalRegistry(World& w, const std::set<EntityID>& units,
                           std::set<std::uint32_t> keys) {
  keys.erase(0);
  for (const SavedActorCell& c : w.cellRecords) {
    for (const SavedActorSlot* s : {&c.Ground, &c.Air}) {
      if (s->Bound && units.contains(s->Entity) && s->Key != 0) keys.insert(s->Key);
    }
  }
  if (w.savedMotion) {
    for (SavedActorMotion& m : w.savedMotion->Motions) {
      if (units.contains(m.Entity)) m.ActorAction = 16;
    }
  }
  std::map<std::uint16_t, std::uint8_t> marked;
  for (SavedCellRecord& c : w.savedCellRecords) {
    SavedCellActorSlot* slots[2] = {&c.Ground, &c.Air};
    for (int j = 0; j < 2; ++j) {
      if (!keys.contains(slots[j]->Key)) continue;
      *slots[j] = SavedCellActorSlot{};
      marked[c.Cell] |= layerBit(j);
    }
  }
  for (SavedActorCell& c : w.cellRecords) {
    const SavedActorSlot* slots[2] = {&c.Ground, &c.Air};
    for (int j = 0; j < 2; ++j) {
      const SavedActorSlot& s = *slots[j];
      const bool named = s.Key != 0 ? keys.contains(s.Key) : s.Bound && units.contains(s.Entity);
      if (!named) continue;
      emptyMotionSlot(c, j);
      marked[c.Cell] |= layerBit(j);
    }
  }
  for (auto& [key, bits] : marked) {
    // Without planes the records are all there is; an emptied one goes.
    if (!w.savedCellPlanes) (void)deleteEmptySavedCell(w, key);
    if (const SavedActorCell* c = savedCellAt(w, key)) {
      if (c->Ground.Key != 0 || c->Ground.Bound) bits &= ~layerBit(0);
      if (c->Air.Key != 0 || c->Air.Bound) bits &= ~layerBit(1);
    }
    for (const Entity& e : w.entities) {
      if (units.contains(e.ID) || !holdsCells(e) || !covers(e, key)) continue;
      bits &= ~layerBit(layerOf(e));
    }
    if (w.savedCellPlanes) w.savedCellPlanes->Dynamic[key] &= ~bits;
    if (w.savedMotion) {
      for (SavedActorBlock& b : w.savedMotion->Blocks) {
        if (b.Cell == key) b.Dyn &= ~bits;
      }
    }
  }
  if (marked.empty() || !w.savedCellPlanes || !w.savedMotion) return;
  const SavedCellPlanes& p = *w.savedCellPlanes;
  std::vector<SavedActorBlock>& blocks = w.savedMotion->Blocks;
  blocks.clear();
  for (std::uint32_t key = kFirstBlockKey; key <= kLastBlockKey; ++key) {
    if (p.Dynamic[key] > 15) {
      blocks.push_back({static_cast<std::uint16_t>(key), p.Dynamic[key], p.Static[key]});
    }
  }
}

void ReconcileTerminalActorRegistry(World& w, const std::map<EntityID, std::uint32_t>& key_map) {
  std::set<EntityID> units;
  std::set<std::uint32_t> keys;
  for (const Entity& e : w.entities) {
    if (!terminalRegistryActor(e)) continue;
    units.insert(e.ID);
    keys.insert(e.SourceBinding.Identity);
  }
  for (const OriginalDeadRecord& d : w.originalDead) {
    if (d.Current.Stage <= 1 || d.Current.HP >= -9) continue;
    units.insert(d.ID);
    keys.insert(d.Source.Identity);
  }
  for (const CurrentTerminalActor& t : w.currentTerminalActors) {
    if (t.HP < -9) units.insert(t.ID);
  }
  auto mapped = [&](EntityID id) {
    const auto it = key_map.find(id);
    return it == key_map.end() ? std::uint32_t{0} : it->second;
  };
  for (EntityID id : units) keys.insert(mapped(id));
  for (const Entity& e : w.entities) {
    if (terminalRegistryActor(e)) continue;
    units.erase(e.ID);
    keys.erase(e.SourceBinding.Identity);
    keys.erase(mapped(e.ID));
  }
  clearTerminalRegistry(w, units, std::move(keys));
}

}  // namespace vellmark::sim
