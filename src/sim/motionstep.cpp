// Advancing game-form motions: the game's own turn and stride of a unit loaded mid-move, its
// cell slots and blocks moved with it, and the hand-over of its remaining route to the engine.
#include <algorithm>
#include <cstdlib>

#include "bytesio/bytesio.h"
#include "sim/cellrecords.h"
#include "sim/currentcells.h"
#include "sim/groups.h"
#include "sim/motionimport.h"
#include "sim/motions.h"
#include "sim/movement_services.h"
#include "sim/movers_record.h"
#include "sim/occupancy.h"
#include "sim/stride.h"
#include "sim/turn.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

constexpr std::string_view kBoundarySpeedIssue = "original boundary speed callback is not executed";

SavedActorSlot& layerSlot(SavedActorCell& c, bool air) {
  return air ? c.Air : c.Ground;
}

SavedActorCell* recordAt(World& w, std::uint16_t key) {
  return const_cast<SavedActorCell*>(motionCell(w, key));
}

void putSlotCopy(SavedActorCell& c, bool air, std::uint32_t key) {
  for (int i = 0; i < 4; ++i) {
    c.Payload[(air ? 8 : 4) + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(key >> (8 * i));
  }
}

bool payloadEmpty(const SavedActorCell& c) {
  const auto word = [&](std::size_t at) { return bytesio::le32(c.Payload.data() + at); };
  return c.Payload[2] == 0 && c.Payload[44] == 0 && word(4) == 0 && word(8) == 0 && word(12) == 0 &&
         word(16) == 0;
}

// The cells of a footprint of `size` at the cell key, rows outer; `visit` answers false to stop.
template <class Visit>
void footprintAt(std::uint16_t key, std::int32_t size, Visit visit) {
  const std::int32_t x0 = key & 0xFF, y0 = key >> 8;
  for (std::int32_t y = y0; y < y0 + size; ++y) {
    for (std::int32_t x = x0; x < x0 + size; ++x) {
      if (!visit(x, y)) return;
    }
  }
}

// The saved-motion share of the occupancy counts at the listed anchors' footprints (each cell
// once): the cell records' slots, and the unit's own reservations. The same sum taken before and
// after a crossing step, with opposite signs, keeps the counts exact without a recount.
void addAnchorCounts(const World& w, RouteScratch& s, const Entity& u,
                     std::span<const std::uint16_t> anchors, int sign) {
  const std::int32_t size = footprintSize(u);
  const int layer = layerOf(u);
  const SavedActorMotion* m = motionFor(w, u.ID);
  std::vector<std::uint16_t> seen;
  for (const std::uint16_t anchor : anchors) {
    footprintAt(anchor, size, [&](std::int32_t x, std::int32_t y) {
      if (x >= w.bounds.Width || y >= w.bounds.Height || x > 255 || y > 255) return true;
      const auto key = static_cast<std::uint16_t>(x | y << 8);
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) return true;
      seen.push_back(key);
      const std::int64_t at = std::int64_t{y} * w.bounds.Width + x;
      const SavedActorCell* c = motionCell(w, key);
      bool own = false;
      for (int l = 0; l < 2; ++l) {
        if (c == nullptr) break;
        const SavedActorSlot& slot = l == 0 ? c->Ground : c->Air;
        if (currentMotionSlot(w, slot.Key, slot.Entity, slot.Bound)) {
          s.occ[static_cast<std::size_t>((l == 0 ? 0 : s.cells) + at)] += sign;
        }
        if (l == layer) own = slot.Bound && slot.Entity == u.ID;
      }
      if (m != nullptr && !own && motionReserves(w, *m, x, y)) {
        s.occ[static_cast<std::size_t>((layer == 0 ? 0 : s.cells) + at)] += sign;
      }
      return true;
    });
  }
}

bool noteAnchor(std::vector<std::uint16_t>& list, std::uint16_t cell) {
  if (cell != 0) list.push_back(cell);
  return cell != 0;
}

}  // namespace

bool savedTurnQueued(const SavedActorMotion* m) {
  if (m == nullptr || !m->Current || m->Active) return false;
  if (!motionCentred(*m) || !moverTurnPending(*m) || m->Mover[mover::kRate] == 0) return false;
  return m->Issue.empty() || m->Issue == "centered original turn continuation is not executed" ||
         m->Issue == "original pending turn after crossing is not executed";
}

bool advanceSavedTurn(World& w, std::size_t row, SavedActorMotion& m) {
  if (!savedTurnQueued(&m)) return false;
  Entity& e = w.entities[row];
  if (!m.Issue.empty()) {
    m.Issue = std::string(motionAdmissionIssue(w, m, e));
    if (!m.Issue.empty()) return true;
  }
  const std::uint8_t counter = m.Mover[mover::kTurnCounter];
  const bool in_progress = bytesio::le32(m.Mover.data() + mover::kTurnActive) != 0;
  const std::uint8_t facing = m.Mover[mover::kFacing];
  const std::uint8_t desired = m.Mover[mover::kDesired];
  const std::uint8_t rate = m.Mover[mover::kRate];
  const std::uint8_t drawn = DrawnFacing(e);
  const std::uint8_t old_desired = e.DesiredFacing;
  const bool held_drawing = e.TurnState.Present;

  const TurnStepResult step = turnStep(facing, desired, rate, in_progress);
  m.Mover[mover::kFacing] = step.facing;
  m.Mover[mover::kTurnActive] = step.facing != desired ? 1 : 0;
  std::fill_n(m.Mover.begin() + mover::kTurnActive + 1, 3, 0);
  m.Mover[mover::kTurnCounter] = in_progress ? static_cast<std::uint8_t>(counter + 1) : 1;
  m.Mover[mover::kTurnRemaining] = step.ticks;
  if (w.turnStepScope) w.turnSteps.insert(e.ID);

  e.Facing = step.facing;
  e.RotationSpeed = rate;
  e.DesiredFacing = desired;
  e.TurnRemaining = step.ticks;
  if (desired != old_desired || !held_drawing) {
    e.TurnTotal = step.ticks;
    e.TurnState = TurnState{.Present = true,
                            .Drawn = static_cast<std::uint8_t>(drawn & 0xF0),
                            .DrawTarget = static_cast<std::uint8_t>(((desired + 8) / 16) % 16),
                            .DrawRemaining = step.ticks};
  }
  e.TurnState.Active = m.Mover[mover::kTurnActive] != 0;
  e.TurnState.Counter = m.Mover[mover::kTurnCounter];
  drawStep(e);
  if (desired != old_desired && (e.HealthRegenPeriod != 0 || e.ManaRegenPeriod != 0)) {
    e.ActionClock = ActionClock{true, static_cast<std::uint32_t>(w.tick + step.ticks)};
  }
  if (step.facing != desired) return true;
  const SavedActorOrder* order = savedOrder(w, e.ID);
  if (order != nullptr && order->RepairStage == 0 && order->Raw[8] == 1 && order->Raw[9] == 0) {
    beginSavedRouteContinuation(w, row, m);
  }
  return true;
}

bool NativeStrideCompatible(const SavedActorMotion& m) {
  const std::uint16_t step_cell = moverWord(m, mover::kStepCell);
  if (m.ActorAction != 1 || !m.StaticRoute.empty() || m.DynamicRoute.empty() ||
      m.DynamicRoute.front() != step_cell || m.Position.Cell != m.Position.PackedCell ||
      moverTurnPending(m)) {
    return false;
  }
  const std::uint16_t total = moverWord(m, mover::kStrideTotal);
  const std::uint16_t elapsed = moverWord(m, mover::kStrideElapsed);
  const std::uint16_t rate = moverWord(m, mover::kStrideRate);
  const std::uint16_t direction = moverWord(m, mover::kStrideDirection);
  if (m.Mover[mover::kTurnCounter] != 0 || m.Mover[mover::kTurnRemaining] != 0 || total == 0 ||
      elapsed == 0 || elapsed >= total || rate >= 256 || direction >= 8) {
    return false;
  }
  const std::uint16_t origin = moverWord(m, mover::kStrideBlock);
  Entity probe;
  probe.HP = probe.MaxHP = 1;
  probe.Transit = static_cast<std::uint16_t>(total - elapsed);
  probe.TransitTotal = total;
  probe.Stride = NativeStride{.Present = true,
                              .FromX = origin & 0xFF,
                              .FromY = origin >> 8,
                              .ToX = step_cell & 0xFF,
                              .ToY = step_cell >> 8,
                              .Rate = static_cast<std::uint8_t>(rate),
                              .StepX = static_cast<std::int8_t>(m.Mover[mover::kStrideStepX]),
                              .StepY = static_cast<std::int8_t>(m.Mover[mover::kStrideStepY]),
                              .Direction = static_cast<std::uint8_t>(direction)};
  const bool moved = committed(probe.Stride, elapsed, total);
  probe.X = moved ? probe.Stride.ToX : probe.Stride.FromX;
  probe.Y = moved ? probe.Stride.ToY : probe.Stride.FromY;
  if (strideFault(probe)) return false;
  const FinePoint at = finePoint(probe.Stride, elapsed, total);
  return at == FinePoint{256 * (m.Position.Cell & 0xFF) + m.Position.FineX,
                         256 * (m.Position.Cell >> 8) + m.Position.FineY};
}

std::string_view motionBoundaryIssue(const World& w, const RouteScratch& s, std::size_t row,
                                     std::uint16_t cell) {
  const Entity& e = w.entities[row];
  if (w.savedCellPlanes) {
    if (auto issue = planeMotionBoundaryIssue(w, row, cell); !issue.empty()) return issue;
  }
  const std::int32_t size = footprintSize(e);
  const std::int32_t x0 = cell & 0xFF, y0 = cell >> 8;
  if (!terrainOpenSize(w, e.Domain, size, x0, y0)) {
    return "crossing requires unsupported blocked terrain attachment";
  }
  const bool air = layerOf(e) == 1;
  std::string_view issue;
  footprintAt(cell, size, [&](std::int32_t x, std::int32_t y) {
    if (x >= w.bounds.Width || y >= w.bounds.Height || x > 255 || y > 255) {
      issue = "crossing reaches unsupported map boundary";
      return false;
    }
    if (w.savedCellPlanes) return true;
    const SavedActorCell* c = motionCell(w, static_cast<std::uint16_t>(x | y << 8));
    if (c == nullptr) {
      issue = "crossing needs unimplemented new cell construction";
      return false;
    }
    const SavedActorSlot& slot = air ? c->Air : c->Ground;
    if ((slot.Key != 0 || slot.Bound) && !(slot.Bound && slot.Entity == e.ID)) {
      issue = "crossing requires unsupported failed cell attachment";
      return false;
    }
    return true;
  });
  if (!issue.empty()) return issue;
  if (!occupancyOpenFootprint(w, s, row, x0, y0)) {
    return "crossing requires unsupported contested reservation attachment";
  }
  if (motionActorKey(w, e.ID) == 0) return "crossing has no source actor key for new cell slots";
  return {};
}

bool moveMotionSlots(World& w, std::size_t row, std::uint16_t cell) {
  if (w.savedCellPlanes) return movePlaneMotionSlots(w, row, cell);
  const Entity& e = w.entities[row];
  const EntityID id = e.ID;
  const bool air = layerOf(e) == 1;
  const std::int32_t size = footprintSize(e);
  const std::uint32_t key = motionActorKey(w, id);
  SavedActorMotion* m = motionFor(w, id);
  bool released = false;
  footprintAt(packCell(e.X, e.Y), size, [&](std::int32_t x, std::int32_t y) {
    if (x > 255 || y > 255) return true;
    const auto k = static_cast<std::uint16_t>(x | y << 8);
    SavedActorCell* c = recordAt(w, k);
    if (c == nullptr) return true;
    SavedActorSlot& slot = layerSlot(*c, air);
    if (!slot.Bound || slot.Entity != id) return true;
    slot = SavedActorSlot{};
    putSlotCopy(*c, air, 0);
    syncCurrentCellActor(w, k, air, 0, 0, false);
    if (payloadEmpty(*c) && m != nullptr) {
      m->Issue = "original empty cell deletion and baseline restoration are not executed";
    }
    released = true;
    return true;
  });
  footprintAt(cell, size, [&](std::int32_t x, std::int32_t y) {
    const auto k = static_cast<std::uint16_t>(x | y << 8);
    SavedActorCell* c = recordAt(w, k);
    if (c == nullptr) return true;
    layerSlot(*c, air) = SavedActorSlot{.Key = key, .Entity = id, .Bound = true};
    putSlotCopy(*c, air, key);
    syncCurrentCellActor(w, k, air, key, id, true);
    return true;
  });
  return released;
}

void refreshMotionBlocks(World& w, std::size_t row, std::span<const std::uint16_t> cells) {
  const Entity& e = w.entities[row];
  if (w.savedCellPlanes) {
    refreshPlaneMotionReservations(w, row, cells);
    return;
  }
  if (!w.savedMotion) return;
  const std::int32_t size = footprintSize(e);
  const bool air = layerOf(e) == 1;
  const std::uint8_t bit = air ? 0x80 : 0x40;
  auto& blocks = w.savedMotion->Blocks;
  const auto blockAt = [&](std::uint16_t k) {
    const auto it =
        std::lower_bound(blocks.begin(), blocks.end(), k,
                         [](const SavedActorBlock& b, std::uint16_t c) { return b.Cell < c; });
    return it != blocks.end() && it->Cell == k ? &*it : nullptr;
  };
  // The blocks under the listed cells' footprints, each once, in block order.
  std::vector<SavedActorBlock*> covered;
  for (const std::uint16_t anchor : cells) {
    footprintAt(anchor, size, [&](std::int32_t x, std::int32_t y) {
      if (x > 255 || y > 255) return true;
      SavedActorBlock* b = blockAt(static_cast<std::uint16_t>(x | y << 8));
      if (b != nullptr && std::find(covered.begin(), covered.end(), b) == covered.end()) {
        covered.push_back(b);
      }
      return true;
    });
  }
  std::sort(covered.begin(), covered.end());
  for (SavedActorBlock* b : covered) {
    const SavedActorCell* c = motionCell(w, b->Cell);
    if (c == nullptr) continue;
    const SavedActorSlot& slot = air ? c->Air : c->Ground;
    bool held = currentMotionSlot(w, slot.Key, slot.Entity, slot.Bound);
    for (const SavedActorMotion& other : w.savedMotion->Motions) {
      if (held) break;
      const std::int64_t i = indexOfEntity(w.entities, other.Entity);
      if (i < 0 || (layerOf(w.entities[static_cast<std::size_t>(i)]) == 1) != air) continue;
      held = motionReserves(w, other, b->Cell & 0xFF, b->Cell >> 8);
    }
    b->Dyn = static_cast<std::uint8_t>(held ? (b->Dyn | bit) : (b->Dyn & ~bit));
  }
  SavedActorMotion* m = motionFor(w, e.ID);
  if (m == nullptr) return;
  footprintAt(packCell(e.X, e.Y), size, [&](std::int32_t x, std::int32_t y) {
    if (x > 255 || y > 255) return true;
    const auto k = static_cast<std::uint16_t>(x | y << 8);
    if (motionCell(w, k) == nullptr) return true;
    if (blockAt(k) == nullptr) {
      m->Issue = "current actor occupancy requires an unrepresented block delta";
    }
    return true;
  });
}

bool advanceSavedMotion(World& w, RouteScratch& s, std::size_t row) {
  const EntityID id = w.entities[row].ID;
  SavedActorMotion* m = motionFor(w, id);
  if (m == nullptr || !m->Current) return false;
  if (!m->Active) {
    const bool turned = advanceSavedTurn(w, row, *m);
    m = motionFor(w, id);
    if (turned && !m->Current) {
      std::vector<std::uint16_t> list{m->Position.Cell};
      noteAnchor(list, moverWord(*m, mover::kStepCell));
      noteAnchor(list, moverWord(*m, mover::kStrideBlock));
      refreshMotionBlocks(w, row, list);
      occupy(w, s);
    }
    return turned;
  }

  const bool compatible = m->Issue.empty() && NativeStrideCompatible(*m);
  m->ActorAction = 1;
  const SavedActorPosition old = m->Position;
  std::vector<std::uint16_t> refresh{old.Cell};
  noteAnchor(refresh, moverWord(*m, mover::kOrderTarget));
  noteAnchor(refresh, moverWord(*m, mover::kStepCell));
  noteAnchor(refresh, moverWord(*m, mover::kStrideBlock));
  // The counts of every cell this step can touch, taken out now and put back once it is done.
  std::vector<std::uint16_t> anchors = refresh;

  const std::int32_t fx0 =
      256 * (old.Cell & 0xFF) + old.FineX + static_cast<std::int8_t>(m->Mover[mover::kStrideStepX]);
  const std::int32_t fy0 =
      256 * (old.Cell >> 8) + old.FineY + static_cast<std::int8_t>(m->Mover[mover::kStrideStepY]);
  std::int32_t fx = fx0;
  const std::int32_t fy = fy0;
  if ((moverWord(*m, mover::kStrideDirection) | 4) == 5 && fx % 256 == 0 && fy % 256 == 0) --fx;
  const auto cell = static_cast<std::uint16_t>((fy & 0xFF00) | ((fx >> 8) & 0xFF));
  const auto fine_x = static_cast<std::uint8_t>(fx & 0xFF);
  const auto fine_y = static_cast<std::uint8_t>(fy & 0xFF);
  const std::uint32_t elapsed = moverWord(*m, mover::kStrideElapsed) + 1u;
  const bool done = elapsed >= moverWord(*m, mover::kStrideTotal);
  anchors.push_back(cell);
  const std::string_view refusal =
      cell != old.Cell ? motionBoundaryIssue(w, s, row, cell) : std::string_view{};
  addAnchorCounts(w, s, w.entities[row], anchors, -1);
  if (!refusal.empty()) {
    m->Active = false;
    m->Issue = std::string(refusal);
    addAnchorCounts(w, s, w.entities[row], anchors, 1);
    return true;
  }
  const std::uint64_t epoch = w.motionEpoch;

  if (cell != old.Cell) {
    if (!compatible) putMoverWord(*m, mover::kStrideBlock, old.PackedCell);
    if (moveMotionSlots(w, row, cell)) {
      m = motionFor(w, id);
      putMoverWord(*m, mover::kSecondCell, old.Cell);
      m->Mover[mover::kSecondCell + 2] = old.FineX;
      m->Mover[mover::kSecondCell + 3] = old.FineY;
    }
    m = motionFor(w, id);
    putMoverWord(*m, mover::kPostCell, cell);
    m->Mover[mover::kPostCell + 2] = fine_x;
    m->Mover[mover::kPostCell + 3] = fine_y;
    if (m->Issue.empty() && !compatible) m->Issue = std::string(kBoundarySpeedIssue);
    if (!w.savedCellPlanes) requestFootprintCasts(w, row, cell & 0xFF, cell >> 8);
    m = motionFor(w, id);
  }
  m->Position.Cell = m->Position.PackedCell = cell;
  m->Position.FineX = done ? 0x80 : fine_x;
  m->Position.FineY = done ? 0x80 : fine_y;
  w.entities[row].X = cell & 0xFF;
  w.entities[row].Y = cell >> 8;
  putMoverWord(*m, mover::kStrideElapsed, static_cast<std::uint16_t>(elapsed));

  if (done) {
    m->Active = false;
    m->ActorAction = 0;
    for (const std::size_t at : {mover::kStrideRate, mover::kStrideTotal, mover::kStrideElapsed,
                                 mover::kStepCell, mover::kStrideBlock}) {
      putMoverWord(*m, at, 0);
    }
    if (SavedActorOrder* order = savedOrder(w, id)) order->Raw[9] = 0;
    const bool turn = moverTurnPending(*m);
    if (turn && m->Mover[mover::kRate] == 0 && m->Issue.empty()) {
      m->Issue = "centered original turn has zero RotationSpeed";
    }
    if (!m->Issue.empty() || turn || !beginSavedRouteContinuation(w, row, *m)) {
      m->DynamicRoute.clear();
    }
    m = motionFor(w, id);
  }
  refresh.push_back(cell);
  refreshMotionBlocks(w, row, refresh);
  if (w.motionEpoch != epoch) {
    // The motion stopped driving its unit: the unit's whole footprint counts natively now.
    occupy(w, s);
  } else {
    addAnchorCounts(w, s, w.entities[row], anchors, 1);
  }
  return true;
}

bool beginSavedRouteContinuation(World& w, std::size_t row, SavedActorMotion& m) {
  Entity& e = w.entities[row];
  const std::uint16_t here = packCell(e.X, e.Y);
  // The dynamic route first; the static one when the dynamic has nothing beyond this cell.
  const std::vector<std::uint16_t>* chosen = nullptr;
  std::size_t skip = 0;
  for (const auto* list : {&m.DynamicRoute, &m.StaticRoute}) {
    std::size_t lead = 0;
    while (lead < list->size() && (*list)[lead] == here) ++lead;
    if (lead < list->size()) {
      chosen = list;
      skip = lead;
      break;
    }
  }
  if (chosen == nullptr) return false;
  const std::uint16_t first = chosen->front();
  if (std::max(std::abs((first & 0xFF) - e.X), std::abs((first >> 8) - e.Y)) > 2) return false;
  std::vector<Cell>& route = w.routes[row];
  route.clear();
  for (std::size_t i = skip; i < chosen->size(); ++i) {
    route.push_back(Cell{(*chosen)[i] & 0xFF, (*chosen)[i] >> 8});
  }
  m.Current = false;
  m.Active = false;
  m.Issue = "native movement continues the imported route";
  ++w.motionEpoch;
  const Cell last = route.back();
  cancelTurnForTargetChange(w, row, last.X, last.Y);
  Entity& u = w.entities[row];
  u.HasTarget = true;
  u.TargetX = last.X;
  u.TargetY = last.Y;
  return true;
}

}  // namespace vellmark::sim
