#include "sim/retreat.h"

#include <algorithm>

#include "gofmt/gofmt.h"
#include "sim/acquisition.h"
#include "sim/attack.h"
#include "sim/casting.h"
#include "sim/grouppass.h"
#include "sim/groupservices.h"
#include "sim/movement_services.h"
#include "sim/orders.h"
#include "sim/tick.h"
#include "sim/traversal.h"
#include "sim/turn.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

constexpr std::uint8_t kScrollStarted = 2;

RetreatContinuation freshContinuation(const World& w, std::size_t row) {
  return RetreatContinuation{.Known = true, .Progress = admission(w, row).busy};
}

bool hasPendingOrder(const Entity& e) {
  return e.PendingOrder.Kind != 0;
}

}  // namespace

bool castHoldsWaiting(const World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  const OrderState s = orderState(w, e);
  if (s.book != 0) return true;
  if (hasPendingOrder(e)) return s.castWait || s.scroll == kScrollStarted;
  return castHolds(w, row);
}

Status retreatOrder(World& w, const std::vector<Command>& commands, std::size_t first,
                    std::vector<char>& handled) {
  const Command& c = commands[first];
  const std::int64_t lead = indexOfEntity(w.entities, c.Entity);
  bool valid = lead >= 0 && c.Player >= 1 && c.Player <= 49;
  if (valid) {
    const Entity& e = w.entities[static_cast<std::size_t>(lead)];
    valid = c.Player == e.Owner && Alive(e) && !e.OffMap;
  }
  std::vector<std::size_t> units;
  std::size_t counted = 0;
  for (std::size_t j = first; j < commands.size(); ++j) {
    const Command& o = commands[j];
    if (o.Kind != c.Kind || o.Group != c.Group) continue;
    handled[j] = 1;
    ++counted;
    if (!valid || counted > kRetreatBatch || o.Player != c.Player) continue;
    const std::int64_t i = indexOfEntity(w.entities, o.Entity);
    if (i < 0) continue;
    const auto row = static_cast<std::size_t>(i);
    const Entity& e = w.entities[row];
    if (!Alive(e) || e.OffMap || e.Owner != c.Player) continue;
    if (std::find(units.begin(), units.end(), row) == units.end()) units.push_back(row);
  }
  VM_CHECK(commandGroup(w, units, 0, 0, 0));
  for (std::size_t row : units) {
    if (orderState(w, w.entities[row]).scroll != kScrollStarted) {
      VM_TRY(bool cancelled, cancelScroll(w, row));
      (void)cancelled;
    }
    VM_CHECK(dropCastApproach(w, row));
    VM_CHECK(clearEscort(w, row));
    Entity& e = w.entities[row];
    e.PendingOrder = PendingOrder{};
    e.ActorState = kRetreatState;
    e.Retreat = freshContinuation(w, row);
    e.GroupSpeed = 0;
    clearOrder(w, row);
    if (!castHolds(w, row)) clearTurn(w.entities[row]);
    Entity& m = w.entities[row];
    if (m.AttackPhase == 0) clearAllOrders(m);
    VM_CHECK(syncSavedActorCommand(w, row));
  }
  return {};
}

void ensureRetreatContinuation(World& w, std::size_t row) {
  if (!w.entities[row].Retreat.Known) w.entities[row].Retreat = freshContinuation(w, row);
}

bool retreatProgressBusy(const World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  if (e.Retreat.Known) return e.Retreat.Progress != 0;
  return e.Transit != 0 || e.AttackPhase != 0 || castHolds(w, row) || stoneCursed(w, row);
}

RetreatHostiles retreatHostiles(const World& w, std::size_t row) {
  RetreatHostiles h;
  h.rows = withdrawalHostiles(w, row, fleeBlockRadiusOf(w, row) + w.game.fleeSightExtra);
  h.living = anyLiving(w, h.rows);
  return h;
}

bool executorActive(const World& w, std::size_t row, bool fallback) {
  const Entity& e = w.entities[row];
  if (e.Owner == 1) return true;
  if (const std::optional<std::size_t> g = savedGroupOf(w, e.ID)) {
    return w.savedGroups->Groups[*g].AI[69] != 0 || w.safeMode;
  }
  return fallback;
}

Status armRetreat(World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  if (e.OffMap || e.Owner == 0 || hasPendingOrder(e)) return {};
  ensureRetreatContinuation(w, row);
  const RetreatHostiles near = retreatHostiles(w, row);
  if (!near.living) {
    if (!retreatProgressBusy(w, row)) return acquireStanding(w, row);
    return {};
  }
  VM_TRY(bool cast, teleportEscape(w, row, near.rows, w.entities[row].ScanRange + 1, true));
  if (cast) return {};
  const std::optional<Cell> cell = fleeCellAt(w, row, near.rows, 3);
  if (!cell) return {};
  RetreatContinuation& r = w.entities[row].Retreat;
  r.Pending = true;
  r.X = cell->X;
  r.Y = cell->Y;
  if (r.Progress == 0 && executorActive(w, row, w.entities[row].Owner != 0)) {
    return dispatchRetreatPending(w, row);
  }
  return {};
}

Status dispatchRetreatPending(World& w, std::size_t row) {
  if (!w.entities[row].Retreat.Pending) return {};
  Entity& e = w.entities[row];
  e.Retreat.Pending = false;
  clearAllOrders(e);
  clearOrder(w, row);
  Entity& m = w.entities[row];
  m.TargetX = m.Retreat.X;
  m.TargetY = m.Retreat.Y;
  m.HasTarget = true;
  VM_CHECK(refusedFleeTail(w, row));
  Entity& after = w.entities[row];
  if (after.HasAttackTarget) {
    after.Retreat.Progress = 1;
    after.Retreat.Counter = 0;
    after.Retreat.Complete = false;
  }
  return {};
}

Status retreatFailureTail(World& w, std::size_t row) {
  RetreatContinuation& r = w.entities[row].Retreat;
  if (!r.Failure) return {};
  r.Pending = false;
  r.Failure = false;
  return answerRefusedRoute(w, row, 3);
}

bool consumeRetreatProgress(World& w, std::size_t row) {
  const std::uint8_t progress = w.entities[row].Retreat.Progress;
  if (progress == 0) return false;
  const Entity& e = w.entities[row];
  const auto counter = static_cast<std::uint8_t>(e.Retreat.Counter + 1);
  bool over = false;
  switch (progress) {
    case 1:
      over = counter > 2 && e.Retreat.Complete;
      break;
    case 2:
      over = !castHoldsWaiting(w, row) && counter > 2;
      break;
    case 3:
      over = e.Transit == 0 && !motionActive(w, e.ID);
      break;
    case 4:
      over = !stoneCursed(w, row);
      break;
    default:
      break;
  }
  RetreatContinuation& r = w.entities[row].Retreat;
  r.Counter = counter;
  if (!over) return false;
  r.Progress = 0;
  r.Complete = false;
  return true;
}

Result<bool> stepRetreatExecutor(World& w, std::size_t row) {
  {
    const Entity& e = w.entities[row];
    if (hasPendingOrder(e) && e.Retreat.Known) {
      if (!Alive(e) || e.OffMap) return false;
      if (consumeRetreatProgress(w, row)) return true;
      const Entity& m = w.entities[row];
      return m.Retreat.Progress != 0 && m.AttackPhase == 0;
    }
    if (e.ActorState != kRetreatState) {
      w.entities[row].Retreat = RetreatContinuation{};
      return false;
    }
    if (!Alive(e) || e.OffMap) return false;
  }
  ensureRetreatContinuation(w, row);
  const std::uint8_t p = w.entities[row].Retreat.Progress;
  if (p == 0 && !executorActive(w, row, w.entities[row].Owner != 0)) return false;
  if (motionCurrent(w, w.entities[row].ID)) {
    if (std::uint8_t* mover = motionMover(w, w.entities[row].ID); mover && mover[152] != 0) {
      w.entities[row].Retreat.Failure = true;
      mover[152] = 0;
    }
  }
  bool r = false;
  if (p != 0) {
    r = consumeRetreatProgress(w, row);
    Entity& e = w.entities[row];
    if (r && e.AttackPhase == 0 && (e.Retreat.Pending || !e.AcquirePursuit)) clearActiveAttack(e);
  } else {
    VM_CHECK(dispatchRetreatPending(w, row));
    Entity& e = w.entities[row];
    if (!e.Retreat.Pending) {
      if (!e.AcquirePursuit) {
        clearActiveAttack(e);
      } else if (e.HasAttackTarget) {
        e.Retreat.Progress = 1;
        e.Retreat.Counter = 0;
        e.Retreat.Complete = false;
      }
    }
  }
  VM_CHECK(retreatFailureTail(w, row));
  return r && w.entities[row].Retreat.Progress == 0;
}

namespace {

// The units whose executor ran in the last executor phase of this thread, for the movement
// step of the same tick, which the tick does not hand the flags.
struct ExecutorRun {
  const World* world = nullptr;
  std::uint64_t tick = 0;
  std::vector<EntityID> ids;  // ascending
};
ExecutorRun& executorRun() {
  thread_local ExecutorRun run;
  return run;
}

}  // namespace

bool retreatRanWithTarget(const World& w, std::size_t row) {
  const ExecutorRun& run = executorRun();
  const Entity& e = w.entities[row];
  return run.world == &w && run.tick == w.tick && e.HasAttackTarget &&
         std::binary_search(run.ids.begin(), run.ids.end(), e.ID);
}

Result<std::vector<char>> stepRetreatExecutors(World& w) {
  ExecutorRun& run = executorRun();
  run.world = &w;
  run.tick = w.tick;
  run.ids.clear();
  std::vector<char> ran;  // made on the first unit that ran: a quiet tick allocates nothing
  for (std::size_t i = 0, n = w.entities.size(); i < n && i < w.entities.size(); ++i) {
    VM_TRY(bool r, stepRetreatExecutor(w, i));
    const Entity& e = w.entities[i];
    const bool waiting_fight = !hasPendingOrder(e) && e.ActorState == kRetreatState &&
                               e.Retreat.Known && e.Retreat.Progress == 0 && e.HasAttackTarget &&
                               (e.Retreat.Pending || !e.AcquirePursuit);
    if (!r && !waiting_fight) continue;
    if (ran.empty()) ran.assign(n, 0);
    ran[i] = 1;
    run.ids.push_back(e.ID);
  }
  return ran;
}

std::optional<Error> tacticalFault(const World& w) {
  if (w.actorTraversal) {
    World copy = w;
    if (Status st = RestoreActorTraversal(copy, *w.actorTraversal); !st) return st.error();
  }
  for (const Entity& e : w.entities) {
    const RetreatContinuation& r = e.Retreat;
    if (r == RetreatContinuation{}) continue;
    const bool inside = r.X >= 0 && r.Y >= 0 && r.X < w.bounds.Width && r.Y < w.bounds.Height;
    if (!r.Known || r.Progress > 4 || (e.ActorState != kRetreatState && !hasPendingOrder(e)) ||
        (r.Pending && !inside)) {
      return gofmt::errorf("sim: invalid Retreat continuation for actor %d", e.ID);
    }
  }
  return std::nullopt;
}

}  // namespace vellmark::sim
