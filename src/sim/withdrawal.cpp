#include "sim/withdrawal.h"

#include <algorithm>
#include <cstdlib>

#include "sim/acquisition.h"
#include "sim/attack.h"
#include "sim/casting.h"
#include "sim/engagement.h"
#include "sim/facing.h"
#include "sim/grouppass.h"
#include "sim/groupservices.h"
#include "sim/movement_services.h"
#include "sim/occupancy.h"
#include "sim/patrols.h"
#include "sim/perception.h"
#include "sim/refusedwalk.h"
#include "sim/retreat.h"
#include "sim/route.h"
#include "sim/scratch.h"
#include "sim/stride.h"
#include "sim/tick.h"
#include "sim/turn.h"
#include "sim/walk.h"

namespace vellmark::sim {

namespace {

constexpr std::uint8_t kPatrolState = 10;
constexpr std::uint8_t kGuardState = 11;

std::int64_t chebyshev(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
  return std::max(std::llabs(ax - bx), std::llabs(ay - by));
}

// The point that stands for a unit when the flight is aimed, in 1/256 of a cell.
FinePoint fleePoint(const World& w, const Entity& e) {
  return w.game.fleeOrigin == 0 ? unitFinePoint(e) : moverFinePoint(e);
}

bool corpse(const Entity& e) {
  return e.HP <= -10 && !e.Undying;
}

std::int64_t truncDiv(__int128 n, __int128 d) {
  return static_cast<std::int64_t>(n / d);  // truncates towards zero
}

}  // namespace

std::int64_t fleeBlockRadiusOf(const World& w, std::size_t row) {
  return w.game.fleeBlockRadius != 0 ? w.game.fleeBlockRadius : fleeSearchRadius(w, row);
}

bool withdrawalHidden(const World& w, std::size_t row, std::size_t other) {
  const Entity& e = w.entities[row];
  const std::uint32_t group = e.CommandGroup != 0 ? e.CommandGroup : e.Group;
  const Rows members = groupLivingMembers(w, e.Owner, group);
  const Perception q{.rule = 3,
                     .viewer = static_cast<std::int64_t>(row),
                     .members = members,
                     .target = static_cast<std::int64_t>(other),
                     .detector = 1};
  return !perceives(w, q);
}

Hostiles withdrawalHostiles(const World& w, std::size_t row, std::int64_t radius) {
  Hostiles out;
  const Entity& e = w.entities[row];
  for (std::size_t j = 0, n = w.entities.size(); j < n; ++j) {
    if (j == row) continue;
    const Entity& o = w.entities[j];
    if (o.OffMap || corpse(o)) continue;
    if (!relationSlot(e.Owner) || !relationSlot(o.Owner) ||
        !w.relations.Hostile(e.Owner, o.Owner)) {
      continue;
    }
    if (withdrawalHidden(w, row, j)) continue;
    if (w.game.withdrawList == 0) {
      if (o.Domain == 2) continue;
      const std::int32_t size = footprintSize(o);
      for (std::int32_t dy = 0; dy < size; ++dy) {
        for (std::int32_t dx = 0; dx < size; ++dx) {
          if (chebyshev(std::int64_t{o.X} + dx, std::int64_t{o.Y} + dy, e.X, e.Y) <= radius) {
            out.push_back(j);
          }
        }
      }
    } else if (chebyshev(o.X, o.Y, e.X, e.Y) <= radius) {
      out.push_back(j);
    }
  }
  return out;
}

bool anyLiving(const World& w, std::span<const std::size_t> rows) {
  return std::any_of(rows.begin(), rows.end(),
                     [&](std::size_t i) { return w.entities[i].Undying || w.entities[i].HP > 0; });
}

WithdrawalMode withdrawalArm(const World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  if (usesStructure(w, row)) return {};
  const bool can = (e.Undying || e.HP > 0) && e.Owner != 0 && !e.OffMap && !stoneCursed(w, row) &&
                   (e.ActorState != kRetreatState || !retreatProgressBusy(w, row));
  if (!can) return {};
  if (e.Wimpy >= e.HP) {
    Hostiles near = withdrawalHostiles(w, row, fleeBlockRadiusOf(w, row) + w.game.fleeSightExtra);
    if (!near.empty()) return {1, std::move(near)};
  }
  if (e.Withdraw >= e.HP) {
    Hostiles near = withdrawalHostiles(w, row, 2);
    if (!near.empty()) return {2, std::move(near)};
  }
  return {};
}

Result<bool> withdrawalHolds(const World& w, std::size_t row) {
  WithdrawalMode m = withdrawalArm(w, row);
  if (m.mode != 1) return m.mode == 2;
  VM_TRY(bool ready, teleportReady(w, row));
  if (ready) m.hostiles = withdrawalHostiles(w, row, fleeBlockRadiusOf(w, row));
  return anyLiving(w, m.hostiles);
}

namespace {

// The spell that casts the teleport arm: the first rule of that arm, else the arm itself.
std::uint16_t teleportSpell(const World& w) {
  for (const SpellRule& r : w.spells) {
    if ((r.Arm != 0 ? r.Arm : r.ID) == kTeleportArm) return r.ID;
  }
  return kTeleportArm;
}

}  // namespace

Result<bool> teleportReady(const World& w, std::size_t row) {
  if (!w.game.fleeTeleports) return false;
  const Entity& e = w.entities[row];
  const std::uint16_t spell = teleportSpell(w);
  // The cheap tests first: a unit that cannot cast the spell needs no look into its book.
  if (e.Book.State == 1 || spell >= 32 || (e.KnownSpells >> spell & 1) == 0) return false;
  VM_TRY(std::optional<SpellRule> rule, bookSpell(w, spell, row));
  if (!rule) return false;
  const std::int32_t arm = rule->Arm != 0 ? rule->Arm : rule->ID;
  return arm == kTeleportArm && e.Mana >= rule->ManaCost;
}

Result<bool> teleportEscape(World& w, std::size_t row, std::span<const std::size_t> hostiles,
                            std::int32_t reach, bool flee) {
  if (reach <= 0) return false;
  VM_TRY(bool ready, teleportReady(w, row));
  if (!ready) return false;
  Hostiles gathered;
  if (flee) {
    gathered = withdrawalHostiles(w, row, fleeBlockRadiusOf(w, row));
    if (!anyLiving(w, gathered)) return true;
    hostiles = gathered;
  }
  const std::uint16_t spell = teleportSpell(w);
  if (const BookCast* b = bookCastOf(w, w.entities[row].ID); b != nullptr && b->Spell == spell) {
    return true;
  }
  const std::optional<Cell> cell = fleeCellAt(w, row, hostiles, reach);
  if (!cell) return false;
  clearOrder(w, row);
  clearAttackBetweenCycles(w, row);
  VM_CHECK(castOrder(w, row, 12, 0, 0, cell->X, cell->Y, spell));
  return true;
}

std::optional<Cell> fleeCellAt(const World& w, std::size_t row,
                               std::span<const std::size_t> hostiles, std::int32_t distance) {
  if (hostiles.empty()) return std::nullopt;
  __int128 sx = 0, sy = 0;
  for (std::size_t h : hostiles) {
    const FinePoint p = fleePoint(w, w.entities[h]);
    sx += p.x;
    sy += p.y;
  }
  const auto n = static_cast<__int128>(hostiles.size());
  const std::int64_t cx = truncDiv(sx, n), cy = truncDiv(sy, n);
  const FinePoint self = fleePoint(w, w.entities[row]);
  std::int64_t x = self.x, y = self.y;
  std::int64_t dx = x - cx, dy = y - cy;
  if (dx == 0) dx = 1;
  if (dy == 0) dy = 1;
  const __int128 step = static_cast<__int128>(distance) * 256;
  auto sign = [](std::int64_t v) -> __int128 { return v < 0 ? -1 : 1; };
  __int128 fx = x, fy = y;
  if (std::llabs(dx) < std::llabs(dy)) {
    fy += sign(dy) * step;
    fx += static_cast<__int128>(dx) * step / std::llabs(dy);
  } else {
    fx += sign(dx) * step;
    fy += static_cast<__int128>(dy) * step / std::llabs(dx);
  }
  auto cell = [](__int128 fine, std::int32_t extent) {
    __int128 c = fine >> 8;
    c = std::min<__int128>(c, __int128{extent} - 9);
    c = std::max<__int128>(c, 8);
    return static_cast<std::int32_t>(c);
  };
  return Cell{cell(fx, w.bounds.Width), cell(fy, w.bounds.Height)};
}

Result<bool> withdrawFromAny(World& w, std::size_t row, std::span<const std::size_t> hostiles) {
  const std::optional<Cell> cell = fleeCellAt(w, row, hostiles, 3);
  if (!cell) {
    VM_CHECK(acquireStanding(w, row));
    return false;
  }
  cancelTurnForTargetChange(w, row, cell->X, cell->Y);
  clearOrder(w, row);
  clearAttackBetweenCycles(w, row);
  Entity& e = w.entities[row];
  e.GroupSpeed = 0;
  e.TargetX = cell->X;
  e.TargetY = cell->Y;
  e.HasTarget = true;
  VM_CHECK(dropRetainedCast(w, row));
  return true;
}

Result<bool> withdrawFrom(World& w, std::size_t row, std::span<const std::size_t> hostiles) {
  if (anyLiving(w, hostiles)) return withdrawFromAny(w, row, hostiles);
  VM_CHECK(acquireStanding(w, row));
  return false;
}

bool fleeRefusedAt(const World& w, std::size_t row, std::int32_t x, std::int32_t y) {
  const Entity& e = w.entities[row];
  if (e.X == x && e.Y == y) return e.Transit != 0;
  ScratchHandle s = tickRouteScratch(w);
  std::vector<Cell> route;
  const bool ok = searchRoute(w, *s, row, false, -1, farBudgetFor(w, row), 1, x, y, route);
  releaseRouteScratch(std::move(s));
  return !ok || route.empty();
}

Status reacquireAfterRefusedFlee(World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  if (e.ActorState == kPatrolState || !fleeRefusedAt(w, row, e.TargetX, e.TargetY)) return {};
  clearOrder(w, row);
  const Entity& now = w.entities[row];
  if (now.AttackPhase != 0) return {};
  if (now.ActorState != kRetreatState && walksAtStateOne(w, row)) {
    const SavedActorOrder* o = savedOrder(w, now.ID);
    const bool unstopped =
        o == nullptr || std::all_of(o->Raw.begin() + raw::kClaim, o->Raw.begin() + raw::kClaim + 4,
                                    [](std::uint8_t b) { return b == 0; });
    if (unstopped) return stopWalkOrder(w, row, false);
  }
  return answerRefusedRoute(w, row, 2);
}

Status stopAfterRefusedFlee(World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  if (!fleeRefusedAt(w, row, e.TargetX, e.TargetY)) return {};
  VM_CHECK(clearEscort(w, row));
  Entity& m = w.entities[row];
  m.ActorState = kGuardState;
  m.Retreat = RetreatContinuation{};
  m.PatrolHeadX = m.PatrolHeadY = m.PatrolTailX = m.PatrolTailY = 0;
  m.PatrolLeg = 0;
  VM_CHECK(stopWalkOrder(w, row, true));
  return syncSavedActorCommand(w, row);
}

Status refusedFleeTail(World& w, std::size_t row) {
  return w.game.refusedFlee == 0 ? reacquireAfterRefusedFlee(w, row) : stopAfterRefusedFlee(w, row);
}

Status withdrawalActor(World& w, std::size_t row, std::vector<WithdrawalDecision>* decisions) {
  WithdrawalMode m = withdrawalArm(w, row);
  if (m.mode == 0) return {};
  std::optional<Entity> before;
  if (decisions != nullptr) before = w.entities[row];
  const bool flee = m.mode == 1;
  const std::int32_t scan = w.entities[row].ScanRange;
  VM_TRY(bool handled, teleportEscape(w, row, m.hostiles, flee ? scan + 1 : scan - 1, flee));
  if (!handled) {
    bool walked = false;
    if (flee) {
      VM_TRY(walked, withdrawFrom(w, row, m.hostiles));
    } else {
      VM_TRY(walked, withdrawFromAny(w, row, m.hostiles));
    }
    if (walked) VM_CHECK(refusedFleeTail(w, row));
  }
  if (decisions != nullptr) decisions->push_back({*before, w.entities[row]});
  return {};
}

Status withdrawalPassObserved(World& w, GroupTrace* trace) {
  const std::optional<ActivityMask> mask =
      w.game.activityMask ? kes2ActivityMask(w) : std::optional<ActivityMask>{};
  std::vector<WithdrawalDecision>* decisions = trace != nullptr ? trace->withdrawals : nullptr;
  for (std::size_t i = 0, n = w.entities.size(); i < n && i < w.entities.size(); ++i) {
    const Entity& e = w.entities[i];
    if (e.CommandGroup == 0 && mask && !mask->contains({e.Owner, e.Group})) continue;
    if (!nativePatrol(w, i)) continue;
    VM_CHECK(withdrawalActor(w, i, decisions));
    syncNativePatrol(w, i);
  }
  return {};
}

Status withdrawalActor(World& w, std::size_t row, GroupTrace* trace) {
  return withdrawalActor(w, row, trace != nullptr ? trace->withdrawals : nullptr);
}

}  // namespace vellmark::sim
