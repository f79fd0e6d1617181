// Refused routes. Each reason carries four flags: the idle answer's type, whether a failed
// acquisition still ends in the idle answer, whether a retreat waits for the new blow cycle, and
// whether the attack timing from before the answer is kept. The games differ in six places,
// chosen by the `emptyRoute` rule; the reach and the answer after an idle pick live with
// acquisition.
#include "sim/refusedroute.h"

#include "gofmt/gofmt.h"
#include "sim/acquisition.h"
#include "sim/attack.h"
#include "sim/combat.h"
#include "sim/facing.h"
#include "sim/groups.h"
#include "sim/movement_services.h"
#include "sim/players.h"
#include "sim/refusedwalk.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

struct ReasonRow {
  int none_type;
  bool none_on_failed_acquire;
  bool retreat_reset;
  bool restore_timing;
};

constexpr ReasonRow kReasons[4] = {
    {1, true, false, false},   // a refused pursuit
    {0, false, false, false},  // a refused walk
    {2, false, true, false},   // a refused flight
    {2, false, true, true},    // a failed retreat
};

constexpr std::uint8_t kGuardPhase = 11;
constexpr std::uint8_t kRetreatState = 22;

void orderResetNone(SavedActorOrder&) {}
void orderResetPhase(SavedActorOrder& o) {
  o.Raw[raw::kPhase] = 0;
}

bool suppressedFirst(const World& w, std::size_t row) {
  return suppressedAcquirer(w, w.entities[row]);
}
bool suppressedNever(const World&, std::size_t) {
  return false;
}

struct EmptyRouteRow {
  std::uint8_t (*walk_arm)(const World&, std::size_t);
  Status (*none_answer)(World&, std::size_t, int);
  void (*order_reset)(SavedActorOrder&);
  bool (*suppressed)(const World&, std::size_t);
};

constexpr EmptyRouteRow kEmptyRoute[2] = {
    {legacyRefusedWalkArm, answerRefusedNoneByRow, orderResetNone, suppressedFirst},
    {repickRefusedWalkArm, answerRefusedNoneRepick, orderResetPhase, suppressedNever},
};

const EmptyRouteRow& emptyRouteRow(const World& w) {
  return kEmptyRoute[w.game.orders.emptyRoute == 1 ? 1 : 0];
}

// Computer units stand guard again in their order record; the player's await a command.
void idlePhase(const World& w, std::size_t row, SavedActorOrder& o) {
  o.Raw[raw::kPhase] = computerControlledUnit(w, row) ? kGuardPhase : 0;
}

}  // namespace

std::uint8_t refusedWalkArm(const World& w, std::size_t row) {
  return emptyRouteRow(w).walk_arm(w, row);
}

Status answerRefusedNoneByRow(World& w, std::size_t row, int type) {
  if (type == 1) w.entities[row].PursuitIdle = true;
  if (type == 2) {
    clearOrder(w, row);
    clearAllOrders(w.entities[row]);
  }
  if (SavedActorOrder* o = savedOrder(w, w.entities[row].ID)) idlePhase(w, row, *o);
  if (computerControlledUnit(w, row) && w.entities[row].TurnRemaining == 0) stepIdleTurn(w, row);
  return {};
}

Status answerRefusedNoneRepick(World& w, std::size_t row, int) {
  clearOrder(w, row);
  Entity& e = w.entities[row];
  e.AcquirePursuit = false;
  e.PursuitIdle = e.HasAttackTarget && e.AttackTargetKind == 0;
  SavedActorOrder* o = savedOrder(w, e.ID);
  if (o == nullptr) return {};
  idlePhase(w, row, *o);
  if (computerControlledUnit(w, row)) stepIdleTurn(w, row);
  return {};
}

Status answerRefusedRoute(World& w, std::size_t row, int reason) {
  if (reason < 0 || reason > 3) {
    return errs::fail(gofmt::errorf("sim: refused-route reason %d is not one of 0 to 3", reason));
  }
  const ReasonRow& why = kReasons[reason];
  const EmptyRouteRow& rule = emptyRouteRow(w);
  const AttackPhase phase = w.entities[row].AttackPhase;
  const std::int32_t countdown = w.entities[row].AttackCountdown;
  auto restoreTiming = [&] {
    if (!why.restore_timing) return;
    w.entities[row].AttackPhase = phase;
    w.entities[row].AttackCountdown = countdown;
  };
  if (SavedActorOrder* o = savedOrder(w, w.entities[row].ID)) rule.order_reset(*o);

  VM_TRY(std::int64_t victim, reacquisitionVictim(w, row));
  if (victim >= 0) {
    const EntityID id = w.entities[static_cast<std::size_t>(victim)].ID;
    VM_TRY(bool idle, engagementSuppressed(w, row, true));
    if (idle) {
      VM_CHECK(idlePick(w, row, id));
      restoreTiming();
      return {};
    }
  }
  if (victim < 0 || rule.suppressed(w, row)) return rule.none_answer(w, row, why.none_type);
  const EntityID id = w.entities[static_cast<std::size_t>(victim)].ID;
  VM_TRY(bool acquired, orderAcquire(w, row, id));
  if (!acquired && why.none_on_failed_acquire) return rule.none_answer(w, row, why.none_type);
  Entity& e = w.entities[row];
  if (!e.HasAttackTarget) return {};
  restoreTiming();
  if (why.retreat_reset && e.ActorState == kRetreatState) {
    e.Retreat.Progress = 1;
    e.Retreat.Counter = 0;
    e.Retreat.Complete = false;
  }
  return {};
}

}  // namespace vellmark::sim
