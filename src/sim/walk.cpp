#include "sim/walk.h"

#include <algorithm>

#include "sim/areacost.h"
#include "sim/claims.h"
#include "sim/heading.h"
#include "sim/movement_services.h"
#include "sim/nativebasis.h"
#include "sim/orders.h"
#include "sim/pursuit.h"
#include "sim/route.h"
#include "sim/speedword.h"
#include "sim/steprate.h"
#include "sim/stride.h"
#include "sim/turn.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kStallLimit = 16;

std::int64_t cheb(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
  return std::max(ax > bx ? ax - bx : bx - ax, ay > by ? ay - by : by - ay);
}

bool onGoal(const Entity& e) {
  return e.X == e.TargetX && e.Y == e.TargetY;
}

bool inBounds(const World& w, std::int32_t x, std::int32_t y) {
  return x >= 0 && y >= 0 && x < w.bounds.Width && y < w.bounds.Height;
}

// Buffers of the pass, kept per thread so a steady tick allocates nothing.
struct PassBuffers {
  std::vector<Cell> long_route;
  std::vector<Cell> short_route;
};
PassBuffers& passBuffers() {
  thread_local PassBuffers b;
  return b;
}

Status walkToward(World& w, RouteScratch& s, std::size_t row, bool walk_cycle) {
  const data::PathFinding path = pathFinding(w);
  PassBuffers& buf = passBuffers();
  {
    Entity& e = w.entities[row];
    if (e.Walk.Listed) e.Walk.Age = static_cast<std::uint8_t>(e.Walk.Age + 1);
  }
  const std::optional<Cell> sub = subGoal(w, s, row);
  if (!sub && heldClaim(w, row)) {
    restAt(w, s, row);
    return {};
  }
  Cell waypoint;
  if (!sub || path.StaticRefreshRate < w.entities[row].Walk.Searches) {
    Entity& e = w.entities[row];
    e.Walk = WalkRefresh{.Age = e.Walk.Age};
    clearClaimArrival(w, row);
    const bool ok = searchRoute(w, s, row, false, -1, farBudgetFor(w, row), 1, e.TargetX, e.TargetY,
                                buf.long_route);
    if (!ok || buf.long_route.empty()) {
      restAt(w, s, row);
      return answerRefusedPursuit(w, row, 1);
    }
    std::vector<Cell>& route = w.routes[row];
    route.assign(buf.long_route.begin(), buf.long_route.end());
    Entity& u = w.entities[row];
    // An unreachable goal moves to where the route ends.
    if (route.back().X != u.TargetX || route.back().Y != u.TargetY) {
      u.TargetX = route.back().X;
      u.TargetY = route.back().Y;
    }
    const std::int64_t i = walkGoalIndex(w, u, route);
    waypoint = route[static_cast<std::size_t>(
        std::clamp<std::int64_t>(i, 0, static_cast<std::int64_t>(route.size()) - 1))];
  } else {
    waypoint = *sub;
  }

  const WalkNext listed = walkNext(w, row);
  Cell next{listed.x, listed.y};
  if (!listed.adjacent || path.DynamicRefreshRate < w.entities[row].Walk.Age) {
    if (waitsBehind(w, s, row)) return {};
    const bool ok = searchRoute(w, s, row, true, 8, 0, 2, waypoint.X, waypoint.Y, buf.short_route);
    Entity& e = w.entities[row];
    e.Walk.Age = 0;
    e.Walk.Listed = false;
    e.Walk.Waited = false;
    e.Walk.Searches = static_cast<std::uint8_t>(e.Walk.Searches + 1);
    if (!ok || buf.short_route.empty()) {
      e.Walk.NextX = 0;
      e.Walk.NextY = 0;
      if (walkGoalHeldByEnemy(w, row)) {
        commandStance(w, row, 3);
        return {};
      }
      const std::vector<Cell>& route = w.routes[row];
      const bool chasing = e.Owner != 1 && !route.empty() && route.back() == waypoint &&
                           e.HasAttackTarget && e.AttackTargetKind == 0 && !e.AcquirePursuit &&
                           e.AttackPhase == 0;
      if (chasing || refusesWalkAtOnce(w, row, waypoint.X, waypoint.Y)) {
        restAt(w, s, row);
        return answerRefusedPursuit(w, row, 0);
      }
      e.Stall = static_cast<std::uint8_t>(e.Stall + 1);
      if (e.Stall < kStallLimit) return {};
      const bool refused = pursuitRefused(w, s, row);
      const bool has_attack = w.entities[row].HasAttackTarget;
      restAt(w, s, row);
      // The first game gives up a plain walk too; the second leaves that to its own refusal.
      if (refused || (!has_attack && !w.game.nativeWalkRefusal)) {
        return answerRefusedPursuit(w, row, 0);
      }
      return {};
    }
    next = buf.short_route.front();
    e.Walk.Listed = true;
    e.Walk.NextX = next.X;
    e.Walk.NextY = next.Y;
  }

  if (advanceStep(w, s, row, next.X, next.Y, walk_cycle) != StepTaken) return {};
  Entity& e = w.entities[row];
  e.Walk.Listed = false;
  e.Walk.Age = 0;
  e.Walk.NextX = 0;
  e.Walk.NextY = 0;
  if (onGoal(e)) {
    restAt(w, s, row);
    return {};
  }
  std::vector<Cell>& route = w.routes[row];
  const std::size_t look = std::min<std::size_t>(4, route.size());
  for (std::size_t i = 0; i < look; ++i) {
    if (route[i] == next) {
      route.erase(route.begin(), route.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      break;
    }
  }
  return {};
}

}  // namespace

Status movementPass(World& w, RouteScratch& s) {
  const std::size_t n = w.entities.size();
  for (std::size_t row = 0; row < n && row < w.entities.size(); ++row) {
    // A game-form motion that stopped driving its unit since the count (a native turn or order
    // superseded it) hands the unit's cells to its own footprint: count again, once.
    if (hasSavedMotions(w) && s.motionEpoch != w.motionEpoch) occupy(w, s);
    {
      const Entity& e = w.entities[row];
      if (Alive(e) && !e.OffMap && runPrimaryCell(w, s, row)) continue;
    }
    const Entity& e = w.entities[row];
    if (!Alive(e) || e.OffMap || retreatRanWithTarget(w, row)) continue;
    const bool held_order = admissionOrderState(w, row) == 5 || stoneCursed(w, row);
    if (motionActive(w, e.ID)) {
      if (!held_order) advanceSavedMotion(w, s, row);
      continue;
    }
    if (held_order) continue;
    if (e.Transit == 0 && !castHolds(w, row) && e.AttackPhase == 0 && e.AttackCountdown == 0 &&
        stepEscortOrder(w, s, row)) {
      continue;
    }
    if (w.entities[row].TurnRemaining != 0 || castHolds(w, row)) continue;

    Entity& u = w.entities[row];
    if (u.Transit > 0) {
      u.Transit = static_cast<std::uint16_t>(u.Transit - 1);
      if (u.Stride.Present) payStride(w, s, row);
      Entity& v = w.entities[row];
      if (v.Stride.Present) {
        const std::int64_t elapsed = std::int64_t{v.TransitTotal} - v.Transit - 1;
        const FinePoint a = finePoint(v.Stride, elapsed, v.TransitTotal);
        const FinePoint b = finePoint(v.Stride, elapsed + 1, v.TransitTotal);
        const auto ax = static_cast<std::int32_t>(a.x >> 8),
                   ay = static_cast<std::int32_t>(a.y >> 8);
        const auto bx = static_cast<std::int32_t>(b.x >> 8),
                   by = static_cast<std::int32_t>(b.y >> 8);
        if (ax != bx || ay != by) {
          const bool row_step = v.Stride.StepY != 0;
          strideCrossed(w, row, ax, ay, bx, by);
          // Casts follow the moving axis: the row for a stride with a row step, else the column.
          if (row_step ? ay != by : ax != bx) {
            requestFootprintCasts(w, row, w.entities[row].X, w.entities[row].Y);
          }
        }
      }
      continue;
    }
    if (w.game.dialect == 0 && computerIdle(w, row)) continue;

    bool walk_cycle = false;
    if (u.HasAttackTarget) {
      VM_TRY(bool done, pursueAttack(w, s, row, walk_cycle));
      if (done) continue;
    }
    VM_TRY(bool used, advanceStructureUse(w, s, row));
    if (used || !w.entities[row].HasTarget) continue;
    if (onGoal(w.entities[row])) {
      restAt(w, s, row);
      continue;
    }
    VM_CHECK(walkToward(w, s, row, walk_cycle));
  }
  if (hasSavedMotions(w) && s.motionEpoch != w.motionEpoch) occupy(w, s);
  return {};
}

void attachMoveOrder(World& w, std::size_t row, std::int32_t x, std::int32_t y, bool pickup) {
  {
    Entity& e = w.entities[row];
    if (!e.HasTarget || e.TargetX != x || e.TargetY != y) w.routes[row].clear();
  }
  cancelTurnForTargetChange(w, row, x, y);
  Entity& e = w.entities[row];
  e.TargetX = x;
  e.TargetY = y;
  e.HasTarget = true;
  if (pickup) {
    // A unit still busy keeps its attack; the pickup's row waits for the unit to be free.
    const bool busy = admission(w, row).progress != 0;
    Entity& m = w.entities[row];
    if (busy || m.AttackPhase != 0) {
      m.PendingAttackTarget = 0;
      m.PendingAttackTargetKind = 0;
      m.HasPendingAttackTarget = false;
    } else {
      clearAttackBetweenCycles(w, row);
    }
    w.entities[row].PendingOrder = PendingOrder{.Kind = 2, .RowAdmitted = !busy, .X = x, .Y = y};
  } else {
    clearAttackBetweenCycles(w, row);
  }
  w.entities[row].GroupSpeed = 0;
  commandGroupMove(w, row, x, y);
}

void clearOrder(World& w, std::size_t row) {
  invalidateActorMotion(w, w.entities[row].ID, "native order supersedes route continuation");
  Entity& e = w.entities[row];
  e.TargetX = 0;
  e.TargetY = 0;
  e.HasTarget = false;
  e.Stall = 0;
  e.Walk = WalkRefresh{};
  e.EscortOrder = 0;
  w.routes[row].clear();
}

bool restAt(World& w, RouteScratch&, std::size_t row) {
  clearOrder(w, row);
  return true;
}

RouteGoal routeEndGoal(const data::PathFinding& path, std::int32_t x, std::int32_t y,
                       const std::vector<Cell>& route) {
  const auto len = static_cast<std::int64_t>(route.size());
  if (len == 0 || len <= path.StaticIsntNeeded) return {len - 1, true};
  if (cheb(route[0].X, route[0].Y, x, y) > path.DynamicByStaticLookup) return {0, false};
  return {std::min<std::int64_t>(len - 1, 3), false};
}

std::int64_t walkGoalIndex(const World& w, const Entity& e, const std::vector<Cell>& route) {
  return routeEndGoal(pathFinding(w), e.X, e.Y, route).index;
}

std::optional<Cell> subGoal(const World& w, const RouteScratch&, std::size_t row) {
  const Entity& e = w.entities[row];
  const std::vector<Cell>& route = w.routes[row];
  if (route.empty() || route.back().X != e.TargetX || route.back().Y != e.TargetY) {
    return std::nullopt;
  }
  const auto len = static_cast<std::int64_t>(route.size());
  const std::int64_t goal = walkGoalIndex(w, e, route);
  const std::int64_t k = std::min(std::max(goal, std::min<std::int64_t>(3, len - 1)), len - 1);
  const std::int32_t size = footprintSize(e);
  for (std::int64_t i = 0; i <= k; ++i) {
    const Cell c = route[static_cast<std::size_t>(i)];
    if (!terrainOpenSize(w, e.Domain, size, c.X, c.Y)) return std::nullopt;
  }
  if (goal < 0 || goal >= len) return std::nullopt;
  const Cell c = route[static_cast<std::size_t>(goal)];
  if (cheb(c.X, c.Y, e.X, e.Y) > 8) return std::nullopt;
  return c;
}

FinePoint unitFinePoint(const Entity& e) {
  if (e.Stride.Present && e.Transit != 0) {
    return finePoint(e.Stride, std::int64_t{e.TransitTotal} - e.Transit, e.TransitTotal);
  }
  return {256 * std::int64_t{e.X} + 128, 256 * std::int64_t{e.Y} + 128};
}

std::uint8_t stepHeading(const Entity& e, std::int32_t x, std::int32_t y) {
  const FinePoint f = unitFinePoint(e);
  const std::int64_t dx = 256 * std::int64_t{x} + 128 - f.x;
  const std::int64_t dy = 256 * std::int64_t{y} + 128 - f.y;
  const auto dir = directionOf(dx, dy);
  if (!dir) return e.Facing;
  return static_cast<std::uint8_t>(*dir * 32);
}

bool turnToStep(World& w, std::size_t row, std::int32_t x, std::int32_t y) {
  return turnTo(w, row, stepHeading(w.entities[row], x, y));
}

int advanceStep(World& w, RouteScratch& s, std::size_t row, std::int32_t x, std::int32_t y,
                bool keep_facing) {
  const std::uint8_t facing_before = w.entities[row].Facing;
  const bool turning = turnToStep(w, row, x, y);
  if (turning || (keep_facing && w.entities[row].Facing != facing_before)) return StepTurning;
  if (!occupancyOpenFootprint(w, s, row, x, y)) {
    requestFootprintCasts(w, row, x, y);
    return StepBlocked;
  }
  invalidateActorMotion(w, w.entities[row].ID, "native cell step supersedes original movement");
  Entity& e = w.entities[row];
  const std::int32_t from_x = e.X, from_y = e.Y;
  e.TurnState.DrawRemaining = 0;
  e.TurnState.DrawComplete = false;
  if (!e.TurnState.Active && e.TurnRemaining == 0) e.TurnState = TurnState{};
  e.Stride = NativeStride{};

  e.GroupSpeed = groupRateTerm(w, e.ID);
  if (rated(e)) {
    const Rate r = stepRate(w, from_x, from_y, x, y, true, row);
    Entity& u = w.entities[row];
    u.TransitTotal = static_cast<std::uint16_t>(r.ticks);
    u.Transit = static_cast<std::uint16_t>(r.ticks - 1);
    retainStride(u, from_x, from_y, x, y, static_cast<std::uint8_t>(r.rate));
  }
  Entity& u = w.entities[row];
  const bool in_flight = u.Stride.Present && u.Transit != 0;
  if (!in_flight) {
    u.Stride = NativeStride{};
    u.X = x;
    u.Y = y;
    requestFootprintCasts(w, row, x, y);
    enterCell(w, row);
  }
  {
    Entity& v = w.entities[row];
    if (v.HealthRegenPeriod != 0 || v.ManaRegenPeriod != 0) {
      const std::uint32_t span = std::max<std::uint32_t>(v.TransitTotal, 1);
      v.ActionClock = ActionClock{true, static_cast<std::uint32_t>(w.tick) + span};
    }
  }
  const Entity& v = w.entities[row];
  // Game-form motions that stopped driving their units since the count change its share; native
  // steps alone keep the counts by increments.
  if (hasSavedMotions(w) && s.motionEpoch != w.motionEpoch) {
    occupy(w, s);
  } else if (counted(v)) {
    if (in_flight) {
      addFootprint(w, s, layerOf(v), footprintSize(v), x, y, 1);
    } else {
      moved(w, s, from_x, from_y, x, y, v);
    }
  }
  w.entities[row].Stall = 0;
  return StepTaken;
}

void payStride(World& w, RouteScratch& s, std::size_t row) {
  Entity& e = w.entities[row];
  if (e.Transit > 0) {
    if (committed(e.Stride, std::int64_t{e.TransitTotal} - e.Transit, e.TransitTotal)) {
      e.X = e.Stride.ToX;
      e.Y = e.Stride.ToY;
    }
    return;
  }
  const NativeStride st = e.Stride;
  e.X = st.ToX;
  e.Y = st.ToY;
  // The game's record keeps the cell reached.
  if (e.NativeBasis.BlockPresent) e.NativeBasis.Block = NativeBasisNow(e).Block;
  // The stride is over: it no longer holds its origin.
  e.Stride = NativeStride{};
  if (hasSavedMotions(w) && s.motionEpoch != w.motionEpoch) {
    occupy(w, s);
  } else if (counted(e)) {
    addFootprint(w, s, layerOf(e), footprintSize(e), st.FromX, st.FromY, -1);
  }
  enterCell(w, row);
}

Rate stepRate(World& w, std::int32_t from_x, std::int32_t from_y, std::int32_t to_x,
              std::int32_t to_y, bool cost_flag, std::size_t row) {
  Entity& e = w.entities[row];
  e.GroupSpeed = groupRateTerm(w, e.ID);
  std::uint8_t cost_from = 0, cost_to = 0, height_from = 0, height_to = 0;
  if (inBounds(w, from_x, from_y) && inBounds(w, to_x, to_y)) {
    if (e.Domain == 0) {
      cost_from = readCost(w, from_x, from_y, cost_flag);
      cost_to = readCost(w, to_x, to_y, cost_flag);
    } else {
      cost_from = w.costAt(from_x, from_y);
      cost_to = w.costAt(to_x, to_y);
    }
    height_from = w.heightAt(from_x, from_y);
    height_to = w.heightAt(to_x, to_y);
  }
  const std::int32_t speed = e.GroupSpeed != 0 ? e.GroupSpeed : aloneSpeed(e);
  const std::int32_t rate = w.game.rateOf(e.Domain, pathFinding(w).SpeedMultiplier, speed,
                                          cost_from, cost_to, height_from, height_to);
  const bool diagonal = from_x != to_x && from_y != to_y;
  return {rate, stepTicks(rate, diagonal)};
}

StepRateAnswer StepRate(World& w, EntityID id, std::int32_t x, std::int32_t y) {
  const std::int64_t row = indexOfEntity(w.entities, id);
  if (row < 0) return {};
  const Entity& e = w.entities[static_cast<std::size_t>(row)];
  if (!Alive(e) || !rated(e) || (e.X == x && e.Y == y)) return {};
  const std::int64_t dx = std::int64_t{x} - e.X, dy = std::int64_t{y} - e.Y;
  const Rate r = stepRate(w, e.X, e.Y, x, y, false, static_cast<std::size_t>(row));
  return {r.rate, r.ticks, dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1, true};
}

std::uint8_t GroupRateTerm(const World& w, EntityID id) {
  return groupRateTerm(w, id);
}

SpeedAnswer RateSpeed(const World& w, EntityID id) {
  const std::int64_t row = indexOfEntity(w.entities, id);
  if (row < 0) return {};
  const std::uint8_t term = groupRateTerm(w, id);
  if (term != 0) return {term, true};
  return {aloneSpeed(w.entities[static_cast<std::size_t>(row)]), true};
}

std::int32_t aloneSpeed(const Entity& e) {
  const RetainedSpeed r = RetainedHumanSpeed(e);
  if (r.valid) return r.raw;
  if (e.Humanoid) return humanSpeedWord(e.Speed, e.SpeedModifier, e.Load, e.Capacity).word;
  return e.Speed;
}

bool rated(const Entity& e) {
  if (RetainedHumanSpeed(e).valid && e.GroupSpeed == 0) return true;
  return (e.GroupSpeed != 0 ? std::int32_t{e.GroupSpeed} : aloneSpeed(e)) > 0;
}

void clearTransit(Entity& e) {
  e.Transit = 0;
  e.TransitTotal = 0;
  e.Stride = NativeStride{};
}

}  // namespace vellmark::sim
