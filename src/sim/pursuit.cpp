// Pursuit of a unit.
#include "sim/pursuit.h"

#include <vector>

#include "exact/exact.h"
#include "sim/attack.h"
#include "sim/strikewindow.h"
#include "sim/movement_services.h"
#include "sim/route.h"
#include "sim/routecore.h"
#include "sim/scratch.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

// Failed near searches of a player-1 unit before it asks whether its pursuit is refused.
constexpr std::uint8_t kStallLimit = 16;

// The searches' routes, kept per thread so a steady tick allocates nothing.
struct PursuitBuffers {
  std::vector<Cell> long_route;
  std::vector<Cell> near_route;
};
thread_local PursuitBuffers buffers;

}  // namespace

void countPursuitPass(World& w, std::size_t row, std::int32_t x, std::int32_t y) {
  Entity& e = w.entities[row];
  e.Pursuit.Passes = static_cast<std::uint8_t>(e.Pursuit.Passes + 1);
  std::vector<Cell>& route = w.routes[row];
  if (route.empty()) return;
  const std::int64_t near = pathFinding(w).DynamicByStaticLookup;
  if (detail::chebyshev(route.front().X, route.front().Y, x, y) <= near) {
    route.erase(route.begin());
  }
}

Status cancelPursuit(World& w, RouteScratch& s, std::size_t row) {
  w.entities[row].Pursuit = PursuitSearch{};
  if (restAt(w, s, row)) return answerRefusedPursuit(w, row, 0);
  return {};
}

Status pursue(World& w, RouteScratch& s, std::size_t row, std::size_t victim, bool walk_flag) {
  const data::PathFinding path = pathFinding(w);
  const Entity& v = w.entities[victim];
  const std::int32_t vx = v.X, vy = v.Y;
  const EntityID victim_id = v.ID;
  {
    Entity& e = w.entities[row];
    if (!e.Pursuit.Held || e.Pursuit.Victim != victim_id) {
      // 255 passes are more than any route asks: a new pursuit plans at once.
      e.Pursuit = PursuitSearch{.Held = false,
                                .Victim = 0,
                                .Count = 255,
                                .Passes = 255,
                                .EndX = vx,
                                .EndY = vy,
                                .AimX = vx,
                                .AimY = vy};
      w.routes[row].clear();
    }
  }
  // Plan the long route.
  if (w.entities[row].Pursuit.Passes > w.routes[row].size() / 3 + 1) {
    std::vector<Cell>& route = w.routes[row];
    if (path.StaticIsntNeeded < w.entities[row].Pursuit.Count) {
      std::vector<Cell>& found = buffers.long_route;
      const bool ok = searchRoute(w, s, row, false, -1, farBudgetFor(w, row), 1, vx, vy, found);
      if (s.missed) VM_CHECK(stampMissedApproach(w, row, s.sub.X, s.sub.Y, vx, vy));
      if (ok) {
        route.assign(found.begin(), found.end());
      } else {
        route.clear();
      }
      PursuitSearch& p = w.entities[row].Pursuit;
      if (!route.empty()) {
        p.EndX = route.back().X;
        p.EndY = route.back().Y;
      }
      p.AimX = vx;
      p.AimY = vy;
    } else {
      const PursuitSearch& p = w.entities[row].Pursuit;
      route.assign(1, Cell{p.EndX, p.EndY});
    }
    PursuitSearch& p = w.entities[row].Pursuit;
    p.Count = exact::wrapUint16(static_cast<std::int64_t>(route.size()));
    if (route.empty()) return cancelPursuit(w, s, row);
    p.Held = true;
    p.Victim = victim_id;
    p.Passes = 0;
  }
  const Cell end{w.entities[row].Pursuit.EndX, w.entities[row].Pursuit.EndY};
  walkTo(w, row, end.X, end.Y);
  {
    Entity& e = w.entities[row];
    if (e.X == end.X && e.Y == end.Y && vx == e.Pursuit.AimX && vy == e.Pursuit.AimY) {
      e.Pursuit = PursuitSearch{};
      return {};
    }
  }
  const Entity& e = w.entities[row];
  const std::vector<Cell>& route = w.routes[row];
  const RouteGoal goal = routeEndGoal(path, e.X, e.Y, route);
  const Cell near = goal.at_end ? end : route[static_cast<std::size_t>(goal.index)];
  const std::int32_t px = e.X, py = e.Y;
  std::vector<Cell>& step = buffers.near_route;
  const bool ok = searchRoute(w, s, row, true, 8, 0, 3, near.X, near.Y, step);
  if (!ok || step.empty()) {
    countPursuitPass(w, row, px, py);
    Entity& u = w.entities[row];
    if (u.Owner == 1) {
      if (goal.at_end) u.Pursuit = PursuitSearch{};
      u.Stall = static_cast<std::uint8_t>(u.Stall + 1);
      if (u.Stall < kStallLimit) return {};
      const bool refused = pursuitRefused(w, s, row);
      if (restAt(w, s, row) && refused) return answerRefusedPursuit(w, row, 0);
    } else if (goal.at_end) {
      return cancelPursuit(w, s, row);
    }
    return {};
  }
  if (advanceStep(w, s, row, step.front().X, step.front().Y, walk_flag) == StepTaken) {
    countPursuitPass(w, row, px, py);
  }
  return {};
}

Result<bool> pursueAttack(World& w, RouteScratch& s, std::size_t row, bool& walk_cycle) {
  const Entity& e = w.entities[row];
  if (!e.HasAttackTarget || e.PendingOrder.RowAdmitted) return false;
  walk_cycle = (e.HasTarget || usesStructure(w, row)) && e.AttackPhase != 0;
  // A cycle held only by a walk ends and the unit walks on; any other keeps the unit still.
  if (walk_cycle) return !endHeldCycleForWalk(w, row);
  VM_TRY(std::int64_t victim, approach(w, s, row));
  if (victim >= 0 && !usesStructure(w, row)) {
    VM_CHECK(pursue(w, s, row, static_cast<std::size_t>(victim), walk_cycle));
  }
  return true;
}

}  // namespace vellmark::sim
