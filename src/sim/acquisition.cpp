// Standing acquisition and guard posts: what a unit that stands sees and picks, and how a guard
// keeps its post.
#include "sim/acquisition.h"

#include <algorithm>
#include <cstdlib>

#include "sim/attack.h"
#include "sim/casting.h"
#include "sim/combat.h"
#include "sim/groups.h"
#include "sim/movement_services.h"
#include "sim/orders.h"
#include "sim/perception.h"
#include "sim/players.h"
#include "sim/savedstate.h"
#include "sim/sight.h"
#include "sim/targets.h"
#include "sim/turn.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

constexpr std::int32_t kCorpseHealth = -10;

std::int64_t cellDistance(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
  return std::max(std::llabs(ax - bx), std::llabs(ay - by));
}

bool corpse(const Entity& e) {
  return e.HP <= kCorpseHealth && !e.Undying;
}

bool hostileTo(const World& w, const Entity& a, const Entity& b) {
  return w.relations.Hostile(a.Owner, b.Owner);
}

bool escortState(std::uint8_t s) {
  return s == 8 || s == 17;
}

// The radius of the hostiles that threaten a post or an escorted unit.
std::int64_t threatRadius(const World& w, std::size_t row) {
  if (w.game.fleeBlockRadius != 0) return w.game.fleeBlockRadius;
  return fleeSearchRadius(w, row);
}

// The games' answers after an idle pick: the second game's order takes the attack range.
using AfterIdlePick = Status (*)(World&, std::size_t, SavedActorOrder&);

Status afterIdlePickNone(World&, std::size_t, SavedActorOrder&) {
  return {};
}

Status afterIdlePickRange(World& w, std::size_t row, SavedActorOrder& o) {
  VM_TRY(std::int32_t range, attackRange(w, row));
  o.Raw[raw::kReach] = static_cast<std::uint8_t>(range);
  syncCurrentActorOrder(w, row);
  return {};
}

constexpr AfterIdlePick kAfterIdlePick[2] = {afterIdlePickNone, afterIdlePickRange};

}  // namespace

std::int32_t fleeSearchRadius(const World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  // The flee rules' second row is the second game's: its units threaten within their scan range.
  if (w.game.fleeOrigin == 1) return e.ScanRange;
  if (const std::uint8_t* mover = motionMover(w, e.ID)) return mover[8];
  const auto it = std::lower_bound(w.movers.begin(), w.movers.end(), e.ID,
                                   [](const MoverRecord& m, EntityID id) { return m.Entity < id; });
  if (it != w.movers.end() && it->Entity == e.ID) return it->Radius;
  return 5;
}

ActorCandidates actorCandidates(const World& w, std::size_t row) {
  ActorCandidates out;
  const std::size_t self[] = {row};
  const SightPlane plane = groupSight(w, aiSight(), self);
  const Entity& me = w.entities[row];
  const std::int64_t width = w.bounds.Width, height = w.bounds.Height;
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    const Entity& o = w.entities[i];
    if (o.OffMap) continue;
    if (o.X < 0 || o.Y < 0 || o.X >= width || o.Y >= height) continue;
    const auto cell = static_cast<std::size_t>(std::int64_t{o.Y} * width + o.X);
    if (cell >= plane.size() || plane[cell] == 0) continue;
    if (!hostileTo(w, me, o) || corpse(o)) continue;
    (o.HP <= 0 ? out.fallen : out.living).push_back(i);
  }
  return out;
}

Result<bool> orderAcquire(World& w, std::size_t row, EntityID target) {
  VM_TRY(bool ordered, orderAttack(w, row, target));
  if (!ordered) return false;
  if (!w.entities[row].HasAttackTarget) return true;  // an engage cast began instead
  w.entities[row].AcquirePursuit = true;
  SavedActorOrder* o = savedOrder(w, w.entities[row].ID);
  if (o && w.game.orders.idleRanking == 2) {
    VM_TRY(std::int32_t range, attackRange(w, row));
    o->Raw[raw::kPhase] = 5;
    o->Raw[raw::kReach] = static_cast<std::uint8_t>(range);
    if (w.entities[row].AttackTargetKind == 0) o->Raw[raw::kPhase] = 6;
  }
  return true;
}

Status idlePick(World& w, std::size_t row, EntityID target) {
  VM_TRY(bool ordered, orderAttack(w, row, target));
  (void)ordered;
  Entity& e = w.entities[row];
  if (!e.HasAttackTarget || e.AttackTargetKind != 0 || e.AcquirePursuit) return {};
  e.PursuitIdle = true;
  SavedActorOrder* o = savedOrder(w, e.ID);
  if (!o) return {};
  o->Raw[raw::kPhase] = 0;
  return kAfterIdlePick[w.game.orders.emptyRoute == 1 ? 1 : 0](w, row, *o);
}

Status acquireStanding(World& w, std::size_t row) {
  if (w.entities[row].PendingOrder.Kind > 1) return {};
  const TargetRanking ranking = w.game.orders.idleRanking;
  const bool second = ranking == 2;
  ActorCandidates lists = actorCandidates(w, row);
  if (second && lists.living.empty()) std::swap(lists.living, lists.fallen);
  const bool both = lists.living.empty() || second;
  std::int64_t choice = -1;
  VM_TRY(choice, chooseTarget(w, row, lists.living, 3, ranking));
  if (choice < 0 && both) {
    VM_TRY(choice, chooseTarget(w, row, lists.fallen, 3, second ? TargetRanking{4} : ranking));
  }
  if (choice >= 0) {
    const EntityID target = w.entities[static_cast<std::size_t>(choice)].ID;
    VM_TRY(bool suppressed, engagementSuppressed(w, row, true));
    if (suppressed) return idlePick(w, row, target);
    VM_TRY(bool acquired, orderAcquire(w, row, target));
    (void)acquired;
    return {};
  }
  clearOrder(w, row);
  releaseBetweenCycles(w.entities[row], 1);
  Entity& e = w.entities[row];
  if (escortState(e.ActorState) && computerControlledUnit(w, e)) e.EscortOrder = 2;
  return {};
}

Status savedAcquire(World& w, std::size_t row, SavedActorOrder* order) {
  VM_CHECK(acquireStanding(w, row));
  if (!order) return {};
  // Look the record up again: acquiring may have touched the table.
  SavedActorOrder* o = savedOrder(w, w.entities[row].ID);
  if (!o) return {};
  const Entity& e = w.entities[row];
  VM_TRY(bool suppressed, engagementSuppressed(w, row, true));
  if (suppressed && e.PursuitIdle) {
    o->Raw[raw::kPhase] = 0;
  } else if (e.HasAttackTarget) {
    o->Raw[raw::kPhase] = 5;
    if (w.game.orders.idleRanking == 2 && e.AcquirePursuit && e.AttackTargetKind == 0) {
      o->Raw[raw::kPhase] = 6;
    }
  } else {
    const bool human_arm = w.game.groupRoute.humanArm == 0 && playerControlledSlot(w, e.Owner);
    o->Raw[raw::kPhase] = human_arm ? 0 : 11;
  }
  return {};
}

std::vector<std::size_t> postCandidates(const World& w, std::size_t row, std::int32_t x,
                                        std::int32_t y) {
  std::vector<std::size_t> out;
  const std::int64_t radius = threatRadius(w, row);
  const Entity& guard = w.entities[row];
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    if (i == row) continue;
    const Entity& o = w.entities[i];
    if (o.OffMap || corpse(o)) continue;
    if (!w.game.postKeepsDying && o.HP <= 0) continue;
    if (!hostileTo(w, guard, o)) continue;
    if (cellDistance(o.X, o.Y, x, y) > radius) continue;
    out.push_back(i);
  }
  return out;
}

Result<bool> postEngage(World& w, std::size_t row, std::int32_t x, std::int32_t y) {
  const std::vector<std::size_t> candidates = postCandidates(w, row, x, y);
  VM_TRY(std::int64_t chosen, chooseTarget(w, row, candidates, 0, 5));
  return chosen >= 0;
}

Result<bool> postRefused(const World& w, std::size_t row, std::int32_t x, std::int32_t y) {
  VM_TRY(bool suppressed, engagementSuppressed(w, row, false));
  return suppressed && !postCandidates(w, row, x, y).empty();
}

void guardWalkHome(World& w, std::size_t row) {
  const std::int32_t x = w.entities[row].PostX, y = w.entities[row].PostY;
  cancelTurnForTargetChange(w, row, x, y);
  clearOrder(w, row);
  Entity& e = w.entities[row];
  clearAttackBetweenCycles(e);
  e.TargetX = x;
  e.TargetY = y;
  e.HasTarget = true;
}

Status armGuard(World& w, std::size_t row) {
  if (w.entities[row].OffMap || castHolds(w, row) || stoneCursed(w, row)) return {};
  Entity& e = w.entities[row];
  if (e.PostX == 0 && e.PostY == 0) {
    e.PostX = e.X;
    e.PostY = e.Y;
  }
  const std::int32_t px = e.PostX, py = e.PostY;
  VM_TRY(bool refused, postRefused(w, row, px, py));
  if (refused) {
    const Entity& g = w.entities[row];
    if (cellDistance(g.X, g.Y, px, py) < g.ScanRange) return {};
    guardWalkHome(w, row);
    return {};
  }
  VM_TRY(bool engaged, postEngage(w, row, px, py));
  if (engaged) return {};
  const Entity& g = w.entities[row];
  if (g.X == px && g.Y == py) return acquireStanding(w, row);
  guardWalkHome(w, row);
  return {};
}

std::int32_t entityReach(const World& w, std::size_t row) {
  return w.entities[row].Reach;
}

Result<std::int64_t> reacquisitionVictim(World& w, std::size_t row) {
  std::int64_t d = 0;
  if (w.game.orders.emptyRoute == 1) {
    VM_TRY(d, attackRange(w, row));
  } else {
    d = entityReach(w, row);
  }
  std::vector<EntityID> scan;
  if (w.actorTraversal) {
    scan = *w.actorTraversal;
  } else {
    for (const Entity& e : w.entities) {
      if (!e.OffMap) scan.push_back(e.ID);
    }
  }
  const Entity& me = w.entities[row];
  // Each candidate gathered is at least as near as the one before it.
  std::vector<std::size_t> gathered;
  std::int64_t nearest = d;
  for (EntityID id : scan) {
    const std::int64_t i = indexOfEntity(w.entities, id);
    if (i < 0 || static_cast<std::size_t>(i) == row) continue;
    const Entity& o = w.entities[static_cast<std::size_t>(i)];
    if (o.OffMap) continue;
    const std::int64_t dist = cellDistance(me.X, me.Y, o.X, o.Y);
    if (dist <= d && dist <= nearest) {
      gathered.push_back(static_cast<std::size_t>(i));
      nearest = dist;
    }
  }
  std::vector<std::size_t> standing, fallen;
  for (std::size_t c : gathered) {
    const Entity& o = w.entities[c];
    if (corpse(o) || !hostileTo(w, me, o)) continue;
    const Perception q{.rule = 2,
                       .viewer = static_cast<std::int64_t>(row),
                       .target = static_cast<std::int64_t>(c)};
    if (!perceives(w, q) || candidateCost(w, row, c, 0) == kNoEngagement) continue;
    (o.Undying || o.HP > 0 ? standing : fallen).push_back(c);
  }
  return chooseTarget(w, row, standing.empty() ? fallen : standing, 3, 1);
}

}  // namespace vellmark::sim
