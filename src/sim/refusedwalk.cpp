// Refused pursuits and walks.
#include "sim/refusedwalk.h"

#include <vector>

#include "sim/attack.h"
#include "sim/claims.h"
#include "sim/grouppass.h"
#include "sim/groups.h"
#include "sim/movement_services.h"
#include "sim/patrols.h"
#include "sim/refusedroute.h"
#include "sim/retreat.h"
#include "sim/route.h"
#include "sim/scratch.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

// The unit's game-form group walks (kinds 4 and 5).
bool walkingGroup(const World& w, EntityID id) {
  const std::optional<std::size_t> g = savedGroupOf(w, id);
  if (!g) return false;
  const std::uint8_t kind = w.savedGroups->Groups[*g].AI[32];
  return kind == 4 || kind == 5;
}

bool plainPursuit(const Entity& e) {
  return e.HasAttackTarget && e.AttackTargetKind == 0 && !e.AcquirePursuit && e.AttackPhase == 0;
}

}  // namespace

bool walksAtStateOne(const World& w, std::size_t unit) {
  const EntityID id = w.entities[unit].ID;
  if (const SavedActorOrder* o = savedOrder(w, id)) {
    if (o->State == 1) return true;
    if (o->stoodDown && o->State == 12 && walkingGroup(w, id)) return false;
  }
  return walkingGroup(w, id);
}

std::uint8_t legacyRefusedWalkArm(const World& w, std::size_t unit) {
  if (w.game.nativeWalkRefusal) {
    return w.game.orders.stopEmptyWalk && walksAtStateOne(w, unit) ? 1 : 0;
  }
  const Entity& e = w.entities[unit];
  if (e.ActorState == 22) return 2;
  if (e.ActorState == 10) return 0;
  if (const SavedActorOrder* o = savedOrder(w, e.ID); o && (o->State == 10 || o->State == 22)) {
    return 0;
  }
  return walksAtStateOne(w, unit) ? 1 : 2;
}

std::uint8_t repickRefusedWalkArm(const World& w, std::size_t unit) {
  const Entity& e = w.entities[unit];
  const SavedActorOrder* o = savedOrder(w, e.ID);
  const std::uint32_t s = o != nullptr ? o->State : e.ActorState;
  if (s == 10) return 3;
  if (s == 24) return 0;
  if (s == 1 || walksAtStateOne(w, unit)) return 1;
  if (o == nullptr || o->State != 12) return 2;
  return walkingGroup(w, e.ID) ? 1 : 2;
}

bool refusesWalkAtOnce(const World& w, std::size_t unit, std::int32_t x, std::int32_t y) {
  const Entity& e = w.entities[unit];
  if (w.game.nativeWalkRefusal || e.HasAttackTarget || !computerControlledUnit(w, unit)) {
    return false;
  }
  const std::vector<Cell>& route = w.routes[unit];
  return !route.empty() && route.back().X == x && route.back().Y == y;
}

bool pursuitRefused(World& w, RouteScratch& s, std::size_t unit) {
  const Entity& e = w.entities[unit];
  if (!plainPursuit(e)) return false;
  const std::int64_t v = indexOfEntity(w.entities, e.AttackTarget);
  if (v < 0) return false;
  const Entity& victim = w.entities[static_cast<std::size_t>(v)];
  std::vector<Cell> route;
  if (!searchRoute(w, s, unit, true, -1, farBudgetFor(w, unit), 1, victim.X, victim.Y, route)) {
    return true;
  }
  Entity placed = e;
  if (!route.empty()) {
    placed.X = route.back().X;
    placed.Y = route.back().Y;
  }
  return placed.Reach < strikeDistance(placed, victim);
}

Status answerRefusedPursuit(World& w, std::size_t unit, std::uint8_t claim) {
  if (plainPursuit(w.entities[unit])) return answerRefusedRoute(w, unit, 0);
  return answerRefusedWalk(w, unit, claim);
}

Status answerRefusedWalk(World& w, std::size_t unit, std::uint8_t claim) {
  const Entity& e = w.entities[unit];
  if (e.HasAttackTarget || e.OffMap) return {};
  if (claim == 1 && claimsWalk(w, unit)) claimRefusedCell(w, unit);
  const std::uint8_t kind = w.entities[unit].PendingOrder.Kind;
  if (kind == 0) {
    switch (refusedWalkArm(w, unit)) {
      case 0:
        return {};
      case 1:
        return stopWalkOrder(w, unit, false);
      case 3:
        patrolRefusedTail(w, unit);
        return {};
      default:
        break;
    }
  } else if (kind != 2) {
    // A cast, scroll or other order waits for its own end.
    return {};
  }
  if (w.entities[unit].ActorState == 22 && kind == 0) {
    ensureRetreatContinuation(w, unit);
    w.entities[unit].Retreat.Failure = true;
    return retreatFailureTail(w, unit);
  }
  return answerRefusedRoute(w, unit, 1);
}

Status stopWalkOrder(World& w, std::size_t unit, bool clearing) {
  if (clearing) clearOrder(w, unit);
  VM_TRY(SavedActorOrder * o, ensureSavedOrder(w, unit));
  Entity& e = w.entities[unit];
  if (!clearing || w.game.orders.stopEmptyWalk) {
    e.ActorState = 12;
    e.PostX = e.X;
    e.PostY = e.Y;
    if (o != nullptr) {
      o->State = 12;
      const std::uint16_t post = packCell(e.X, e.Y);
      o->Raw[raw::kPost] = static_cast<std::uint8_t>(post);
      o->Raw[raw::kPost + 1] = static_cast<std::uint8_t>(post >> 8);
      o->Raw[raw::kPhase] = 0;
    }
  }
  if (o == nullptr) return {};
  o->Raw[raw::kReach] = e.Reach;
  setRawWord(*o, raw::kClaim, clearing ? 1 : 0);
  if (!clearing) o->stoodDown = true;
  return {};
}

}  // namespace vellmark::sim
