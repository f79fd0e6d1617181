// The game-form group pass: every engagement pass, each active group of the table decides what
// its members do next, in the game's own terms.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "gofmt/gofmt.h"
#include "sim/acquisition.h"
#include "sim/attack.h"
#include "sim/claims.h"
#include "sim/combat.h"
#include "sim/engagement.h"
#include "sim/groupcommands.h"
#include "sim/groupcontinue.h"
#include "sim/groupmarch.h"
#include "sim/groupservices.h"
#include "sim/groupwords.h"
#include "sim/lifestate.h"
#include "sim/movement_services.h"
#include "sim/notyet.h"
#include "sim/players.h"
#include "sim/routecore.h"
#include "sim/targets.h"
#include "sim/turn.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::chebyshev;

using gofmt::errorf;

Status savedGroupPassTraced(World& w, GroupTrace* trace);

namespace {

bool onMap(const World& w, std::int64_t x, std::int64_t y) {
  return x >= 0 && y >= 0 && x < w.bounds.Width && y < w.bounds.Height;
}

std::uint16_t rawCell(const SavedActorOrder& o, std::size_t off) {
  return static_cast<std::uint16_t>(o.Raw[off] | o.Raw[off + 1] << 8);
}

bool cellOnMap(const World& w, std::uint16_t cell) {
  return onMap(w, cell & 0xFF, cell >> 8);
}

std::uint32_t reanchor(const SavedActorOrder& o) {
  return std::uint32_t{o.Raw[raw::kReanchor]} | std::uint32_t{o.Raw[raw::kReanchor + 1]} << 8 |
         std::uint32_t{o.Raw[raw::kReanchor + 2]} << 16 |
         std::uint32_t{o.Raw[raw::kReanchor + 3]} << 24;
}

Status constructMissingOrders(World& w, std::uint8_t code, std::span<const std::size_t> rows) {
  if (!buildsMissingOrders(w, code)) return {};
  for (std::size_t r : rows) VM_CHECK(constructMissingOrder(w, r));
  return {};
}

}  // namespace

Result<std::string> savedPrimaryIssue(const World& w, const SavedGroup& g) {
  if (g.AI[ai::kActive] == 0 && !w.safeMode) return std::string();
  const std::uint8_t c = decodeGroupOrder(w, g.AI[ai::kOrder]);
  const SavedLiving living = savedLiving(w, g);
  if (!living.materialised) return std::string("primary dispatch has unmaterialized members");
  if (c == 2 && !onMap(w, g.AI[ai::kGoalX], g.AI[ai::kGoalY])) {
    return std::string("Swarm destination is outside map");
  }
  const bool needs_record = c == 0 || c == 1 || c == 4 || c == 5 || c == 17;
  for (std::size_t r : living.rows) {
    const Entity& e = w.entities[r];
    const SavedActorOrder* o = savedOrder(w, e.ID);
    if (!o) {
      if (needs_record)
        return errorf("actor %d has no order payload for order %d", e.ID, c).message();
      continue;
    }
    const std::uint32_t s = o->State;
    const bool guards = c == 1 || (c == 0 && s == 11) || (c == 0 && s == 10 && reanchor(*o) == 0);
    if (guards && !cellOnMap(w, rawCell(*o, raw::kPost))) {
      return errorf("actor %d guard post is outside map", e.ID).message();
    }
    if (c == 0) {
      const bool known = s == 0 || s == 1 || s == 3 || s == 8 || s == 10 || s == 11 || s == 12 ||
                         s == 17 || (s == 22 && o->Authored);
      if (!known) return errorf("actor %d state %d continuation unsupported", e.ID, s).message();
      if (s == 3 && !o->Authored) {
        if (o->RepairStage != 0) {
          return errorf("actor %d engagement repair skipped by source stage %d", e.ID,
                        o->RepairStage)
              .message();
        }
        if (!savedEngagementTarget(w, *o)) {
          return errorf("actor %d engagement source-key has no distinct materialized target", e.ID)
              .message();
        }
      }
      if (s == 8 || s == 17) {
        if (!o->Authored) {
          if (o->RepairStage != 0) {
            return errorf("actor %d escort repair skipped by source stage %d", e.ID, o->RepairStage)
                .message();
          }
          if (!o->EscortBound || !savedEscortBindingValid(w.entities, w.originalDead, *o)) {
            return errorf("actor %d escort source-key has no validated materialized target", e.ID)
                .message();
          }
        } else if (!e.HasEscortTarget || e.EscortTarget == e.ID ||
                   indexOfEntity(w.entities, e.EscortTarget) < 0) {
          return errorf("actor %d has no validated native escort target", e.ID).message();
        }
      }
      if (s == 10 && std::find(o->Patrol.begin(), o->Patrol.end(), rawCell(*o, raw::kCursor)) ==
                         o->Patrol.end()) {
        return errorf("actor %d patrol cursor is absent from ring", e.ID).message();
      }
    }
    if ((c == 4 || c == 5 || c == 17 || (c == 0 && s == 1)) &&
        !cellOnMap(w, rawCell(*o, raw::kDestination))) {
      return errorf("actor %d destination is outside map", e.ID).message();
    }
    if (c == 0 && s == 10) {
      for (std::uint16_t cell : o->Patrol) {
        if (!cellOnMap(w, cell))
          return errorf("actor %d patrol cell is outside map", e.ID).message();
      }
    }
  }
  if (c == 17 && roamRollDue(w, g.AI[ai::kGoalX], g.AI[ai::kGoalY], living.rows, g.AI[ai::kRoam]) &&
      !roamStepAdmissible(w, g.AI[ai::kGoalX], g.AI[ai::kGoalY])) {
    return std::string("Roam has no admissible 20-cell step");
  }
  return std::string();
}

namespace {

// One member's part in a group move; `join_idle`: a busy member joins only a group that
// marches at a set speed.
Status savedGroupMove(World& w, std::size_t row, bool join_idle) {
  const EntityID id = w.entities[row].ID;
  const SavedActorOrder* o = savedOrder(w, id);
  if (!o) return {};
  const std::uint16_t dest = rawCell(*o, raw::kDestination);
  if (dest == 0) return savedAcquire(w, row, savedOrder(w, id));
  const Entity& e = w.entities[row];
  const bool idle =
      !e.HasTarget && e.Transit == 0 && !e.HasAttackTarget && e.PendingOrder.Kind == 0;
  const bool arrived = e.Transit == 0 && arrivedAt(w, row, dest & 0xFF, dest >> 8);
  if (arrived && rawWord(*o, raw::kClaim) == 0) {
    VM_CHECK(stopWalkOrder(w, row, true));
  } else {
    VM_TRY(const bool latched, claimLatch(w, row, *savedOrder(w, id)));
    (void)latched;
  }
  const SavedActorOrder* now = savedOrder(w, id);
  if (now && rawWord(*now, raw::kClaim) != 0) return savedAcquire(w, row, savedOrder(w, id));
  if (join_idle && !idle && groupRateTerm(w, id) == 0) return {};
  return savedMove(w, row);
}

// Members standing idle away from the swarm's destination are sent there together.
Status resumeSavedSwarm(World& w, std::size_t gi) {
  const SavedGroup& g = w.savedGroups->Groups[gi];
  const std::int32_t x = g.AI[ai::kGoalX], y = g.AI[ai::kGoalY];
  std::vector<std::size_t> rows;
  for (std::size_t r : savedLiving(w, g).rows) {
    const Entity& e = w.entities[r];
    if (!Alive(e) || e.OffMap || e.HasTarget || e.Transit != 0 || e.HasAttackTarget) continue;
    if (chebyshev(e.X, e.Y, x, y) > 2) rows.push_back(r);
  }
  if (rows.empty()) return {};
  return issueSavedGroupDestination(w, gi, rows, x, y);
}

struct MemberStep {
  std::uint8_t code = 0;
  const Rows* foes = nullptr;
  bool guard = false;
  bool window = false;
  bool recent = false;
  bool living = false;
  std::size_t group = 0;
};

void setPhase(World& w, EntityID id, std::uint8_t phase) {
  if (SavedActorOrder* o = savedOrder(w, id)) o->Raw[raw::kPhase] = phase;
}

Status memberStep(World& w, std::size_t row, const MemberStep& m) {
  {
    const Entity& e = w.entities[row];
    if (usesStructure(w, row) || !Alive(e) || e.OffMap || stoneCursed(w, row)) return {};
    if (e.Owner == 1 && e.ActorState == 3) {
      const bool fights = (e.HasAttackTarget && e.AttackTargetKind <= 1) ||
                          (e.HasPendingAttackTarget && e.PendingAttackTargetKind <= 1);
      if (fights) return {};
      if (!e.HasAttackTarget) {
        w.entities[row].ActorState = 11;
        if (SavedActorOrder* o = savedOrder(w, e.ID)) o->State = 11;
      }
    }
  }
  const Entity& e = w.entities[row];
  const EntityID id = e.ID;
  if (m.code == 4 || (m.code == 5 && m.foes->empty())) return savedGroupMove(w, row, m.code == 4);
  const bool pc = playerControlledSlot(w, e.Owner);
  if (m.guard && m.window) {
    if (const SavedActorOrder* o = savedOrder(w, id)) {
      const std::uint16_t stamp = o->Strike.Stamped ? o->Strike.Stamp : 65500;
      const auto now = static_cast<std::uint16_t>(w.tick / 16);
      const std::int32_t d = std::abs(std::int32_t{stamp} - now);
      if (d < (e.HP >= e.MaxHP ? 10 : 30)) return holdStrikeWindow(w, row, pc);
    }
  }
  std::int64_t chosen = -1;
  if (!m.foes->empty() && m.living) {
    VM_TRY(chosen, chooseTarget(w, row, *m.foes, m.code, 0));
  }
  if (chosen >= 0) {
    VM_TRY(bool suppressed, engagementSuppressed(w, row, false));
    if (suppressed) return {};
    VM_TRY(bool ordered, orderAttack(w, row, w.entities[static_cast<std::size_t>(chosen)].ID, 0));
    (void)ordered;
    setPhase(w, id, 5);
    return {};
  }
  if (m.code == 2) {
    const auto& ai_block = w.savedGroups->Groups[m.group].AI;
    const std::int32_t x = ai_block[ai::kGoalX], y = ai_block[ai::kGoalY];
    if (e.X == x && e.Y == y && !e.HasTarget && e.Transit == 0) return {};
    cancelTurnForTargetChange(w, row, x, y);
    clearOrder(w, row);
    if (w.entities[row].ActorState == 8 || w.entities[row].ActorState == 17) {
      VM_CHECK(clearEscort(w, row));
    }
    clearAttackBetweenCycles(w.entities[row]);
    Entity& u = w.entities[row];
    u.TargetX = x;
    u.TargetY = y;
    u.HasTarget = true;
    syncSavedDestination(w, row);
    return {};
  }
  if (m.code == 3 && pc) {
    const bool busy = (e.HasTarget && !e.HasAttackTarget) ||
                      (e.HasAttackTarget && e.AttackTargetKind == 1) ||
                      (e.HasPendingAttackTarget && e.PendingAttackTargetKind == 1);
    if (!busy) {
      standDown(w, row);
      setPhase(w, id, 0);
    }
    return {};
  }
  if (!pc) releaseAttack(w, row);
  setPhase(w, id, 11);
  SavedActorOrder* o = savedOrder(w, id);
  if (m.code != 1 || !o) return {};
  Entity& u = w.entities[row];
  if (rawCell(*o, raw::kPost) == 0) {  // cell 0 is unset: the unit's own cell is its post
    o->Raw[raw::kPost] = static_cast<std::uint8_t>(u.X);
    o->Raw[raw::kPost + 1] = static_cast<std::uint8_t>(u.Y);
  }
  u.PostX = o->Raw[raw::kPost];
  u.PostY = o->Raw[raw::kPost + 1];
  const SavedStrike strike = o->Strike;
  const std::int64_t since = std::int64_t{static_cast<std::int32_t>(strike.Clock)} -
                             static_cast<std::int32_t>(static_cast<std::uint32_t>(w.tick));
  if (m.recent && strike.Held && u.HP < u.MaxHP && since > -10 && since < 10) {
    walkToCell(w, row, strike.Away & 0xFF, strike.Away >> 8, false);
  } else {
    walkToCell(w, row, u.PostX, u.PostY, false);
  }
  if (w.entities[row].HasTarget) syncSavedDestination(w, row);
  return {};
}

Status savedDecision(World& w, std::size_t gi, std::uint8_t code) {
  const SavedGroup& g = w.savedGroups->Groups[gi];
  const std::uint32_t id = g.ID;
  const SavedLiving living = savedLiving(w, g);
  if (!living.materialised) return {};
  if (code == 1) {
    Rows present;
    for (const SavedGroupMember& m : g.Members) {
      const std::int64_t r = indexOfEntity(w.entities, m.Entity);
      if (m.Bound && r >= 0) present.push_back(static_cast<std::size_t>(r));
    }
    setGroupWords(w, gi, present, {.mask = words::kCentroid, .centroidMode = 1});
  }
  const GroupWordUpdate latch{.mask = words::kRadius | 0x100, .radiusMode = 2};
  if (living.rows.empty()) {
    if (code == 1) setGroupWords(w, gi, {}, latch);
    return {};
  }
  const std::uint32_t owner = w.entities[living.rows.front()].Owner;
  Rows candidates = groupCandidates(w, owner, id, living.rows, 0);
  if (code == 1) {
    const auto& b = w.savedGroups->Groups[gi].AI;
    candidates =
        clipToNotice(candidates, w.entities, b[ai::kCentreX], b[ai::kCentreY], b[ai::kRadius]);
    setGroupWords(w, gi, {}, latch);
  }
  VM_TRY(Rows foes, withEngagedFoes(w, owner, living.rows, code, candidates));
  const std::uint8_t stored = w.savedGroups->Groups[gi].AI[ai::kOrder];
  MemberStep step{.code = code,
                  .foes = &foes,
                  .guard = code == 1,
                  .window = stored == 18 && w.game.groupRoute.stampWindow,
                  .recent = stored == 18 && w.game.groupRoute.recentBlow,
                  .living = !living.rows.empty(),
                  .group = gi};
  VM_CHECK(walkSavedMembers(w, id, [&](std::size_t row) -> Status {
    if (const auto now = savedGroupIndex(w, id)) step.group = *now;
    return memberStep(w, row, step);
  }));
  const auto now = savedGroupIndex(w, id);
  if (!now) return {};
  if (stored == 17) {
    setGroupWords(w, *now, {}, {.mask = words::kRoam, .bumpRoam = true});
  } else if (code == 5 && foes.empty()) {
    return resumeSavedSwarm(w, *now);
  }
  return {};
}

Status savedRoam(World& w, std::size_t gi, std::span<const std::size_t> rows) {
  const auto& b = w.savedGroups->Groups[gi].AI;
  const RoamCell r = rollRoamCell(w, b[ai::kGoalX], b[ai::kGoalY], rows, b[ai::kRoam]);
  if (r.ok) {
    setGroupWords(w, gi, {},
                  {.mask = words::kGoal | words::kRoam,
                   .splitGoal = true,
                   .roamCounter = r.counter,
                   .x = r.x,
                   .y = r.y});
  }
  return {};
}

Status dispatch(World& w, std::size_t gi, std::uint8_t code, const SavedLiving& living) {
  const std::uint32_t id = w.savedGroups->Groups[gi].ID;
  switch (code) {
    case 0:
      return walkSavedMembers(w, id, [&](std::size_t row) -> Status {
        if (nativePatrol(w, row)) return {};
        return savedActorDispatch(w, row);
      });
    case 255:
      return walkSavedMembers(w, id, [&](std::size_t row) -> Status {
        const Entity& e = w.entities[row];
        if (!Alive(e) || e.OffMap) return {};
        return savedAcquire(w, row, savedOrder(w, e.ID));
      });
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
      if (living.rows.empty() && code != 1) return {};
      return savedDecision(w, gi, code);
    case 17:
      if (living.rows.empty()) return {};
      VM_CHECK(savedRoam(w, gi, living.rows));
      return savedDecision(w, gi, 5);
    case 19:
      if (!w.game.orders.supportOrder) return {};
      return walkSavedMembers(w, id, [&](std::size_t row) -> Status {
        const Entity& e = w.entities[row];
        if (!Alive(e) || e.OffMap) return {};
        setPhase(w, e.ID, playerControlledSlot(w, e.Owner) ? 0 : 11);
        return {};
      });
    default:
      return {};
  }
}

Status withdrawalTail(World& w, std::uint32_t id, GroupTrace* trace) {
  if (!savedGroupIndex(w, id)) return {};
  return walkSavedMembers(w, id, [&](std::size_t row) -> Status {
    if (nativePatrol(w, row)) return {};
    const Entity before = w.entities[row];
    VM_CHECK(withdrawalActor(w, row, trace));
    const Entity& after = w.entities[row];
    if (after.HasTarget &&
        (!before.HasTarget || before.TargetX != after.TargetX || before.TargetY != after.TargetY)) {
      syncSavedDestination(w, row);
    }
    return {};
  });
}

}  // namespace

bool buildsMissingOrders(const World& w, std::uint8_t code) {
  const bool builds = code == 0 || code == 1 || code == 4 || code == 5 || code == 17;
  return builds && ((w.savedGroups->fresh && w.savedGroups->native) ||
                    w.game.groupRoute.constructsForOlderRegistry);
}

Result<SavedActorOrder*> constructMissingOrder(World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  if (SavedActorOrder* o = savedOrder(w, e.ID)) return o;
  if (e.Owner == 0) return nullptr;
  VM_TRY(SavedActorOrder o, constructedOrder(w, e.Owner == 1 ? 12 : 11, row));
  w.savedGroups->Orders.push_back(std::move(o));
  return &w.savedGroups->Orders.back();
}

Status savedGroupPassTraced(World& w, GroupTrace* trace) {
  if (!w.savedGroups) return {};
  const std::size_t n = w.savedGroups->Groups.size();
  for (std::size_t gi = 0; gi < n; ++gi) {
    if (!w.savedGroups || gi >= w.savedGroups->Groups.size()) return {};
    const SavedGroup& g = w.savedGroups->Groups[gi];
    if (g.AI[ai::kActive] == 0 && !w.safeMode) continue;
    const std::uint32_t id = g.ID;
    if (g.Members.empty()) setGroupWords(w, gi, {}, {.mask = words::kOrder, .order = 255});
    const std::uint8_t code = decodeGroupOrder(w, w.savedGroups->Groups[gi].AI[ai::kOrder]);
    const SavedLiving living = savedLiving(w, w.savedGroups->Groups[gi]);
    if (!living.materialised) continue;
    VM_CHECK(constructMissingOrders(w, code, living.rows));
    VM_TRY(std::string issue, savedPrimaryIssue(w, w.savedGroups->Groups[gi]));
    if (issue.empty()) {
      VM_CHECK(dispatch(w, gi, code, living));
    }
    VM_CHECK(withdrawalTail(w, id, trace));
  }
  return {};
}

}  // namespace vellmark::sim
