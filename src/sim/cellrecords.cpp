#include "sim/cellrecords.h"

#include <algorithm>

#include "bytesio/bytesio.h"
#include "gofmt/gofmt.h"
#include "sim/areacost.h"
#include "sim/areaeffects.h"
#include "sim/cellentry.h"
#include "sim/cellplanes.h"
#include "sim/currentcells.h"
#include "sim/lifestate.h"
#include "sim/motions.h"
#include "sim/nativecells.h"
#include "sim/occupancy.h"
#include "sim/savedcells.h"
#include "sim/spells.h"
#include "sim/tables.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

constexpr std::string_view kPlaneBoundary = "crossing reaches unsupported plane boundary";
constexpr std::string_view kUnknownCost = "new cell construction lacks known current cost";
constexpr std::string_view kUnresolvedBuilding =
    "cell recomputation has an unresolved Building key";
constexpr std::string_view kSlotHeld = "cell slot is held by another actor";
constexpr std::uint8_t kLayerMode = 3;
constexpr std::size_t kGroundWord = 4;
constexpr std::size_t kAirWord = 8;
constexpr std::size_t kBuildingWord = 12;
constexpr std::size_t kSackWord = 16;
constexpr std::size_t kLayerWords = 20;
constexpr std::size_t kTailBytes = 44;

std::uint32_t word(const std::array<std::uint8_t, 52>& p, std::size_t at) {
  return bytesio::le32(p.data() + at);
}

void putWord(std::array<std::uint8_t, 52>& p, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) p[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::size_t recordSlot(const World& w, std::uint16_t key) {
  const auto it =
      std::lower_bound(w.cellRecords.begin(), w.cellRecords.end(), key,
                       [](const SavedActorCell& c, std::uint16_t k) { return c.Cell < k; });
  return static_cast<std::size_t>(it - w.cellRecords.begin());
}

// The arm of an area effect's spell: its rule's arm, the rule's identity when the arm is 0, or
// the effect's own spell number when no rule has it.
std::uint16_t effectArm(const World& w, const CellEffect& e) {
  const SpellRule* rule = firstSpellRow(w.spells, e.Spell);
  if (rule == nullptr) return e.Spell;
  return static_cast<std::uint16_t>(rule->Arm != 0 ? rule->Arm : rule->ID);
}

bool layerEffectOn(const World& w, std::uint16_t key, std::uint16_t arm) {
  return std::any_of(w.effects.begin(), w.effects.end(), [&](const CellEffect& e) {
    return e.Mode == kLayerMode && effectArm(w, e) == arm &&
           std::find(e.Cells.begin(), e.Cells.end(), key) != e.Cells.end();
  });
}

bool hasLayer(const World& w, std::uint16_t key, const std::array<std::uint8_t, 52>& p,
              std::size_t slot) {
  return word(p, kLayerWords + 4 * slot) != 0 || layerEffectOn(w, key, kCostLayerSpells[slot]);
}

// The cost-layer slot of the blocking area spell.
std::size_t blockingSlot() {
  for (const AreaArmRow& row : areaArmRows()) {
    if (row.blocking && row.layerSlot >= 0) return static_cast<std::size_t>(row.layerSlot);
  }
  return 3;
}

bool buildingBlocks(const SavedCellBuilding& b, std::uint16_t key) {
  if (b.structure == nullptr) return false;
  const std::int64_t x = key & 0xFF, y = key >> 8;
  const std::int64_t bit =
      ((y - b.structure->Row) * b.structure->Width + x - b.structure->Col) % 32;
  return ((b.saved->Blocking >> ((bit + 32) % 32)) & 1u) != 0;
}

bool recordEmpty(const SavedActorCell& c) {
  return c.Payload[2] == 0 && c.Payload[kTailBytes] == 0 && word(c.Payload, kGroundWord) == 0 &&
         word(c.Payload, kAirWord) == 0 && word(c.Payload, kBuildingWord) == 0 &&
         word(c.Payload, kSackWord) == 0 && c.Ground.Key == 0 && !c.Ground.Bound &&
         c.Air.Key == 0 && !c.Air.Bound;
}

bool air(const Entity& e) {
  return layerOf(e) == 1;
}

// Clears the unit's layer slot of the record and mirrors the change.
void clearSlot(World& w, SavedActorCell& c, bool in_air) {
  (in_air ? c.Air : c.Ground) = SavedActorSlot{};
  putWord(c.Payload, in_air ? kAirWord : kGroundWord, 0);
  syncCurrentCellActor(w, c.Cell, in_air, 0, 0, false);
}

}  // namespace

void dropSavedCellRecord(World& w, std::uint16_t key) {
  std::erase_if(w.cellRecords, [&](const SavedActorCell& c) { return c.Cell == key; });
  removeCurrentCellRecord(w, key);
  removeCellTail(w, key);
  if (w.hasSavedStructures) {
    std::erase_if(w.savedStructureCells,
                  [&](const SavedStructureCell& c) { return c.Cell == key; });
    rebuildStructureSlots(w);
  }
  syncNativeSavedPlaneCell(w, key);
}

SavedActorCell* savedCellAt(World& w, std::uint16_t key) {
  const std::size_t i = recordSlot(w, key);
  return i < w.cellRecords.size() && w.cellRecords[i].Cell == key ? &w.cellRecords[i] : nullptr;
}

std::array<std::uint8_t, 52> savedCellPayload(const World& w, const SavedActorCell& c) {
  std::array<std::uint8_t, 52> p = c.Payload;
  if (auto tail = cellTailOf(w, c.Cell & 0xFF, c.Cell >> 8)) {
    std::copy(tail->begin(), tail->end(), p.begin() + kTailBytes);
  }
  return p;
}

SavedCellBuilding savedCellBuilding(const World& w, std::uint32_t key) {
  if (key == 0) return {};
  for (const SavedStructure& s : w.savedStructures) {
    if (s.SourceKey != key) continue;
    const std::int64_t i = indexOfStructure(w.structures, s.ID);
    if (i >= 0) return {&w.structures[static_cast<std::size_t>(i)], &s};
  }
  return {};
}

std::string_view savedCellRecomputeIssue(const World& w, const SavedActorCell& c) {
  const std::uint32_t key = word(savedCellPayload(w, c), kBuildingWord);
  if (key != 0 && savedCellBuilding(w, key).structure == nullptr) return kUnresolvedBuilding;
  return {};
}

std::uint8_t savedCellCost(const World& w, const SavedActorCell& c) {
  const std::array<std::uint8_t, 52> p = savedCellPayload(w, c);
  std::uint8_t cost = p[0];
  if (const std::uint32_t key = word(p, kBuildingWord); key != 0) {
    if (!buildingBlocks(savedCellBuilding(w, key), c.Cell) && w.savedCellPlanes) {
      cost = w.savedCellPlanes->Costs[5];
    }
  }
  for (std::size_t slot = 0; slot < kCostLayerSpells.size(); ++slot) {
    if (hasLayer(w, c.Cell, p, slot)) cost = static_cast<std::uint8_t>(cost * 4);
  }
  return cost;
}

std::string_view recomputeSavedCellIssue(World& w, std::uint16_t key) {
  SavedActorCell* c = savedCellAt(w, key);
  if (!w.savedCellPlanes || c == nullptr) return {};
  if (auto issue = savedCellRecomputeIssue(w, *c); !issue.empty()) return issue;
  c->Payload = savedCellPayload(w, *c);
  const std::uint8_t cost = savedCellCost(w, *c);
  const std::array<std::uint8_t, 52>& p = c->Payload;
  const bool ground = c->Ground.Bound || c->Ground.Key != 0;
  const bool in_air = c->Air.Bound || c->Air.Key != 0;
  const std::uint32_t building_key = word(p, kBuildingWord);
  const bool blocks = buildingBlocks(savedCellBuilding(w, building_key), key);
  const bool layer = hasLayer(w, key, p, blockingSlot());
  SavedCellPlanes& planes = *w.savedCellPlanes;
  const std::uint8_t keep = planes.Static[key] & 0x10;
  writeLayerCost(w, key, cost);

  std::uint8_t s = p[1] | 0x20;
  std::uint8_t d = ground ? (p[1] | 0x60) : (p[1] | 0x20);
  if (in_air) d |= 0x80;
  if (building_key != 0) {
    s = blocks ? (p[1] | 0x25) : (s & 0xFA);
    d = blocks ? (d | 0x05) : (d & 0xFA);
  }
  if (layer) {
    s |= 0x05;
    d |= 0x05;
  }
  planes.Static[key] = s | keep;
  planes.Dynamic[key] = d | keep;
  syncSavedStructureCell(w, *c);
  syncNativeSavedPlaneCell(w, key);
  return {};
}

void recomputeCrossedCell(World& w, std::uint16_t key) {
  if (w.savedCellPlanes) {
    recomputeSavedCellIssue(w, key);
    return;
  }
  // Without planes the engine's area cost of the cell; it cannot fail there.
  const Cell cell{key & 0xFF, key >> 8};
  (void)recomputeAreaCosts(w, std::span(&cell, 1));
}

void syncSavedStructureCell(World& w, const SavedActorCell& c) {
  if (!w.hasSavedStructures) return;
  const SavedCellBuilding b = savedCellBuilding(w, word(c.Payload, kBuildingWord));
  const SavedStructureCell entry{.Cell = c.Cell,
                                 .BaselineCost = c.Payload[0],
                                 .BaselineStatic = c.Payload[1],
                                 .ID = b.structure != nullptr ? b.structure->ID : 0,
                                 .HasStructure = b.structure != nullptr};
  auto& cells = w.savedStructureCells;
  const auto it =
      std::lower_bound(cells.begin(), cells.end(), c.Cell,
                       [](const SavedStructureCell& s, std::uint16_t k) { return s.Cell < k; });
  if (it != cells.end() && it->Cell == c.Cell) {
    *it = entry;
  } else {
    cells.insert(it, entry);
  }
  rebuildStructureSlots(w);
}

void syncSavedCellTail(World& w, std::uint16_t key, const std::array<std::uint8_t, 6>& bytes) {
  if (!w.savedCellPlanes) return;
  bool created = false;
  if (savedCellAt(w, key) == nullptr && bytes != std::array<std::uint8_t, 6>{}) {
    if (auto issue = createSavedCellIssue(w, key); !issue.empty()) {
      if (w.savedMotion) {
        for (SavedActorMotion& m : w.savedMotion->Motions) m.Issue = std::string(issue);
      }
      return;
    }
    created = true;
  }
  SavedActorCell* c = savedCellAt(w, key);
  if (c == nullptr) return;
  std::copy(bytes.begin(), bytes.end(), c->Payload.begin() + kTailBytes);
  if (created) {
    recomputeSavedCellIssue(w, key);
    rebuildBlocks(w);
  }
}

std::string_view createSavedCellIssue(World& w, std::uint16_t key) {
  const std::size_t i = recordSlot(w, key);
  if (i < w.cellRecords.size() && w.cellRecords[i].Cell == key) return {};
  SavedActorCell c{.Cell = key};
  if (w.savedCellPlanes) {
    SavedCellPlanes& p = *w.savedCellPlanes;
    if (p.CostKnown[key] == 0) return kUnknownCost;
    c.Payload[0] = p.Cost[key];
    c.Payload[1] = p.Static[key];
    p.Static[key] |= 0x20;
  }
  w.cellRecords.insert(w.cellRecords.begin() + static_cast<std::ptrdiff_t>(i), c);
  if (w.savedCellPlanes) {
    syncSavedStructureCell(w, c);
    syncNativeSavedPlaneCell(w, key);
  }
  return {};
}

bool deleteSavedCellIfEmpty(World& w, std::uint16_t key) {
  SavedActorCell* c = savedCellAt(w, key);
  if (c == nullptr) return false;
  if (!w.savedCellPlanes) {
    if (!recordEmpty(*c)) return false;
    w.cellRecords.erase(w.cellRecords.begin() + (c - w.cellRecords.data()));
    return true;
  }
  c->Payload = savedCellPayload(w, *c);
  if (!recordEmpty(*c) || nativeAreaCellPresent(w, key)) return false;
  SavedCellPlanes& p = *w.savedCellPlanes;
  const std::uint8_t baseline_cost = c->Payload[0];
  const std::uint8_t baseline_static = c->Payload[1];
  writeLayerCost(w, key, baseline_cost);
  const std::uint8_t bytes = baseline_static | (p.Static[key] & 0x10);
  p.Static[key] = bytes;
  p.Dynamic[key] = bytes;
  dropSavedCellRecord(w, key);
  return true;
}

std::string_view occupyCellSlots(World& w, std::size_t row, std::int32_t x, std::int32_t y,
                                 std::uint32_t slot_key, bool casts) {
  const std::int32_t size = footprintSize(w.entities[row]);
  const bool in_air = air(w.entities[row]);
  const EntityID id = w.entities[row].ID;
  std::vector<std::uint16_t> taken;
  std::string_view issue;
  for (std::int32_t j = 0; j < size && issue.empty(); ++j) {
    for (std::int32_t i = 0; i < size && issue.empty(); ++i) {
      const std::int32_t cx = x + i, cy = y + j;
      if (cx > 255 || cy > 255) {
        issue = kPlaneBoundary;
        break;
      }
      const auto key = static_cast<std::uint16_t>(cx | cy << 8);
      issue = createSavedCellIssue(w, key);
      if (!issue.empty()) break;
      if (casts) requestCellCast(w, row, cx, cy);
      SavedActorCell* c = savedCellAt(w, key);
      SavedActorSlot& slot = in_air ? c->Air : c->Ground;
      if (slot.Key != 0 || slot.Bound) {
        issue = kSlotHeld;
        break;
      }
      slot = SavedActorSlot{.Key = slot_key, .Entity = id, .Bound = true};
      putWord(c->Payload, in_air ? kAirWord : kGroundWord, slot_key);
      syncCurrentCellActor(w, key, in_air, slot_key, id, true);
      recomputeCrossedCell(w, key);
      taken.push_back(key);
    }
  }
  if (issue.empty()) return {};
  // All or nothing: a unit never holds part of its footprint.
  for (const std::uint16_t key : taken) {
    if (SavedActorCell* c = savedCellAt(w, key)) clearSlot(w, *c, in_air);
    recomputeCrossedCell(w, key);
    deleteSavedCellIfEmpty(w, key);
  }
  return issue;
}

bool releaseCellSlots(World& w, std::size_t row, std::int32_t x, std::int32_t y) {
  const std::int32_t size = footprintSize(w.entities[row]);
  const bool in_air = air(w.entities[row]);
  bool released = false;
  for (std::int32_t j = 0; j < size; ++j) {
    for (std::int32_t i = 0; i < size; ++i) {
      const std::int32_t cx = x + i, cy = y + j;
      if (cx > 255 || cy > 255) return released;
      const auto key = static_cast<std::uint16_t>(cx | cy << 8);
      SavedActorCell* c = savedCellAt(w, key);
      if (c == nullptr) return released;
      const SavedActorSlot& slot = in_air ? c->Air : c->Ground;
      if (slot.Key == 0 && !slot.Bound) return released;
      clearSlot(w, *c, in_air);
      recomputeCrossedCell(w, key);
      deleteSavedCellIfEmpty(w, key);
      released = true;
    }
  }
  return released;
}

std::string_view recomputeCrossing(World& w, std::int32_t from_x, std::int32_t from_y,
                                   std::int32_t to_x, std::int32_t to_y, EntityID id) {
  const std::int64_t at = indexOfEntity(w.entities, id);
  if (at < 0) return {};
  const auto row = static_cast<std::size_t>(at);
  const std::uint32_t key = motionActorKey(w, id);
  releaseCellSlots(w, row, from_x, from_y);
  const std::string_view issue = occupyCellSlots(w, row, to_x, to_y, key, false);
  rebuildBlocks(w);
  return issue;
}

Status occupyMissionStartCells(World& w) {
  std::vector<std::pair<EntityID, std::uint32_t>> keys;
  for (const SavedActorCell& c : w.cellRecords) {
    for (const SavedActorSlot* slot : {&c.Ground, &c.Air}) {
      if (slot->Bound) keys.emplace_back(slot->Entity, slot->Key);
    }
  }
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::size_t n = w.entities.size();
  for (std::size_t row = 0; row < n; ++row) {
    const Entity& e = w.entities[row];
    if (!Alive(e) || e.OffMap) continue;
    std::uint32_t key = e.SourceBinding.Identity;
    auto it = std::lower_bound(keys.begin(), keys.end(), e.ID,
                               [](const auto& k, EntityID id) { return k.first < id; });
    for (; it != keys.end() && it->first == e.ID; ++it) {
      if (key != 0 && it->second != key) {
        key = 0;
        break;
      }
      key = it->second;
    }
    if (auto issue = occupyCellSlots(w, row, e.X, e.Y, key, false); !issue.empty()) {
      return errs::fail(gofmt::errorf("sim: actor %d: %s", e.ID, issue));
    }
  }
  return {};
}

std::string_view planeMotionBoundaryIssue(const World& w, std::size_t row, std::uint16_t key) {
  const Entity& e = w.entities[row];
  const std::int32_t size = footprintSize(e);
  const SavedCellPlanes* planes = w.savedCellPlanes ? &*w.savedCellPlanes : nullptr;
  const std::int64_t anchors[2][2] = {{e.X, e.Y}, {key & 0xFF, key >> 8}};
  for (int a = 0; a < 2; ++a) {
    for (std::int64_t y = anchors[a][1]; y < anchors[a][1] + size; ++y) {
      for (std::int64_t x = anchors[a][0]; x < anchors[a][0] + size; ++x) {
        if (x < 0 || y < 0 || x > 255 || y > 255) return kPlaneBoundary;
        const auto k = static_cast<std::uint16_t>(x | y << 8);
        if (const SavedActorCell* c = motionCell(w, k)) {
          if (auto issue = savedCellRecomputeIssue(w, *c); !issue.empty()) return issue;
        } else if (a == 1 && (planes == nullptr || planes->CostKnown[k] == 0)) {
          return kUnknownCost;
        }
      }
    }
  }
  return {};
}

bool movePlaneMotionSlots(World& w, std::size_t row, std::uint16_t key) {
  const EntityID id = w.entities[row].ID;
  const std::uint32_t slot_key = motionActorKey(w, id);
  const bool released = releaseCellSlots(w, row, w.entities[row].X, w.entities[row].Y);
  const std::string_view issue = occupyCellSlots(w, row, key & 0xFF, key >> 8, slot_key, true);
  if (!issue.empty()) {
    if (SavedActorMotion* m = motionFor(w, id)) m->Issue = std::string(issue);
  }
  return released;
}

void refreshPlaneMotionReservations(World& w, std::size_t row,
                                    std::span<const std::uint16_t> cells) {
  if (!w.savedCellPlanes) return;
  const Entity& e = w.entities[row];
  const bool in_air = air(e);
  const std::uint8_t bit = in_air ? 0x80 : 0x40;
  const std::int32_t size = footprintSize(e);
  for (const std::uint16_t anchor : cells) {
    for (std::int32_t y = anchor >> 8; y < (anchor >> 8) + size; ++y) {
      for (std::int32_t x = anchor & 0xFF; x < (anchor & 0xFF) + size; ++x) {
        if (x > 255 || y > 255) continue;
        const auto k = static_cast<std::uint16_t>(x | y << 8);
        bool reserved = false;
        if (const SavedActorCell* c = motionCell(w, k)) {
          const SavedActorSlot& slot = in_air ? c->Air : c->Ground;
          reserved = currentMotionSlot(w, slot.Key, slot.Entity, slot.Bound);
        }
        if (!reserved && w.savedMotion) {
          for (const SavedActorMotion& m : w.savedMotion->Motions) {
            const std::int64_t i = indexOfEntity(w.entities, m.Entity);
            if (i < 0 || air(w.entities[static_cast<std::size_t>(i)]) != in_air) continue;
            if (motionReserves(w, m, x, y)) {
              reserved = true;
              break;
            }
          }
        }
        std::uint8_t& d = w.savedCellPlanes->Dynamic[k];
        d = static_cast<std::uint8_t>(reserved ? (d | bit) : (d & ~bit));
      }
    }
  }
  rebuildBlocks(w);
}

bool HoldsSlotTable(const World& w) {
  if (w.savedCellPlanes || w.cellRecords.empty()) return false;
  return std::all_of(w.cellRecords.begin(), w.cellRecords.end(), [](const SavedActorCell& c) {
    for (std::size_t i = 0; i < c.Payload.size(); ++i) {
      if ((i < 4 || i > 11) && c.Payload[i] != 0) return false;
    }
    return true;
  });
}

std::vector<SavedActorCell> loadedSlotTable(const World& w) {
  std::vector<SavedActorCell> out;
  for (const SavedActorCell& c : w.cellRecords) {
    const auto held = [](const SavedActorSlot& s) { return s.Key != 0 || s.Bound; };
    if (!held(c.Ground) && !held(c.Air)) continue;
    SavedActorCell bare{.Cell = c.Cell, .Ground = c.Ground, .Air = c.Air};
    std::copy_n(c.Payload.begin() + kGroundWord, 8, bare.Payload.begin() + kGroundWord);
    // The game's slot form: units it has no key for hold their slots without one.
    for (const bool air : {false, true}) {
      SavedActorSlot& slot = air ? bare.Air : bare.Ground;
      if (slotKeyKept(w, slot)) continue;
      slot.Key = 0;
      putWord(bare.Payload, air ? kAirWord : kGroundWord, 0);
    }
    out.push_back(bare);
  }
  return out;
}

// The area effects' view of the same operations: an issue is an error carrying its text.
Status createSavedCell(World& w, std::uint16_t key) {
  if (auto issue = createSavedCellIssue(w, key); !issue.empty()) {
    return errs::fail(Error(std::string(issue)));
  }
  return {};
}

Status recomputeSavedCell(World& w, std::uint16_t key) {
  if (auto issue = recomputeSavedCellIssue(w, key); !issue.empty()) {
    return errs::fail(Error(std::string(issue)));
  }
  return {};
}

Result<bool> deleteEmptySavedCell(World& w, std::uint16_t key) {
  return deleteSavedCellIfEmpty(w, key);
}

std::string savedCellRecomputeIssue(const World& w, std::uint16_t key) {
  const SavedActorCell* c = motionCell(w, key);
  return c == nullptr ? std::string() : std::string(savedCellRecomputeIssue(w, *c));
}

}  // namespace vellmark::sim
