// Units attacking structures: which structure can be struck, the reach to its reference cell,
// closing on it, and the blow that wears its health down until it falls.
#include <algorithm>

#include "sim/attack.h"
#include "sim/claims.h"
#include "sim/combat.h"
#include "sim/facing.h"
#include "sim/occupancy.h"
#include "sim/spells.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

// A structure has no defence: a blow takes the attacker's secondary damage less this.
constexpr std::int32_t kStructureArmour = 5;

std::int32_t footprint(const Entity& a) {
  return std::max<std::int32_t>(a.TokenSize, 1);
}

bool inReachFrom(const Entity& a, std::int32_t x, std::int32_t y, const Structure& s) {
  return strikeDistanceForSizes(footprint(a), 1, x, y, s.Col, s.Row) <= a.Reach;
}

}  // namespace

std::int64_t attackStructure(const World& w, std::size_t unit) {
  const std::int64_t s = indexOfStructure(w.structures, w.entities[unit].AttackTarget);
  if (s < 0 || !attackableStructure(w.structures[static_cast<std::size_t>(s)])) return -1;
  return s;
}

// Only the reference cell counts; the structure's footprint does not.
bool InStructureReach(const Entity& a, const Structure& s) {
  return inReachFrom(a, a.X, a.Y, s);
}

Status approachStructure(World& w, RouteScratch& scratch, std::size_t u) {
  const std::int64_t si = attackStructure(w, u);
  if (si < 0) {
    clearActiveAttack(w.entities[u]);
    restAt(w, scratch, u);
    return {};
  }
  VM_CHECK(revealAttacker(w, u));
  // A copy: walking and turning never change the list, but the reference must not outlive it.
  const Structure s = w.structures[static_cast<std::size_t>(si)];
  const Entity& a = w.entities[u];
  if (InStructureReach(a, s)) {
    turnToStructure(w, u, s);
    restAt(w, scratch, u);
    return {};
  }
  if (a.HasTarget && inReachFrom(a, a.TargetX, a.TargetY, s) &&
      open(w, scratch, false, u, a.TargetX, a.TargetY)) {
    return {};
  }
  const std::int32_t range = a.Reach + footprint(a) / 2;
  const auto accept = [&](std::int32_t x, std::int32_t y) {
    return inReachFrom(w.entities[u], x, y, s);
  };
  if (approachCell(w, scratch, u, s.Col, s.Row, range, accept)) return {};
  // Nowhere to strike it from: give the attack up.
  Entity& m = w.entities[u];
  m.PendingOrder = PendingOrder{};
  m.PendingAttackTarget = 0;
  m.PendingAttackTargetKind = 0;
  m.HasPendingAttackTarget = false;
  clearActiveAttack(m);
  restAt(w, scratch, u);
  return {};
}

Status resolveStructureBlow(World& w, std::size_t u) {
  const Entity& a = w.entities[u];
  const std::int64_t si = indexOfStructure(w.structures, a.AttackTarget);
  if (si < 0 || !Alive(a)) return {};
  const auto index = static_cast<std::size_t>(si);
  const Structure& target = w.structures[index];
  if (!InStructureReach(a, target) || target.MaxHealth == 0 || a.SecondaryDamage.Spread == 0) {
    return {};
  }
  const std::int32_t c = a.SecondaryDamage.Base + w.rng.uniform(a.SecondaryDamage.Spread);
  const std::int32_t damage = c - kStructureArmour;
  if (damage <= 0) return {};
  Structure& s = w.structures[index];
  // A blow that fells the structure silences the casters on its reference cell first.
  if (!w.buildingCasters.empty() && damage >= s.Field42) {
    const auto cell = static_cast<std::uint16_t>(static_cast<std::uint32_t>(s.Row) * 256u +
                                                 static_cast<std::uint32_t>(s.Col));
    std::erase_if(w.buildingCasters, [&](const BuildingCaster& b) { return b.Cell == cell; });
  }
  s.Field42 = static_cast<std::uint16_t>(s.Field42 - damage);
  if (static_cast<std::int16_t>(s.Field42) > 0) return {};
  // Fallen: every attack on it ends. The record stays in the list with no health left.
  const std::uint32_t id = s.ID;
  for (std::size_t i = 0, n = w.entities.size(); i < n; ++i) {
    Entity& e = w.entities[i];
    if (e.HasPendingAttackTarget && e.PendingAttackTargetKind == 1 && e.PendingAttackTarget == id) {
      e.PendingAttackTarget = 0;
      e.PendingAttackTargetKind = 0;
      e.HasPendingAttackTarget = false;
    }
    if (e.HasAttackTarget && e.AttackTargetKind == 1 && e.AttackTarget == id) {
      clearActiveAttack(e);
      clearOrder(w, i);
    }
  }
  return {};
}

}  // namespace vellmark::sim
