// The continuations of game-form order records.
#include "sim/groupcontinue.h"

#include <algorithm>

#include "sim/acquisition.h"
#include "sim/escorts.h"
#include "sim/groupcommands.h"
#include "sim/groupservices.h"
#include "sim/lifestate.h"
#include "sim/movement_services.h"
#include "sim/patrols.h"
#include "sim/retreat.h"
#include "sim/routecore.h"
#include "sim/savedstate.h"
#include "sim/structureuse.h"
#include "sim/turn.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::chebyshev;

namespace {

constexpr std::uint8_t kPhaseIdle = 0;
constexpr std::uint8_t kPhaseWalking = 1;
constexpr std::uint8_t kPhaseCloseIn = 4;
constexpr std::uint8_t kPhaseEngaged = 5;
constexpr std::uint8_t kPhaseGuarding = 11;

std::uint16_t rawCell(const SavedActorOrder& o, std::size_t off) {
  return static_cast<std::uint16_t>(o.Raw[off] | o.Raw[off + 1] << 8);
}
void setRawCell(SavedActorOrder& o, std::size_t off, std::uint16_t cell) {
  o.Raw[off] = static_cast<std::uint8_t>(cell);
  o.Raw[off + 1] = static_cast<std::uint8_t>(cell >> 8);
}
std::int32_t cellX(std::uint16_t c) {
  return c & 0xFF;
}
std::int32_t cellY(std::uint16_t c) {
  return c >> 8;
}

void setPhase(World& w, std::size_t row, std::uint8_t phase) {
  if (SavedActorOrder* o = savedOrder(w, w.entities[row].ID)) o->Raw[raw::kPhase] = phase;
}

bool standsOn(const Entity& e, std::int32_t x, std::int32_t y) {
  return e.X == x && e.Y == y;
}

// The ring element after the cursor's first occurrence, wrapping; the cursor when absent.
std::uint16_t nextInRing(const SavedActorOrder& o, std::uint16_t cursor) {
  const auto it = std::find(o.Patrol.begin(), o.Patrol.end(), cursor);
  if (it == o.Patrol.end()) return cursor;
  return std::next(it) == o.Patrol.end() ? o.Patrol.front() : *std::next(it);
}

// Arrival: the first game asks only that the unit stand on the cell; the second also that it has
// no step in transit and no game-form motion.
bool arrivedFirst(const World&, const Entity&) {
  return true;
}
bool arrivedSecond(const World& w, const Entity& e) {
  return e.Transit == 0 && !motionActive(w, e.ID);
}
constexpr bool (*kArrival[2])(const World&, const Entity&) = {arrivedFirst, arrivedSecond};

Status savedEscort(World& w, std::size_t row) {
  if (castHolds(w, row) || stoneCursed(w, row)) return {};
  {
    SavedActorOrder* o = savedOrder(w, w.entities[row].ID);
    if (!o->Authored) {
      if (o->RepairStage != 0 || !o->EscortBound ||
          !savedEscortBindingValid(w.entities, w.originalDead, *o)) {
        return {};
      }
      Entity& e = w.entities[row];
      e.EscortTarget = o->EscortTarget;
      e.HasEscortTarget = true;
      e.EscortRange = o->Raw[raw::kEscortRange];
      e.ActorState = static_cast<std::uint8_t>(o->State);
    }
  }
  const EscortSubject es = escortSubject(w, row);
  if (!es.ok) return {};
  VM_TRY(const bool stood_down, standDownTerminalEscort(w, row, es.subject));
  if (stood_down) return {};
  const EntityID id = w.entities[row].ID;
  const EntityID subject_id = w.entities[static_cast<std::size_t>(es.subject)].ID;
  const std::uint32_t state = savedOrder(w, id)->State;
  const bool far0 = es.distance > savedOrder(w, id)->Raw[raw::kEscortRange];
  VM_TRY(const bool far, armEscortOrder(w, row, state, far0));
  if (w.entities[row].HasTarget) syncSavedDestination(w, row);
  SavedActorOrder* o = savedOrder(w, id);
  if (!o) return {};
  if (far) {
    o->Raw[raw::kPhase] = kPhaseCloseIn;
    o->Raw[raw::kReach] = o->Raw[raw::kEscortRange];
    const auto g = savedGroupOf(w, id);
    if (o->Authored && g && !w.savedGroups->Groups[*g].Authored) {
      const std::uint32_t key = currentActionKey(w, subject_id, 0);
      setRawWord(*o, raw::kEscortKey, key);
      setRawWord(*o, raw::kEscortKey + 8, key);
    }
    if (o->Raw[raw::kReach] == 0) o->Raw[raw::kReach] = w.entities[row].ScanRange;
  } else if (w.entities[row].EscortOrder == 2) {
    o->Raw[raw::kPhase] = kPhaseGuarding;
  }
  return {};
}

}  // namespace

bool arrivedAt(const World& w, std::size_t row, std::int32_t x, std::int32_t y) {
  const Entity& e = w.entities[row];
  return standsOn(e, x, y) && kArrival[w.game.orders.attackReach == 1 ? 1 : 0](w, e);
}

Status savedMove(World& w, std::size_t row) {
  const SavedActorOrder* o = savedOrder(w, w.entities[row].ID);
  if (!o) return {};
  const std::uint16_t dest = rawCell(*o, raw::kDestination);
  const std::int32_t x = cellX(dest), y = cellY(dest);
  if (x >= w.bounds.Width || y >= w.bounds.Height) return {};
  if (arrivedAt(w, row, x, y)) {
    clearOrder(w, row);
    setPhase(w, row, kPhaseGuarding);
    return acquireStanding(w, row);
  }
  cancelTurnForTargetChange(w, row, x, y);
  const Entity& e = w.entities[row];
  if (!(e.HasTarget && e.TargetX == x && e.TargetY == y)) clearOrder(w, row);
  Entity& m = w.entities[row];
  m.TargetX = x;
  m.TargetY = y;
  m.HasTarget = true;
  setPhase(w, row, kPhaseWalking);
  return {};
}

Status savedGuard(World& w, std::size_t row) {
  SavedActorOrder* o = savedOrder(w, w.entities[row].ID);
  if (!o) return {};
  Entity& e = w.entities[row];
  // Cell 0 is an unset post: the unit guards where it stands.
  if (rawCell(*o, raw::kPost) == 0) setRawCell(*o, raw::kPost, packCell(e.X, e.Y));
  const std::uint16_t post = rawCell(*o, raw::kPost);
  e.PostX = cellX(post);
  e.PostY = cellY(post);
  auto walkHome = [&]() -> Status {
    if (SavedActorOrder* r = savedOrder(w, w.entities[row].ID)) {
      setRawCell(*r, raw::kDestination, post);
    }
    return savedMove(w, row);
  };
  VM_TRY(const bool refused, postRefused(w, row, cellX(post), cellY(post)));
  if (refused) {
    const Entity& g = w.entities[row];
    if (chebyshev(g.X, g.Y, cellX(post), cellY(post)) < g.ScanRange) return {};
    return walkHome();
  }
  VM_TRY(const bool engaged, postEngage(w, row, cellX(post), cellY(post)));
  if (engaged) {
    setPhase(w, row, kPhaseEngaged);
    return {};
  }
  if (standsOn(w.entities[row], cellX(post), cellY(post))) {
    return savedAcquire(w, row, savedOrder(w, w.entities[row].ID));
  }
  return walkHome();
}

Status savedPatrol(World& w, std::size_t row) {
  const EntityID id = w.entities[row].ID;
  {
    SavedActorOrder* o = savedOrder(w, id);
    if (!o) return {};
    const std::uint16_t cursor = rawCell(*o, raw::kCursor);
    if (std::find(o->Patrol.begin(), o->Patrol.end(), cursor) == o->Patrol.end()) return {};
    if (rawWord(*o, raw::kReanchor) != 0) {
      setRawCell(*o, raw::kPost, packCell(w.entities[row].X, w.entities[row].Y));
      setRawWord(*o, raw::kReanchor, 0);
    }
    const std::uint16_t post = rawCell(*o, raw::kPost);
    w.entities[row].PostX = cellX(post);
    w.entities[row].PostY = cellY(post);
  }
  VM_CHECK(savedGuard(w, row));
  SavedActorOrder* o = savedOrder(w, id);
  if (!o) return {};
  const std::uint8_t phase = o->Raw[raw::kPhase];
  if (phase != kPhaseIdle && phase != kPhaseGuarding) return {};
  setRawWord(*o, raw::kReanchor, 1);
  std::uint16_t cursor = rawCell(*o, raw::kCursor);
  if (standsOn(w.entities[row], cellX(cursor), cellY(cursor))) {
    cursor = nextInRing(*o, cursor);
    setRawCell(*o, raw::kCursor, cursor);
  }
  setRawCell(*o, raw::kDestination, cursor);
  return savedMove(w, row);
}

Status savedActorDispatch(World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  if (usesStructure(w, row) || !Alive(e) || e.OffMap) return {};
  const SavedActorOrder* o = savedOrder(w, e.ID);
  if (!o) return {};
  switch (o->State) {
    case 1:
      return savedMove(w, row);
    case 3:
      return savedEngage(w, row);
    case 8:
    case 17:
      return savedEscort(w, row);
    case 10:
      return savedPatrol(w, row);
    case 11:
      return savedGuard(w, row);
    case 12:
      return savedAcquire(w, row, savedOrder(w, e.ID));
    case 22:
      if (!o->Authored) return {};
      VM_CHECK(armRetreat(w, row));
      if (w.entities[row].HasTarget) syncSavedDestination(w, row);
      return {};
    default:
      return {};
  }
}

}  // namespace vellmark::sim
