#include "sim/playercommands.h"

#include <algorithm>

#include "exact/exact.h"
#include "sim/attack.h"
#include "sim/autocast.h"
#include "sim/casting.h"
#include "sim/grouppass.h"
#include "sim/groupservices.h"
#include "sim/movement_services.h"
#include "sim/occupancy.h"
#include "sim/turn.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

constexpr std::uint8_t kEngage = 3;
constexpr std::uint8_t kEscort = 8;
constexpr std::uint8_t kGuard = 11;
constexpr std::uint8_t kAcquire = 12;
constexpr std::uint8_t kSupport = 23;
constexpr std::int32_t kDefendRange = 3;

// Player parameter kinds.
constexpr std::int32_t kFormation = 2;
constexpr std::int32_t kRetreatMode = 3;
constexpr std::int32_t kAutoHealing = 4;
constexpr std::int32_t kAutoCast = 5;

// A standing unit drops a release, a pickup or a cast its progress has not admitted.
void dropStandingOrder(Entity& e) {
  const PendingOrder& p = e.PendingOrder;
  if (p.Kind == 1 || p.Kind == 2 || (p.IsCastRow() && !p.RowAdmitted)) e.PendingOrder = {};
}

std::int32_t narrowed(std::int64_t v) {
  return exact::wrapInt32(v);
}

}  // namespace

Status applyPlayerParameter(World& w, std::uint32_t slot, std::int32_t kind, std::int32_t value) {
  switch (kind) {
    case kFormation: {
      const std::uint8_t formation = value == 0 ? 0 : value == 2 ? 1 : 2;
      return setCommandFormation(w, slot, formation);
    }
    case kRetreatMode:
      return setRetreatMode(w, slot, value);
    case kAutoHealing: {
      VM_TRY(bool set, SetAutoHealing(w, slot, value));
      (void)set;  // a refused setting leaves the world as it was
      return {};
    }
    case kAutoCast:
      (void)SetAutoCast(w, slot, value);  // a refused setting leaves the world as it was
      return {};
    default:
      return {};
  }
}

Status setRetreatMode(World& w, std::uint32_t slot, std::int32_t mode) {
  if (slot > 49) return {};
  const bool valid = mode >= 0 && mode <= 2;
  constexpr std::int64_t kPercent[3] = {0, 10, 30};
  const std::int64_t percent = valid ? kPercent[mode] : 0;
  return w.game.retreatMode == 0 ? uniformRetreatMode(w, slot, percent, valid)
                                 : byClassRetreatMode(w, slot, percent, valid);
}

Status uniformRetreatMode(World& w, std::uint32_t slot, std::int64_t percent, bool valid) {
  if (!valid) return {};
  for (Entity& e : w.entities) {
    if (e.Owner != slot) continue;
    e.Withdraw = narrowed(std::int64_t{e.MaxHP} * percent / 100);
    e.Wimpy = 0;
  }
  return {};
}

Status byClassRetreatMode(World& w, std::uint32_t slot, std::int64_t percent, bool) {
  constexpr std::int64_t kMultiplier[3] = {0, 2, 3};
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    if (w.entities[i].Owner != slot) continue;
    VM_TRY(int cls, withdrawalClass(w, i));
    Entity& e = w.entities[i];
    e.Withdraw = narrowed(std::int64_t{e.MaxHP} * percent * kMultiplier[cls] / 100);
    e.Wimpy = narrowed(std::int64_t{e.MaxHP} * percent / 100);
  }
  return {};
}

Result<int> withdrawalClass(const World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  if (!e.Humanoid) return 0;
  const std::uint8_t state = e.Book.State;
  if (state == 2 || state == 3 || (state == 0 && e.KnownSpells != 0)) return 2;
  if (e.Domain == 2) return 0;
  VM_TRY(std::int32_t range, attackRange(w, row));
  return range > 1 ? 1 : 0;
}

Status acquireInPlace(World& w, std::size_t row) {
  VM_CHECK(clearEscort(w, row));
  Entity& e = w.entities[row];
  e.ActorState = kAcquire;
  e.PostX = e.X;
  e.PostY = e.Y;
  return {};
}

Status commandDefend(World& w, std::span<const std::size_t> rows, EntityID defended) {
  const std::int64_t d = indexOfEntity(w.entities, defended);
  if (d < 0 || w.entities[static_cast<std::size_t>(d)].OffMap) return {};
  for (std::size_t row : rows) {
    VM_TRY(bool cancelled, cancelScroll(w, row));
    (void)cancelled;
    VM_CHECK(dropCastApproach(w, row));
  }
  VM_CHECK(commandGroup(w, rows, 0, 0, 0));
  for (std::size_t row : rows) {
    clearOrder(w, row);
    retainCycleForState(w, row);
    w.entities[row].GroupSpeed = 0;
    if (w.entities[row].ID == defended) {
      VM_CHECK(acquireInPlace(w, row));
    } else {
      Entity& e = w.entities[row];
      e.ActorState = kEscort;
      e.EscortTarget = defended;
      e.HasEscortTarget = true;
      e.EscortRange = kDefendRange;
    }
    VM_CHECK(syncSavedActorCommand(w, row));
    if (SavedActorOrder* o = savedOrder(w, w.entities[row].ID)) o->Raw[raw::kPhase] = 0;
  }
  return {};
}

Status syncSavedStandGround(World& w, std::size_t row) {
  VM_TRY(SavedActorOrder * o, ensureSavedOrder(w, row));
  if (o != nullptr) {
    o->Raw[raw::kPhase] = 0;
    o->Raw[raw::kReach] = w.entities[row].Reach;
    for (std::size_t at : {std::size_t{56}, raw::kClaim, std::size_t{96}}) {
      std::fill_n(o->Raw.begin() + static_cast<std::ptrdiff_t>(at), 4, std::uint8_t{0});
    }
  }
  if (std::uint8_t* mover = motionMover(w, w.entities[row].ID)) std::fill_n(mover + 124, 4, 0);
  return {};
}

Status commandStandGround(World& w, std::span<const std::size_t> rows) {
  for (std::size_t row : rows) {
    clearTurnUnlessCasting(w, row);
    dropStandingOrder(w.entities[row]);
    standDown(w, row);
    Entity& e = w.entities[row];
    if (e.ActorState == kEngage) e.ActorState = kGuard;
    VM_CHECK(syncSavedStandGround(w, row));
  }
  return {};
}

Status commandSupport(World& w, std::span<const std::size_t> rows) {
  VM_CHECK(commandStandGround(w, rows));
  for (std::size_t row : rows) {
    w.entities[row].ActorState = kSupport;
    VM_TRY(SavedActorOrder * o, ensureSavedOrder(w, row));
    if (o != nullptr) o->State = kSupport;
  }
  return {};
}

Status commandStance(World& w, std::span<const std::size_t> rows, std::int32_t stance) {
  const bool known = stance == 1 || stance == 3 || (stance == 19 && w.game.orders.supportOrder);
  if (!known) return {};
  VM_CHECK(commandGroup(w, rows, static_cast<std::uint8_t>(stance), 0, 0));
  for (std::size_t row : rows) {
    Entity& e = w.entities[row];
    e.PostX = e.X;
    e.PostY = e.Y;
  }
  if (stance == 3) VM_CHECK(commandStandGround(w, rows));
  if (stance == 19) VM_CHECK(commandSupport(w, rows));
  for (std::size_t row : rows) VM_CHECK(syncSavedPost(w, row));
  return {};
}

// The walking pass stands a unit whose goal an enemy holds. That pass has no failure to report:
// the only refusal, in a world with a game-form group table whose group commands are not built,
// comes before anything changes, and the unit then keeps waiting at its goal.
void commandStance(World& w, std::size_t row, int stance) {
  const std::size_t rows[] = {row};
  (void)commandStance(w, rows, stance);
}

Status standScriptedMembers(World& w, std::span<const std::size_t> rows) {
  for (std::size_t row : rows) {
    dropStandingOrder(w.entities[row]);
    standDown(w, row);
    Entity& e = w.entities[row];
    e.GroupSpeed = 0;
    e.ActorState = kGuard;
    e.PatrolHeadX = e.PatrolHeadY = e.PatrolTailX = e.PatrolTailY = 0;
    e.PatrolLeg = 0;
    VM_CHECK(clearEscort(w, row));
    w.entities[row].ActorState = kAcquire;
    VM_CHECK(syncSavedStandGround(w, row));
    VM_TRY(SavedActorOrder * o, ensureSavedOrder(w, row));
    if (o != nullptr) o->State = kAcquire;
  }
  return {};
}

void supportPass(World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  SavedActorOrder* o = savedOrder(w, e.ID);
  if (o == nullptr || !Alive(e) || e.OffMap) return;
  o->Raw[raw::kPhase] = computerControlledUnit(w, row) ? kGuard : 0;
}

bool walkGoalHeldByEnemy(const World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  if (e.Owner != 1 || !e.HasTarget || e.HasAttackTarget || e.PendingOrder.Kind != 0) return false;
  const std::int64_t d = std::max(std::llabs(std::int64_t{e.TargetX} - e.X),
                                  std::llabs(std::int64_t{e.TargetY} - e.Y));
  if (d != 1) return false;
  for (std::size_t j = 0; j < w.entities.size(); ++j) {
    if (j == row) continue;
    const Entity& o = w.entities[j];
    if (!counted(o)) continue;
    const std::int32_t size = footprintSize(o);
    const bool covers = e.TargetX >= o.X && e.TargetX < std::int64_t{o.X} + size &&
                        e.TargetY >= o.Y && e.TargetY < std::int64_t{o.Y} + size;
    if (covers && Alive(o) && relationSlot(e.Owner) && relationSlot(o.Owner) &&
        w.relations.Hostile(e.Owner, o.Owner)) {
      return true;
    }
  }
  return false;
}

}  // namespace vellmark::sim
