// Refused pursuits and walks.
#include "sim/refusedwalk.h"

#include <vector>

#include "sim/attack.h"
#include "sim/groups.h"
#include "sim/movement_services.h"
#include "sim/route.h"
#include "sim/scratch.h"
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

}  // namespace vellmark::sim
