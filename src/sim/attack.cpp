#include "sim/attack.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "exact/exact.h"
#include "gofmt/gofmt.h"
#include "sim/acquisition.h"
#include "sim/blow.h"
#include "sim/casting.h"
#include "sim/combat.h"
#include "sim/death.h"
#include "sim/effectpass.h"
#include "sim/facing.h"
#include "sim/movement_services.h"
#include "sim/perception.h"
#include "sim/players.h"
#include "sim/spells.h"
#include "sim/tables.h"
#include "sim/targets.h"
#include "sim/turn.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

std::int32_t sizeOf(std::uint8_t token) {
  return token == 0 ? 1 : token;
}

// Step 4 of the strike distance, from the gap g in 1/256 cell.
std::int32_t gapCells(std::int64_t g) {
  if (g <= 128) return 1;
  return static_cast<std::int32_t>(
      std::min<std::int64_t>((g + 320) >> 8, std::numeric_limits<std::int32_t>::max()));
}

// The charge of an `AttackCharge` of 0, by the `chargeZero` rule.
constexpr std::int32_t kChargeZero[2] = {1, 256};

// The attack-reach rows: closing tests and the turns before closing and charging.
struct AttackReachRow {
  Result<bool> (*inReach)(const World&, std::size_t, std::size_t);
  Result<bool> (*inSpellReach)(const World&, std::size_t, std::size_t);
  void (*closeTurn)(World&, std::size_t, std::size_t);
  bool (*chargeTurn)(World&, std::size_t, std::size_t, bool);
};

void turnTowardVictim(World& w, std::size_t a, std::size_t v) {
  turnToActor(w, a, v);
}
void noTurn(World&, std::size_t, std::size_t) {}
bool chargeTurnFirst(World& w, std::size_t a, std::size_t v, bool) {
  return turnToActor(w, a, v);
}
bool chargeTurnSecond(World& w, std::size_t a, std::size_t v, bool aligned) {
  return turnToActor(w, a, v) || !aligned;
}

constexpr AttackReachRow kAttackReachRows[2] = {
    {strikeInReach, weaponEdgeInReach, turnTowardVictim, chargeTurnFirst},
    {withinAttackRange, withinAttackRange, noTurn, chargeTurnSecond},
};

const AttackReachRow& reachRow(const World& w) {
  return kAttackReachRows[w.game.orders.attackReach == 1 ? 1 : 0];
}

// Whether the victim may still be attacked: present, not past the cutoff, perceived.
bool victimHeld(const World& w, std::size_t a, std::int64_t v) {
  if (v < 0) return false;
  const Entity& e = w.entities[static_cast<std::size_t>(v)];
  if (e.HP < kBlowCutoff && !e.Undying) return false;
  return perceives(w, Perception{.rule = 2, .viewer = static_cast<std::int64_t>(a), .target = v});
}

// The book cast of the unit is walking it toward its target.
bool bookApproach(const World& w, std::size_t a) {
  const BookCast* b = bookCastOf(w, w.entities[a].ID);
  return b != nullptr && b->Phase == 5;
}

constexpr std::uint8_t kRetreat = 22;

Result<bool> engageSuppressedFirst(const World& w, std::size_t u, bool) {
  return engageSuppressed(w, u);
}

Result<bool> engageSuppressedSecond(const World& w, std::size_t u, bool flag) {
  if (!flag) return engageSuppressed(w, u);
  if (computerControlledUnit(w, u)) return false;
  if (w.entities[u].MaxMana <= 0) return false;
  VM_TRY(std::int32_t range, attackRange(w, u));
  return range < 2;
}

using SuppressedTest = Result<bool> (*)(const World&, std::size_t, bool);
constexpr SuppressedTest kSuppressedEngagement[2] = {engageSuppressedFirst, engageSuppressedSecond};

}  // namespace

Status revealAttacker(World& w, std::size_t a) {
  if (auto spell = armSpell(w, 15)) VM_CHECK(removeAttachedSpell(w, w.entities[a].ID, *spell));
  return {};
}

Result<bool> engagementSuppressed(const World& w, std::size_t unit, bool flag) {
  return kSuppressedEngagement[w.game.orders.acquisition == 1 ? 1 : 0](w, unit, flag);
}

Result<bool> suppressAcquisition(World& w, std::size_t unit) {
  const Entity& e = w.entities[unit];
  if (e.AttackPhase != 0 || !e.AcquirePursuit) return false;
  VM_TRY(bool held, kSuppressedEngagement[w.game.orders.acquisition == 1 ? 1 : 0](w, unit, true));
  if (!held) return false;
  Entity& m = w.entities[unit];
  m.AcquirePursuit = false;
  m.PursuitIdle = true;
  if (SavedActorOrder* o = savedOrder(w, m.ID)) o->Raw[raw::kPhase] = 0;
  return true;
}

// Player-side mages of melee reach do not chase victims they acquired themselves.
bool engageSuppressed(const World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  if (w.game.keepsSuppressedAcquirer) return false;
  return suppressedAcquirer(w, e);
}

bool suppressedAcquirer(const World& w, const Entity& e) {
  return playerControlledSlot(w, e.Owner) && e.MaxMana >= 1 && e.Reach < 2;
}

std::int32_t strikeDistance(const Entity& a, const Entity& b) {
  const std::int64_t sa = sizeOf(a.TokenSize), sb = sizeOf(b.TokenSize);
  const std::int64_t ax = 2 * std::int64_t{a.X} + sa, ay = 2 * std::int64_t{a.Y} + sa;
  const std::int64_t bx = 2 * std::int64_t{b.X} + sb, by = 2 * std::int64_t{b.Y} + sb;
  const std::int64_t g = 128 * std::max(std::llabs(ax - bx), std::llabs(ay - by)) - 128 * (sa + sb);
  return gapCells(g);
}

std::int32_t strikeDistanceForSizes(std::int32_t size_a, std::int32_t size_b, std::int32_t ax,
                                    std::int32_t ay, std::int32_t bx, std::int32_t by) {
  const std::int64_t g =
      256 * std::max(std::llabs(std::int64_t{ax} - bx), std::llabs(std::int64_t{ay} - by)) -
      128 * (std::int64_t{size_a} + size_b);
  return gapCells(g);
}

std::int32_t rangedExtraFor(std::int32_t distance) {
  if (distance <= 1) return 0;
  return static_cast<std::int32_t>((std::int64_t{distance} * 256 + 128) / 200);
}

std::int32_t rangedExtra(const Entity& a, const Entity& b) {
  return rangedExtraFor(strikeDistance(a, b));
}

std::int32_t edgeDistanceAt(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                            std::int32_t size1, std::int32_t size2) {
  const std::int64_t r =
      (std::int64_t{sizeOf(exact::wrapUint8(size1))} + sizeOf(exact::wrapUint8(size2))) * 128;
  const std::int64_t gx = std::max<std::int64_t>(std::llabs(x1 - x2) - r, 0);
  const std::int64_t gy = std::max<std::int64_t>(std::llabs(y1 - y2) - r, 0);
  return static_cast<std::int32_t>(std::max(gx, gy) / 256 + 1);
}

std::int32_t edgeDistanceCells(std::int32_t x1, std::int32_t y1, std::int32_t size1,
                               std::int32_t x2, std::int32_t y2, std::int32_t size2) {
  // Fine centres, taken as unsigned 16-bit on each axis.
  auto centre = [](std::int32_t c, std::int32_t size) -> std::int64_t {
    return exact::wrapUint16(std::int64_t{c} * 256 +
                             std::int64_t{sizeOf(exact::wrapUint8(size))} * 128);
  };
  return edgeDistanceAt(centre(x1, size1), centre(y1, size1), centre(x2, size2), centre(y2, size2),
                        size1, size2);
}

Result<bool> strikeInReach(const World& w, std::size_t a, std::size_t b) {
  return std::int32_t{w.entities[a].Reach} >= strikeDistance(w.entities[a], w.entities[b]);
}

Result<bool> weaponEdgeInReach(const World& w, std::size_t a, std::size_t b) {
  const Entity& ea = w.entities[a];
  const Entity& eb = w.entities[b];
  return std::int32_t{ea.Reach} >=
         edgeDistanceCells(ea.X, ea.Y, ea.TokenSize, eb.X, eb.Y, eb.TokenSize);
}

Result<bool> withinAttackRange(const World& w, std::size_t a, std::size_t b) {
  VM_TRY(std::int32_t range, attackRange(w, a));
  return range >= (targetEdgeDistance(w.entities[a], w.entities[b]) & 0xFF);
}

Result<bool> closedOn(const World& w, std::size_t a, std::size_t b) {
  VM_TRY(std::optional<SpellRule> spell, weaponSpell(w, a));
  const AttackReachRow& row = reachRow(w);
  return spell ? row.inSpellReach(w, a, b) : row.inReach(w, a, b);
}

std::int32_t effectiveCharge(const World& w, const Entity& e) {
  if (e.AttackCharge > 0) return e.AttackCharge;
  if (e.AttackCharge < 0) return 1;
  return kChargeZero[w.game.chargeZero == 1 ? 1 : 0];
}

std::int32_t humanoidPenalty(const World& w, std::size_t unit) {
  const Entity& e = w.entities[unit];
  if (!e.Humanoid || unit >= w.equipment.size()) return 0;
  const ItemInstance& held = w.equipment[unit][0];
  if (held == ItemInstance{}) return 0;
  const std::int64_t weight = itemWeightOf(w, held.Code);
  const std::int64_t p = (weight - 5 * std::int64_t{e.Reaction} + 150) / 12;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(p, 0, 12));
}

Result<std::int32_t> castRecoveryTicks(World& w, std::size_t unit, std::int32_t kind,
                                       std::int32_t complication) {
  const std::int32_t relax = w.entities[unit].AttackRelax;
  if (kind == 4) return std::clamp(relax, 0, 255);
  std::int64_t h = std::int64_t{humanoidPenalty(w, unit)} + w.rng.uniform(3) + std::max(relax, 0);
  if (kind == 0) h += complication;
  // The second game keeps the low byte; the first holds book and scroll casts at 255.
  if (w.game.castRecovery == 1) return static_cast<std::int32_t>(h & 0xFF);
  if ((kind == 0 || kind == 2) && h > 255) return 255;
  return exact::wrapInt32(h);
}

void clearActiveAttack(Entity& e) {
  if (e.HasAttackTarget) clearTurn(e);
  e.AttackTarget = 0;
  e.AttackTargetKind = 0;
  e.HasAttackTarget = false;
  e.AcquirePursuit = false;
  e.PursuitIdle = false;
  e.Pursuit = PursuitSearch{};
  e.AttackPhase = 0;
  e.AttackCountdown = 0;
  e.FlightRun = FlightRun{};
}

void clearPendingOrders(Entity& e) {
  e.PendingOrder = PendingOrder{};
  e.PendingAttackTarget = 0;
  e.PendingAttackTargetKind = 0;
  e.HasPendingAttackTarget = false;
}

void clearAllOrders(Entity& e) {
  clearPendingOrders(e);
  clearActiveAttack(e);
}

Status clearAllOrders(World& w, std::size_t index) {
  clearAllOrders(w.entities[index]);
  return {};
}

void clearAttackBetweenCycles(Entity& e) {
  clearPendingOrders(e);
  if (e.AttackPhase == 0) clearActiveAttack(e);
}

void clearAttackBetweenCycles(World& w, std::size_t row) {
  clearAttackBetweenCycles(w.entities[row]);
}

void retainCycleForState(World& w, std::size_t unit) {
  clearAttackBetweenCycles(w.entities[unit]);
  const bool busy = usesStructure(w, unit);
  Entity& e = w.entities[unit];
  if (e.HasAttackTarget && e.AttackPhase != 0 && !e.HasTarget && e.Transit == 0 && !busy) {
    e.TargetX = e.X;
    e.TargetY = e.Y;
    e.HasTarget = true;
  }
}

bool endHeldCycleForWalk(World& w, std::size_t unit) {
  const Entity& e = w.entities[unit];
  if (e.AttackPhase != 5 || !e.HasAttackTarget || !e.HasTarget || e.PendingOrder.Kind != 0 ||
      usesStructure(w, unit) || e.CastWait != 0) {
    return false;
  }
  Entity& m = w.entities[unit];
  clearActiveAttack(m);
  if (m.ActorState == kRetreat && m.Retreat.Known && m.Retreat.Progress == 1) {
    m.Retreat.Complete = true;
  }
  return true;
}

void walkTo(World& w, std::size_t unit, std::int32_t x, std::int32_t y) {
  cancelTurnForTargetChange(w, unit, x, y);
  Entity& e = w.entities[unit];
  e.TargetX = x;
  e.TargetY = y;
  e.HasTarget = true;
}

Status advanceAttack(World& w, std::size_t u, CastObservation* observer) {
  // 1. The target, whether it is closed on, and the ranged extra of the charge.
  bool closed = false;
  std::int32_t extra = 0;
  std::int64_t v = -1;
  const bool unit_victim = w.entities[u].AttackTargetKind == 0;
  if (unit_victim) {
    v = indexOfEntity(w.entities, w.entities[u].AttackTarget);
    const bool kept = victimHeld(w, u, v) && !w.entities[static_cast<std::size_t>(v)].OffMap &&
                      candidateCost(w, u, static_cast<std::size_t>(v), 0) != kNoEngagement;
    if (!kept) {
      clearActiveAttack(w.entities[u]);
      return {};
    }
    VM_TRY(closed, closedOn(w, u, static_cast<std::size_t>(v)));
    extra = rangedExtra(w.entities[u], w.entities[static_cast<std::size_t>(v)]);
  } else {
    const std::int64_t s = attackStructure(w, u);
    if (s < 0) {
      clearActiveAttack(w.entities[u]);
      clearOrder(w, u);
      return {};
    }
    const Structure& st = w.structures[static_cast<std::size_t>(s)];
    const Entity& a = w.entities[u];
    closed = InStructureReach(a, st);
    extra = rangedExtraFor(strikeDistanceForSizes(std::max<std::int32_t>(a.TokenSize, 1), 1, a.X,
                                                  a.Y, st.Col, st.Row));
  }
  const auto vi = static_cast<std::size_t>(v);
  // 2. A weapon spell that would hit an area it must not: look for another victim instead.
  {
    const Entity& a = w.entities[u];
    if (unit_victim && (a.AttackPhase == 0 || a.AttackPhase == 3)) {
      VM_TRY(std::optional<SpellRule> spell, weaponSpell(w, u));
      if (spell) {
        VM_TRY(bool unsafe, unsafeUnorderedArea(w, u, vi, *spell));
        if (unsafe) {
          Entity& m = w.entities[u];
          m.AttackPhase = 0;
          m.AttackCountdown = 0;
          VM_TRY(std::optional<EntityID> other,
                 autoCastTargetWithin(w, u, m.Reach, m.WeaponSpellLevel, *spell));
          if (other) w.entities[u].AttackTarget = *other;
          return {};
        }
      }
    }
  }
  // 3. Busy moving.
  if (w.entities[u].Transit != 0 || motionActive(w, w.entities[u].ID)) {
    w.entities[u].AttackPhase = 0;
    return {};
  }
  // 4. The two boundary ticks.
  if (w.entities[u].AttackPhase == 4 || w.entities[u].AttackPhase == 5) {
    Entity& m = w.entities[u];
    m.AttackPhase = m.AttackPhase == 4 ? 5 : 0;
    return {};
  }
  // 5. The start of a cycle.
  if (w.entities[u].AttackPhase == 0) {
    VM_TRY(bool suppressed, suppressAcquisition(w, u));
    const Entity& a = w.entities[u];
    if (suppressed || a.HasTarget || !closed || a.TurnRemaining != 0 || a.PursuitIdle) return {};
    if (unit_victim) {
      const bool aligned = a.Facing == (headingBetween(w, u, vi) & 0xFF);
      if (reachRow(w).chargeTurn(w, u, vi, aligned)) return {};
    } else {
      const std::int64_t st = attackStructure(w, u);
      if (st >= 0 && turnToStructure(w, u, w.structures[static_cast<std::size_t>(st)])) return {};
    }
    std::optional<SpellRule> spell;
    if (unit_victim) {
      VM_TRY(spell, weaponSpell(w, u));
    }
    Entity& m = w.entities[u];
    const std::int32_t c = effectiveCharge(w, m);
    const std::int32_t r = std::max(m.AttackRelax, 0);
    if (m.HealthRegenPeriod != 0 || m.ManaRegenPeriod != 0) {
      m.ActionClock = {
          .Known = true,
          .End = exact::wrapUint32(
              std::int64_t{exact::wrapUint32(static_cast<std::int64_t>(w.tick & 0xFFFFFFFFu))} + c +
              r)};
    }
    if (spell) {
      m.AttackPhase = 3;
      m.AttackCountdown = c;
    } else {
      m.AttackPhase = 1;
      m.AttackCountdown = exact::wrapInt32(std::int64_t{c} + extra);
    }
  }
  // 6. Count down.
  {
    Entity& m = w.entities[u];
    if (m.AttackPhase >= 1 && m.AttackPhase <= 3) {
      if (m.AttackCountdown > 0) --m.AttackCountdown;
      if (m.AttackCountdown > 0) return {};
    }
    // 7. The countdown is out.
    if (m.AttackPhase == 2) {
      m.AttackPhase = 4;
      return {};
    }
    if (m.AttackPhase != 1 && m.AttackPhase != 3) {
      m.AttackPhase = 0;
      return {};
    }
  }
  std::optional<SpellRule> spell;
  if (unit_victim) {
    VM_TRY(spell, weaponSpell(w, u));
  }
  std::int32_t kind = 3;
  if (spell) {
    VM_CHECK(releaseWeaponSpell(w, u, vi, observer, *spell));
    kind = 1;
  } else if (w.entities[u].AttackPhase == 1) {
    if (unit_victim) {
      VM_CHECK(resolveBlow(w, u, vi, observer));
    } else {
      VM_CHECK(resolveStructureBlow(w, u));
    }
  } else {
    // The weapon spell was lost during the charge: the game still draws for it.
    w.rng.uniform(3);
    w.entities[u].AttackPhase = 0;
    w.entities[u].AttackCountdown = 0;
    return {};
  }
  // 8. Recovery.
  if (!w.entities[u].HasAttackTarget) return {};
  VM_TRY(std::int32_t h, castRecoveryTicks(w, u, kind));
  Entity& m = w.entities[u];
  if (!Alive(m)) return clearFelled(w, u);
  m.AttackPhase = h == 0 ? 4 : 2;
  m.AttackCountdown = h;
  return {};
}

Result<std::int64_t> approach(World& w, RouteScratch& s, std::size_t u) {
  VM_TRY(bool suppressed, suppressAcquisition(w, u));
  if (suppressed) return std::int64_t{-1};
  if (w.entities[u].AttackTargetKind == 1) {
    VM_CHECK(approachStructure(w, s, u));
    return std::int64_t{-1};
  }
  const std::int64_t v = indexOfEntity(w.entities, w.entities[u].AttackTarget);
  if (!victimHeld(w, u, v)) {
    clearActiveAttack(w.entities[u]);
    restAt(w, s, u);
    return std::int64_t{-1};
  }
  const auto vi = static_cast<std::size_t>(v);
  VM_CHECK(revealAttacker(w, u));
  if (w.entities[u].PursuitIdle) return std::int64_t{-1};
  const AttackPhase p = w.entities[u].AttackPhase;
  VM_TRY(bool in_reach, closedOn(w, u, vi));
  const bool closed = in_reach && !bookApproach(w, u);
  if (!closed) {
    if (p != 0) return std::int64_t{-1};
    if (!w.entities[u].AcquirePursuit) return v;
    turnToActor(w, u, vi);
    restAt(w, s, u);
    return std::int64_t{-1};
  }
  if (p == 0) reachRow(w).closeTurn(w, u, vi);
  restAt(w, s, u);
  return std::int64_t{-1};
}

}  // namespace vellmark::sim

namespace vellmark::sim {

std::optional<Error> attackFault(const Entity& e) {
  const bool unit_victim = e.HasAttackTarget && e.AttackTargetKind == 0;
  if (e.AcquirePursuit && !unit_victim) {
    return Error("acquisition pursuit requires a unit victim");
  }
  if (e.PursuitIdle && (!unit_victim || e.AcquirePursuit)) {
    return Error("idle pursuit requires a unit victim and no acquisition");
  }
  if (e.AttackTargetKind > 1) {
    return gofmt::errorf("attack target kind %d is not defined", int{e.AttackTargetKind});
  }
  if (e.AttackTargetKind == 1 && e.AttackPhase == 3) {
    return Error("structure attack cannot hold a weapon cast");
  }
  if (e.AttackPhase > 5) {
    return gofmt::errorf("attack phase is %d, which is not defined", int{e.AttackPhase});
  }
  if (e.AttackCountdown < 0) {
    return gofmt::errorf("attack countdown is %d, which no tick can leave", e.AttackCountdown);
  }
  if (e.AttackPhase == 1 || e.AttackPhase == 3) {
    // The longest charge any game can start: a zero charge counts as the longer default.
    const std::int64_t c = e.AttackCharge > 0 ? e.AttackCharge : (e.AttackCharge < 0 ? 1 : 256);
    const std::int64_t extra = e.Reach > 1 ? (std::int64_t{e.Reach} * 256 + 128) / 200 : 0;
    if (e.AttackCountdown >= c + extra) {
      return gofmt::errorf(
          "%d tick(s) owed on a charge of %d plus its ranged bound, which no tick can leave",
          e.AttackCountdown, c);
    }
  }
  if (e.AttackPhase == 2) {
    const std::int64_t relax = std::max(e.AttackRelax, 0);
    if (e.AttackCountdown > relax + 15) {
      return gofmt::errorf("%d tick(s) owed on a relax of %d, whose longest is %d",
                           e.AttackCountdown, relax, relax + 15);
    }
  }
  if ((e.AttackPhase == 4 || e.AttackPhase == 5) && e.AttackCountdown != 0) {
    return gofmt::errorf("attack boundary phase %d owes %d tick(s), want zero", int{e.AttackPhase},
                         e.AttackCountdown);
  }
  return std::nullopt;
}

}  // namespace vellmark::sim
