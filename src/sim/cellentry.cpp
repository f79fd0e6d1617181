#include "sim/cellentry.h"

#include <algorithm>

#include "gofmt/gofmt.h"
#include "sim/cellrecords.h"
#include "sim/lifestate.h"
#include "sim/motions.h"
#include "sim/movement_services.h"
#include "sim/notyet.h"
#include "sim/occupancy.h"
#include "sim/presence.h"
#include "sim/script.h"
#include "sim/scripts.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

using gofmt::errorf;

constexpr std::uint16_t tailKey(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint16_t>((static_cast<std::uint32_t>(y) & 0xFF) << 8 |
                                    (static_cast<std::uint32_t>(x) & 0xFF));
}

bool byteCell(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint32_t>(x) <= 255 && static_cast<std::uint32_t>(y) <= 255;
}

bool onMap(const World& w, std::int32_t x, std::int32_t y) {
  return x >= 0 && y >= 0 && x < w.bounds.Width && y < w.bounds.Height;
}

// The position of the key's tail in the sorted list, or where it would go.
std::size_t tailSlot(const World& w, std::uint16_t key) {
  const auto it =
      std::lower_bound(w.cellTails.begin(), w.cellTails.end(), key,
                       [](const detail::CellTail& t, std::uint16_t k) { return t.Key < k; });
  return static_cast<std::size_t>(it - w.cellTails.begin());
}

const detail::CellTail* tailAt(const World& w, std::uint16_t key) {
  const std::size_t i = tailSlot(w, key);
  return i < w.cellTails.size() && w.cellTails[i].Key == key ? &w.cellTails[i] : nullptr;
}

// The tail bytes the set-tail instant writes, by the profile's cellTail rule.
TailBytes firstGameCellTailBytes(const ScriptInstant& in) {
  const auto& a = in.Args;
  return {static_cast<std::uint8_t>(a[0]),
          static_cast<std::uint8_t>(a[1]),
          0,
          static_cast<std::uint8_t>(a[3]),
          0,
          static_cast<std::uint8_t>(a[3])};
}

TailBytes targetedCellTailBytes(const ScriptInstant& in) {
  const auto& a = in.Args;
  const auto b = [](std::int32_t v) { return static_cast<std::uint8_t>(v); };
  if (a[4] == 0) return {b(a[0]), b(a[1]), b(a[2]), b(a[3]), b(a[2]), b(a[3])};
  return {b(a[0]), b(a[1]), b(a[4]), b(a[5]), b(a[6]), b(a[7])};
}

constexpr std::array<TailBytes (*)(const ScriptInstant&), 2> kCellTailForms = {
    firstGameCellTailBytes, targetedCellTailBytes};

TailBytes cellTailForm(const World& w, const ScriptInstant& in) {
  return kCellTailForms[w.game.cellTail == 0 ? 0 : 1](in);
}

// The cell-event rows: row 0 handles nothing, row 1 is both games' traps and teleports.
struct CellEventRow {
  bool (*handlesTail)(const World&, const TailBytes&);
  void (*onArrival)(World&, std::size_t);
  bool (*isCellTeleport)(const World&, const detail::ScriptCast&);
  Status (*repair)(World&);
};

bool noTailHandled(const World&, const TailBytes&) {
  return false;
}
void noArrival(World&, std::size_t) {}
bool noCellTeleport(const World&, const detail::ScriptCast&) {
  return false;
}
Status noCellRepair(World&) {
  return {};
}

bool tailIsTeleport(const World& w, const TailBytes& b) {
  return b[0] == teleportSpell(w);
}

void castArrivalTeleport(World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  if (e.Domain >= 2) return;
  const std::optional<TailBytes> tail = cellTailOf(w, e.X, e.Y);
  if (!tail || (*tail)[0] != teleportSpell(w)) return;
  const TailBytes& b = *tail;
  if (w.game.cellMoveSkipsOrigin && b[4] == 0 && b[5] == 0) return;
  w.casts.push_back(detail::ScriptCast{.FromX = static_cast<std::uint8_t>(e.X),
                                       .FromY = static_cast<std::uint8_t>(e.Y),
                                       .ToX = b[4],
                                       .ToY = b[5],
                                       .Spell = b[0],
                                       .Power = b[1],
                                       .Target = e.ID,
                                       .AtUnit = true});
}

bool castIsTeleport(const World& w, const detail::ScriptCast& c) {
  return c.AtUnit && c.Spell == teleportSpell(w) && (c.ToX != 0 || c.ToY != 0);
}

Status repairRelocatingCellEvents(World& w) {
  if (!w.script || w.game.cellTail == 0) return {};
  for (const ScriptInstant& in : w.script->Instants()) {
    if (in.Op != 25) continue;
    const std::uint16_t key = tailKey(in.Args[2], in.Args[3]);
    const detail::CellTail* t = tailAt(w, key);
    if (t == nullptr || t->Bytes != firstGameCellTailBytes(in)) continue;
    VM_CHECK(writeCellTail(w, key, cellTailForm(w, in)));
  }
  return {};
}

constexpr std::array<CellEventRow, 2> kCellEventRows = {{
    {noTailHandled, noArrival, noCellTeleport, noCellRepair},
    {tailIsTeleport, castArrivalTeleport, castIsTeleport, repairRelocatingCellEvents},
}};

const CellEventRow& cellEventRow(const World& w) {
  return kCellEventRows[w.game.cellEvent == 1 ? 1 : 0];
}

// The game-form cell record of a cell would carry its tail too; the only refusal of a write, so
// a list of writes is checked once before the first.
bool inFootprint(const Entity& e, std::int32_t x, std::int32_t y) {
  const std::int32_t s = footprintSize(e);
  return e.X <= x && x < e.X + s && e.Y <= y && y < e.Y + s;
}

}  // namespace

Status DeclareCellTails(World& w, std::span<const CellTail> tails) {
  for (const CellTail& t : tails) {
    if (!byteCell(t.X, t.Y)) {
      return errs::fail(
          errorf("sim: cell-tail position (%d,%d) exceeds byte coordinates", t.X, t.Y));
    }
    if (t.X >= w.bounds.Width || t.Y >= w.bounds.Height) {
      return errs::fail(errorf("sim: cell-tail position (%d,%d) is outside the world", t.X, t.Y));
    }
  }
  for (const CellTail& t : tails) {
    const std::size_t index = static_cast<std::size_t>(t.Y) * w.bounds.Width + t.X;
    if ((w.grid[index] & 0x01) != 0) continue;
    VM_CHECK(writeCellTail(w, tailKey(t.X, t.Y), t.Bytes));
  }
  return {};
}

Status ImportOriginalCellTails(World& w, std::span<const CellTail> tails) {
  for (const CellTail& t : tails) {
    if (!byteCell(t.X, t.Y)) {
      return errs::fail(
          errorf("sim: saved cell-tail position (%d,%d) exceeds byte coordinates", t.X, t.Y));
    }
  }
  for (const CellTail& t : tails) VM_CHECK(writeCellTail(w, tailKey(t.X, t.Y), t.Bytes));
  return {};
}

std::vector<CellTail> CellTails(const World& w) {
  std::vector<CellTail> out;
  out.reserve(w.cellTails.size());
  for (const detail::CellTail& t : w.cellTails) {
    out.push_back({.X = t.Key & 0xFF, .Y = t.Key >> 8, .Bytes = t.Bytes});
  }
  return out;
}

Status writeCellTail(World& w, std::uint16_t key, const TailBytes& bytes) {
  const std::size_t i = tailSlot(w, key);
  if (i < w.cellTails.size() && w.cellTails[i].Key == key) {
    w.cellTails[i].Bytes = bytes;
  } else {
    w.cellTails.insert(w.cellTails.begin() + static_cast<std::ptrdiff_t>(i),
                       detail::CellTail{.Key = key, .Bytes = bytes});
  }
  syncSavedCellTail(w, key, bytes);
  return {};
}

void removeCellTail(World& w, std::uint16_t key) {
  const std::size_t i = tailSlot(w, key);
  if (i < w.cellTails.size() && w.cellTails[i].Key == key) {
    w.cellTails.erase(w.cellTails.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

std::optional<TailBytes> cellTailOf(const World& w, std::int32_t x, std::int32_t y) {
  if (!byteCell(x, y)) return std::nullopt;
  const detail::CellTail* t = tailAt(w, tailKey(x, y));
  if (t == nullptr) return std::nullopt;
  return t->Bytes;
}

std::uint8_t teleportSpell(const World& w) {
  return w.game.scriptLimits().Ops == 1 ? 23 : 26;
}

bool isCellTeleport(const World& w, const detail::ScriptCast& c) {
  return cellEventRow(w).isCellTeleport(w, c);
}

Status setCellTail(World& w, const ScriptInstant& in) {
  return writeCellTail(w, tailKey(in.Args[2], in.Args[3]), cellTailForm(w, in));
}

void requestCellCast(World& w, std::size_t row, std::int32_t x, std::int32_t y) {
  const Entity& e = w.entities[row];
  if (e.Domain >= 2 || w.cellTails.empty()) return;
  const std::optional<TailBytes> tail = cellTailOf(w, x, y);
  if (!tail) return;
  const TailBytes& b = *tail;
  if (cellEventRow(w).handlesTail(w, b)) return;
  // 26 is the first game's teleport: never a trap in either game.
  if (b[0] == 0 || b[0] == 26) return;
  if (!w.Spell(b[0]).second) return;
  w.casts.push_back(detail::ScriptCast{.FromX = b[2],
                                       .FromY = b[3],
                                       .ToX = 0,
                                       .ToY = 0,
                                       .Spell = b[0],
                                       .Power = b[1],
                                       .Target = e.ID,
                                       .AtUnit = true});
}

void requestFootprintCasts(World& w, std::size_t row, std::int32_t x, std::int32_t y) {
  const std::int32_t s = footprintSize(w.entities[row]);
  for (std::int32_t j = 0; j < s; ++j) {
    for (std::int32_t k = 0; k < s; ++k) requestCellCast(w, row, x + k, y + j);
  }
}

void enterCell(World& w, std::size_t row) {
  cellEventRow(w).onArrival(w, row);
}

std::pair<std::vector<std::size_t>, std::vector<std::size_t>> cellLayerOccupants(const World& w,
                                                                                 std::int32_t x,
                                                                                 std::int32_t y) {
  std::pair<std::vector<std::size_t>, std::vector<std::size_t>> out;
  // Units a game-form motion drives are found through the cell's slots.
  if (x >= 0 && y >= 0 && x < 256 && y < 256) {
    if (const SavedActorCell* c = motionCell(w, tailKey(x, y))) {
      for (const bool air : {false, true}) {
        const SavedActorSlot& slot = air ? c->Air : c->Ground;
        if (!currentMotionSlot(w, slot.Key, slot.Entity, slot.Bound)) continue;
        const std::int64_t i = indexOfEntity(w.entities, slot.Entity);
        if (i >= 0) (air ? out.second : out.first).push_back(static_cast<std::size_t>(i));
      }
    }
  }
  const std::size_t n = w.entities.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Entity& e = w.entities[i];
    if (!inFootprint(e, x, y) || motionCurrent(w, e.ID) || !counted(e)) continue;
    (e.Domain == 2 ? out.second : out.first).push_back(i);
  }
  return out;
}

bool attachFootprint(World& w, std::size_t row, std::int32_t x, std::int32_t y) {
  const Entity& e = w.entities[row];
  if (!terrainOpenSize(w, e.Domain, footprintSize(e), x, y)) return false;
  requestFootprintCasts(w, row, x, y);
  return placementOpen(w, row, x, y);
}

bool relocateActor(World& w, std::size_t row, std::int32_t x, std::int32_t y,
                   CastObservation* observer) {
  const std::int32_t from_x = w.entities[row].X;
  const std::int32_t from_y = w.entities[row].Y;
  if (!attachFootprint(w, row, x, y)) return false;
  w.entities[row].X = x;
  w.entities[row].Y = y;
  invalidateActorMotion(w, w.entities[row].ID, "native teleport supersedes original movement");
  Entity& e = w.entities[row];
  e.Stride = NativeStride{};
  e.HasTarget = false;
  e.Stall = 0;
  e.Walk = WalkRefresh{};
  w.routes[row].clear();
  if (observer) {
    observer->relocations.push_back(Relocation{
        .Caster = e.ID, .Owner = e.Owner, .FromX = from_x, .FromY = from_y, .ToX = x, .ToY = y});
  }
  return true;
}

Result<bool> finishCellMove(World& w, std::size_t row, std::int32_t x, std::int32_t y,
                            CastObservation* observer) {
  if (!relocateActor(w, row, x, y, observer)) return false;
  const CellMoveStand stand = w.game.cellMoveStand;
  if (stand.state != 0) VM_CHECK(standScriptedUnit(w, row, stand.state, stand.destination));
  return true;
}

Status relocateOnCellEvent(World& w, CastObservation* observer, const detail::ScriptCast& c) {
  const std::int64_t i = indexOfEntity(w.entities, c.Target);
  if (i < 0) return {};
  const auto row = static_cast<std::size_t>(i);
  const Entity& e = w.entities[row];
  if (!Alive(e) || e.OffMap || !inFootprint(e, c.FromX, c.FromY)) return {};
  VM_TRY(const bool moved, finishCellMove(w, row, c.ToX, c.ToY, observer));
  static_cast<void>(moved);
  return {};
}

Status teleportCellOccupants(World& w, CastObservation* observer, std::int32_t from_x,
                             std::int32_t from_y, std::int32_t to_x, std::int32_t to_y) {
  if (!onMap(w, from_x, from_y) || !onMap(w, to_x, to_y)) return {};
  auto [ground, air] = cellLayerOccupants(w, from_x, from_y);
  ground.insert(ground.end(), air.begin(), air.end());
  for (const std::size_t row : ground) {
    const Entity& e = w.entities[row];
    if (!Alive(e) || e.OffMap) continue;
    // The wanted cell when it is open, else the nearest open one; none leaves the unit.
    const std::optional<Cell> to = nearestOpenCell(w, row, to_x, to_y);
    if (!to || (to->X == e.X && to->Y == e.Y)) continue;
    VM_TRY(const bool moved, finishCellMove(w, row, to->X, to->Y, observer));
    static_cast<void>(moved);
  }
  return {};
}

Status RepairCellEvents(World& w) {
  return cellEventRow(w).repair(w);
}

}  // namespace vellmark::sim
