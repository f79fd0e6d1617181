#include "sim/groupservices.h"

#include "sim/attack.h"
#include "sim/notyet.h"
#include "sim/orders.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {

void standDown(World& w, std::size_t row) {
  Entity& e = w.entities[row];
  e.PendingAttackTarget = 0;
  e.PendingAttackTargetKind = 0;
  e.HasPendingAttackTarget = false;
  if (!e.HasAttackTarget) {
    if (!e.HasTarget) return;
    clearAllOrders(e);
    clearOrder(w, row);
    return;
  }
  if (e.AttackPhase != 0) {
    clearOrder(w, row);
    Entity& m = w.entities[row];
    m.TargetX = m.X;
    m.TargetY = m.Y;
    m.HasTarget = true;
    return;
  }
  clearAllOrders(e);
  clearOrder(w, row);
}

void releaseAttack(World& w, std::size_t row) {
  Entity& e = w.entities[row];
  if (e.PendingOrder.Kind > 1 || !e.HasAttackTarget) return;
  releaseBetweenCycles(e, 1);
  clearOrder(w, row);
}

void walkToCell(World& w, std::size_t row, std::int32_t x, std::int32_t y, bool pursuing) {
  const Entity& e = w.entities[row];
  if (e.HasAttackTarget && !(pursuing && e.PursuitIdle)) return;
  if (e.X == x && e.Y == y) return;
  clearOrder(w, row);
  Entity& m = w.entities[row];
  m.TargetX = x;
  m.TargetY = y;
  m.HasTarget = true;
}

Status holdStrikeWindow(World& w, std::size_t row, bool keep) {
  Entity& e = w.entities[row];
  if (!keep && e.HasAttackTarget) {
    if (e.AttackTargetKind == 1) {
      releaseAttack(w, row);
    } else {
      e.AcquirePursuit = false;
      e.PursuitIdle = true;
      e.Pursuit = PursuitSearch{};
    }
  }
  const Entity& now = w.entities[row];
  if (now.HasAttackTarget && !now.PursuitIdle) return {};
  const SavedActorOrder* o = savedOrder(w, now.ID);
  if (o && o->Strike.Held) {
    const std::uint16_t away = o->Strike.Away;
    walkToCell(w, row, away & 0xFF, away >> 8, true);
    if (w.entities[row].HasTarget) syncSavedDestination(w, row);
  } else if (now.HasTarget) {
    clearOrder(w, row);
  }
  return {};
}

}  // namespace vellmark::sim
