// Attack orders: the engagement cost of a victim and the attaching of attack targets, as group
// decisions, target choice, casts and player orders use them.
#include <algorithm>
#include <cstdlib>

#include "sim/attack.h"
#include "sim/casting.h"
#include "sim/facing.h"
#include "sim/movement_services.h"
#include "sim/perception.h"
#include "sim/turn.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

// Entry 0: cannot attack at all; 1 disfavoured; 2 neutral; 4 favoured. Row: attacker class.
constexpr std::uint8_t kPreference[4][4] = {
    {2, 1, 2, 4},
    {4, 2, 1, 0},
    {2, 1, 4, 0},
    {2, 1, 2, 4},
};

std::int32_t domainClass(const Entity& e) {
  return e.Domain == 1 ? 2 : (e.Domain == 2 ? 3 : 1);
}

std::int32_t attackerClass(const Entity& e) {
  return e.Reach > 1 ? 0 : domainClass(e);
}

std::int32_t targetClass(const World& w, const Entity& e, std::uint8_t mode) {
  const std::int32_t c = domainClass(e);
  if (e.Reach > 1 && (c == 1 || (mode == 3 && !w.game.orders.standGroundScore))) return 0;
  return c;
}

std::int32_t turnBetween(std::int32_t h, std::uint8_t facing) {
  const std::int32_t a = (h - facing) & 0xFF;
  const std::int32_t b = (facing - h) & 0xFF;
  return std::min(a, b);
}

}  // namespace

bool preferenceWithheld(const World& w, std::size_t attacker, std::size_t victim,
                        std::uint8_t mode) {
  if (mode == 3 && w.game.orders.standGroundScore) return false;
  const Entity* subject = nullptr;
  if (w.game.scoreGate == 1) {
    subject = &w.entities[attacker];
  } else if (mode != 3) {
    subject = &w.entities[victim];
  }
  return subject != nullptr && (subject->TokenSize >= 2 || subject->Mind < 15);
}

std::int32_t candidateCost(const World& w, std::size_t attacker, std::size_t victim,
                           std::uint8_t mode) {
  const Entity& a = w.entities[attacker];
  const Entity& t = w.entities[victim];
  std::int64_t d =
      std::max(std::llabs(std::int64_t{a.X} - t.X), std::llabs(std::int64_t{a.Y} - t.Y)) & 0xFF;
  if (mode == 3 && !w.game.orders.standGroundScore && a.Owner == 1 &&
      (a.TokenSize > 1 || t.TokenSize > 1)) {
    d = std::min<std::int64_t>(d, strikeDistance(a, t));
  }
  const std::uint8_t e = kPreference[attackerClass(a)][targetClass(w, t, mode)];
  if (e == 0) return kNoEngagement;
  if (a.Reach > 1) d = d > a.Reach ? d - a.Reach + 1 : 1;
  if (mode == 3 && d >= 2) return kNoEngagement;
  std::int64_t cost = d * 256;
  if (w.game.orders.standGroundScore) {
    cost += turnBetween(headingBetween(w, attacker, victim) & 0xFF, a.Facing);
  }
  if (!preferenceWithheld(w, attacker, victim, mode)) {
    if (e == 1) cost = mode == 3 ? cost * 2 : cost + cost / 2;
    if (e == 4) cost = mode == 3 ? cost / 2 : cost - cost / 4;
  }
  if (w.game.scoreEffectSpell != 0 && mode != 3 &&
      effectIndex(w, t.ID, w.game.scoreEffectSpell).second) {
    cost += 127;
  }
  return static_cast<std::int32_t>(cost);
}

bool attachAttack(World& w, std::size_t unit, EntityID target, AttackTargetKind kind, bool queue) {
  {
    const Entity& e = w.entities[unit];
    const bool same = e.HasAttackTarget && e.AttackTarget == target && e.AttackTargetKind == kind;
    if (!queue && e.PendingOrder.Kind == 1 && same) return false;
  }
  if (stoneCursed(w, unit)) return false;
  if (kind == 1) {
    const std::int64_t s = indexOfStructure(w.structures, target);
    if (s < 0) return false;
    if (!attackableStructure(w.structures[static_cast<std::size_t>(s)])) return false;
  } else {
    const std::int64_t v = indexOfEntity(w.entities, target);
    if (v < 0) return false;
    const auto vi = static_cast<std::size_t>(v);
    const Entity& t = w.entities[vi];
    if (t.HP < kBlowCutoff && !t.Undying) return false;
    const Perception q{.rule = 2, .viewer = static_cast<std::int64_t>(unit), .target = v};
    if (!perceives(w, q)) return false;
    if (candidateCost(w, unit, vi, 0) == kNoEngagement) return false;
  }
  // Until pursuit records are kept, no pursuit is held across a repeated order: the order
  // clears the walk in full.
  clearOrder(w, unit);
  Entity& e = w.entities[unit];
  clearPendingOrders(e);
  const bool same = e.HasAttackTarget && e.AttackTarget == target && e.AttackTargetKind == kind;
  if (queue && e.HasAttackTarget && e.AttackPhase != 0 && !same) {
    e.PendingAttackTarget = target;
    e.PendingAttackTargetKind = kind;
    e.HasPendingAttackTarget = true;
    return true;
  }
  if (!same) {
    clearTurn(e);
    e.Pursuit = PursuitSearch{};
    e.AttackTarget = target;
    e.AttackTargetKind = kind;
    e.HasAttackTarget = true;
    e.AttackPhase = 0;
    e.AttackCountdown = 0;
  }
  e.AcquirePursuit = false;
  e.PursuitIdle = false;
  return true;
}

Result<bool> orderAttack(World& w, std::size_t unit, EntityID target, AttackTargetKind kind) {
  if (kind == 0) {
    VM_TRY(bool cast, creatureEngageCast(w, unit, target));
    if (cast) return true;
  }
  if (castHolds(w, unit)) return false;
  return attachAttack(w, unit, target, kind, false);
}

}  // namespace vellmark::sim
