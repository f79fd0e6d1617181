// Patrols and the actor pass: every 16 ticks each unit on a patrol of its own is armed as a guard
// whose post moves with it, and walks on to the other end when it stands on the one it sought.
#include "sim/patrols.h"

#include <algorithm>

#include "sim/acquisition.h"
#include "sim/combat.h"
#include "sim/grouppass.h"
#include "sim/groups.h"
#include "sim/groupservices.h"
#include "sim/lifestate.h"
#include "sim/movement_services.h"
#include "sim/retreat.h"
#include "sim/routecore.h"
#include "sim/turn.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

constexpr std::uint8_t kPatrolState = 10;
// Saved groups of this kind arm their own patrols.
constexpr std::uint8_t kGroupPatrols = 17;

void putCell(std::array<std::uint8_t, 144>& raw, std::size_t at, std::int32_t x, std::int32_t y) {
  const std::uint16_t c = packCell(x, y);
  raw[at] = static_cast<std::uint8_t>(c);
  raw[at + 1] = static_cast<std::uint8_t>(c >> 8);
}

const SavedGroup* boundGroup(const World& w, const Entity& e) {
  const auto gi = savedGroupOf(w, e.ID);
  return gi ? &w.savedGroups->Groups[*gi] : nullptr;
}

bool nearCell(const Entity& e, std::int64_t x, std::int64_t y) {
  return detail::chebyshev(e.X, e.Y, x, y) <= 2;
}

}  // namespace

std::pair<std::int32_t, std::int32_t> legDestination(const Entity& e) {
  if (e.PatrolLeg == 0) return {e.PatrolHeadX, e.PatrolHeadY};
  return {e.PatrolTailX, e.PatrolTailY};
}

bool patrolInterrupted(const Entity& e) {
  if (e.HasAttackTarget) return true;
  const auto [x, y] = legDestination(e);
  return e.HasTarget && (e.TargetX != x || e.TargetY != y);
}

bool nativePatrol(const World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  if (const SavedGroup* g = boundGroup(w, e); g && g->AI[ai::kOrder] == kGroupPatrols) {
    return false;
  }
  if (e.ActorState != kPatrolState) return false;
  const SavedActorOrder* o = savedOrder(w, e.ID);
  return o && o->Authored && o->State == kPatrolState;
}

Status armPatrol(World& w, std::size_t row) {
  const Entity before = w.entities[row];
  const auto [lx, ly] = legDestination(before);
  const bool interrupted = patrolInterrupted(before);
  clearOrder(w, row);
  if (!interrupted) {
    Entity& e = w.entities[row];
    e.PostX = e.X;
    e.PostY = e.Y;
  }
  VM_CHECK(armGuard(w, row));
  Entity& e = w.entities[row];
  if (e.HasAttackTarget || e.HasTarget) return {};
  if (e.X == lx && e.Y == ly) e.PatrolLeg = e.PatrolLeg == 0 ? 1 : 0;
  if (!(before.HasTarget && before.TargetX == lx && before.TargetY == ly)) {
    clearTurnUnlessCasting(w, row);
  }
  Entity& u = w.entities[row];
  const auto [nx, ny] = legDestination(u);
  u.TargetX = nx;
  u.TargetY = ny;
  u.HasTarget = true;
  return {};
}

void patrolOrderFields(SavedActorOrder& order, bool interrupted, const Entity& e) {
  order.Patrol = {packCell(e.PatrolHeadX, e.PatrolHeadY), packCell(e.PatrolTailX, e.PatrolTailY)};
  putCell(order.Raw, raw::kPost, e.PostX, e.PostY);
  const auto [lx, ly] = legDestination(e);
  putCell(order.Raw, raw::kCursor, lx, ly);
  const std::uint8_t on = interrupted ? 0 : 1;
  order.Raw[raw::kReanchor] = on;
  order.Raw[raw::kReanchor + 1] = 0;
  order.Raw[raw::kReanchor + 2] = 0;
  order.Raw[raw::kReanchor + 3] = 0;
  order.Raw[raw::kPhase] = 11;
}

void syncNativePatrol(World& w, std::size_t row) {
  if (!nativePatrol(w, row)) return;
  const Entity& e = w.entities[row];
  SavedActorOrder* o = savedOrder(w, e.ID);
  patrolOrderFields(*o, patrolInterrupted(e), e);
  if (e.HasTarget) syncSavedDestination(w, row);
  if (e.HasAttackTarget) o->Raw[raw::kPhase] = 5;
}

void patrolRefusedTail(World& w, std::size_t row) {
  if (nativePatrol(w, row)) {
    Entity& e = w.entities[row];
    const auto [lx, ly] = legDestination(e);
    if (nearCell(e, lx, ly)) e.PatrolLeg = e.PatrolLeg == 0 ? 1 : 0;
    syncNativePatrol(w, row);
    return;
  }
  const Entity& e = w.entities[row];
  SavedActorOrder* o = savedOrder(w, e.ID);
  if (o == nullptr || o->State != kPatrolState) return;
  setRawWord(*o, raw::kReanchor, 1);
  o->Raw[raw::kPhase] = 0;
  const auto cursor = static_cast<std::uint16_t>(rawWord(*o, raw::kCursor) & 0xFFFF);
  const auto at = std::find(o->Patrol.begin(), o->Patrol.end(), cursor);
  if (at == o->Patrol.end() || !nearCell(e, cursor & 0xFF, cursor >> 8)) return;
  const auto next = std::next(at) == o->Patrol.end() ? o->Patrol.begin() : std::next(at);
  putCell(o->Raw, raw::kCursor, *next & 0xFF, *next >> 8);
}

std::pair<SavedActorOrder, bool> PatrolOrder(const Entity& e,
                                             const std::array<std::uint8_t, 144>& raw) {
  if (!Alive(e) || e.ActorState != kPatrolState) return {SavedActorOrder{}, false};
  SavedActorOrder o;
  o.Entity = e.ID;
  o.State = kPatrolState;
  o.Raw = raw;
  patrolOrderFields(o, patrolInterrupted(e), e);
  if (e.HasTarget) {
    putCell(o.Raw, raw::kDestination, e.TargetX, e.TargetY);
    o.Raw[raw::kPhase] = 1;
  }
  if (e.HasAttackTarget) o.Raw[raw::kPhase] = 5;
  return {std::move(o), true};
}

Result<std::pair<SavedActorOrder, bool>> unstatedPatrolOrder(
    const World& w, std::span<const SavedActorOrder> orders, std::size_t row) {
  const Entity& e = w.entities[row];
  if (e.Owner == 0 || !Alive(e) || e.ActorState != kPatrolState) {
    return std::pair{SavedActorOrder{}, false};
  }
  for (const SavedActorOrder& o : orders) {
    if (o.Entity != e.ID) continue;
    auto made = PatrolOrder(e, o.Raw);
    made.first.Authored = true;
    return made;
  }
  VM_TRY(SavedActorOrder o, constructedOrder(w, 11, row));
  return std::pair{std::move(o), true};
}

Status actorPass(World& w) {
  const std::optional<ActivityMask> mask = kes2ActivityMask(w);
  const std::size_t n = w.entities.size();
  for (std::size_t row = 0; row < n && row < w.entities.size(); ++row) {
    const Entity& e = w.entities[row];
    if (e.CommandGroup == 0 && mask && !mask->contains({e.Owner, e.Group})) continue;
    // Without a game-form group table no group pass arms retreats: this pass does.
    if (!w.savedGroups && e.ActorState == kRetreatState) {
      if (Alive(e) && !usesStructure(w, row)) VM_CHECK(armRetreat(w, row));
      continue;
    }
    if (!nativePatrol(w, row)) continue;
    if (usesStructure(w, row) || !Alive(e)) continue;
    const SavedGroup* g = boundGroup(w, e);
    if (!g || g->AI[ai::kOrder] != 0) continue;
    VM_CHECK(armPatrol(w, row));
    syncNativePatrol(w, row);
  }
  return {};
}

}  // namespace vellmark::sim
