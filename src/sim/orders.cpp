// Pending orders and attacks: the two waiting slots of every unit and the tick phases that empty
// them; admission and order state, which every order path asks before it acts.
#include "sim/orders.h"

#include <algorithm>

#include "sim/attack.h"
#include "sim/casting.h"
#include "sim/combat.h"
#include "sim/groups.h"
#include "sim/items_ops.h"
#include "sim/lifestate.h"
#include "sim/movement_services.h"
#include "sim/perception.h"
#include "sim/structures.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

bool aliveOrDying(const Entity& e) {
  return Alive(e) || Dying(e);
}

// Any scroll cast of the unit, queued or not.
const ScrollCast* scrollCastOf(const World& w, EntityID caster) {
  auto it = std::find_if(w.scrollCasts.begin(), w.scrollCasts.end(),
                         [&](const ScrollCast& s) { return s.Caster == caster; });
  return it != w.scrollCasts.end() ? &*it : nullptr;
}

bool inBounds(const World& w, std::int32_t x, std::int32_t y) {
  return x >= 0 && y >= 0 && x < w.bounds.Width && y < w.bounds.Height;
}

}  // namespace

std::optional<std::uint8_t> savedOrderProgress(const World& w, EntityID id) {
  const SavedActorOrder* o = savedOrder(w, id);
  if (o == nullptr) return std::nullopt;
  return o->Raw[raw::kProgress];
}

bool setSavedOrderProgress(World& w, EntityID id, std::uint8_t progress) {
  SavedActorOrder* o = savedOrder(w, id);
  if (o == nullptr) return false;
  o->Raw[raw::kProgress] = progress;
  return true;
}

RequestedAttack RequestedAttackTarget(const Entity& e) {
  if (e.HasPendingAttackTarget) return {e.PendingAttackTarget, e.PendingAttackTargetKind, true};
  return {e.AttackTarget, e.AttackTargetKind, e.HasAttackTarget};
}

void releaseBetweenCycles(Entity& e, std::uint8_t kind) {
  e.PendingAttackTarget = 0;
  e.PendingAttackTargetKind = 0;
  e.HasPendingAttackTarget = false;
  const bool release = kind == 1 || kind == 3;
  const bool in_cycle = e.HasAttackTarget &&
                        (release ? e.AttackPhase != 0 : e.AttackPhase == 1 || e.AttackPhase == 3);
  if (in_cycle || e.Retreat.Known) {
    e.PendingOrder = PendingOrder{.Kind = kind};
    return;
  }
  e.PendingOrder = PendingOrder{};
  clearActiveAttack(e);
}

bool retainsOldStrike(const World& w, std::size_t unit) {
  const Entity& e = w.entities[unit];
  if (!e.HasAttackTarget) return false;
  if (e.AttackPhase == 1 || e.AttackPhase == 3) return true;
  const std::uint8_t k = e.PendingOrder.Kind;
  if (k == 2 || k == 4 || k == 5 || k == 6) return true;
  const auto saved = savedOrderProgress(w, e.ID);
  return (e.Retreat.Known || (saved && *saved != 0)) && admission(w, unit).progress != 0;
}

std::uint8_t ActorOrderProgress(const World& w, EntityID id) {
  const std::int64_t row = indexOfEntity(w.entities, id);
  if (row < 0) return 0;
  const auto unit = static_cast<std::size_t>(row);
  const Entity& e = w.entities[unit];
  const PendingOrder& p = e.PendingOrder;
  if (p.RowAdmitted && (p.Kind == 4 || p.Kind == 5 || p.Kind == 6)) return 2;
  if (p.RowAdmitted && p.Kind == 2 && (e.Transit != 0 || motionActive(w, e.ID))) return 3;
  return admission(w, unit).progress;
}

Admission admission(const World& w, std::size_t unit) {
  const Entity& e = w.entities[unit];
  Admission a;
  a.stoneCursed = stoneCursed(w, unit);
  a.motionActive = motionActive(w, e.ID);
  a.inTransit = e.Transit != 0;
  if (a.stoneCursed) {
    a.busy = 4;
  } else if (a.inTransit || a.motionActive) {
    a.busy = 3;
  } else if (castHolds(w, unit)) {
    a.busy = 2;
  } else if (e.AttackPhase != 0) {
    a.busy = 1;
  }
  if (w.game.orders.primaryCells && !a.stoneCursed && !e.Retreat.Known) {
    if (const auto p = savedOrderProgress(w, e.ID)) {
      if (*p == 255) {
        a.savedOrder = 6;
      } else if (*p >= 4) {
        a.savedOrder = 5;
      }
    }
  }
  a.progress =
      admittedProgress(w, unit, a.busy, a.savedOrder, a.stoneCursed, a.motionActive, a.inTransit);
  return a;
}

std::uint8_t admittedProgress(const World& w, std::size_t unit, std::uint8_t, std::uint8_t, bool,
                              bool motion_active, bool in_transit) {
  const Entity& e = w.entities[unit];
  if (e.Retreat.Known) return e.Retreat.Progress;
  if (const auto p = savedOrderProgress(w, e.ID)) {
    if (*p == 1 && e.AttackPhase == 0 && e.AttackCountdown == 0) return 0;
    if (*p != 0) return *p;
    return e.HasAttackTarget && e.AttackPhase != 0 ? 1 : 0;
  }
  if (in_transit || motion_active) return 3;
  if (e.AttackPhase != 0 || e.AttackCountdown != 0) return 1;
  return 0;
}

bool runPrimaryCell(World& w, RouteScratch&, std::size_t unit) {
  if (!w.game.orders.primaryCells) return false;
  const EntityID id = w.entities[unit].ID;
  const auto p = savedOrderProgress(w, id);
  if (!p || *p < 4 || admission(w, unit).savedOrder != 5) return false;
  return setSavedOrderProgress(w, id, 0);
}

int admissionOrderState(const World& w, std::size_t unit) {
  return admission(w, unit).savedOrder;
}

OrderState orderState(const World& w, const Entity& e) {
  OrderState s;
  if (const BookCast* b = bookCastOf(w, e.ID)) {
    s.bookIndex = static_cast<std::size_t>(b - w.bookCasts.data());
    switch (b->Phase) {
      case 5:
        s.book = 1;
        break;
      case 0:
        s.book = 2;
        break;
      case 1:
        s.book = b->Paid ? 4 : 3;
        break;
      default:
        s.book = 5;
        break;
    }
  }
  s.castWait = e.CastWait != 0;
  if (const ScrollCast* sc = scrollCastOf(w, e.ID)) s.scroll = sc->Started ? 2 : 1;
  s.castRow = e.PendingOrder.IsCastRow();
  s.moving = e.Transit != 0 || motionActive(w, e.ID);
  s.attacking = e.AttackPhase != 0 || e.AttackCountdown != 0;
  return s;
}

Status takePendingOrders(World& w) {
  for (std::size_t i = 0, n = w.entities.size(); i < n && i < w.entities.size(); ++i) {
    const PendingOrder order = w.entities[i].PendingOrder;
    const Admission adm = admission(w, i);
    if (order.Kind == 2 && !order.RowAdmitted && adm.progress == 0) {
      w.entities[i].PendingOrder.RowAdmitted = true;
    }
    const Entity& e = w.entities[i];
    if (order.Kind == 0 || order.Kind == 2 || order.Kind == 6) continue;
    if (!Alive(e) || e.OffMap || adm.progress != 0) continue;
    if (order.IsCastRow()) {
      const std::uint8_t book = orderState(w, e).book;
      if (book == 3 || book == 4) continue;
      if (!order.RowAdmitted) {
        Entity& m = w.entities[i];
        m.PendingOrder.RowAdmitted = true;
        m.AdmittedBookSpell = order.Spell;
        continue;
      }
    }
    if (order.RowAdmitted && (adm.savedOrder == 5 || adm.savedOrder == 6 || adm.stoneCursed ||
                              adm.motionActive || adm.inTransit)) {
      continue;
    }
    Entity& m = w.entities[i];
    if (castKeepsVictim(m)) {
      m.AttackPhase = 0;
      m.AttackCountdown = 0;
    } else {
      clearActiveAttack(m);
    }
    m.PendingOrder = PendingOrder{};
    m.Retreat = RetreatContinuation{};
    if (order.Kind == 4) {
      const Command c{.Kind = 6,
                      .Entity = m.ID,
                      .Player = 0,
                      .X = static_cast<std::int32_t>(order.Target),
                      .Spell = order.Spell};
      VM_TRY(bool begun, beginManualCast(w, i, c));
      (void)begun;
    } else if (order.Kind == 5) {
      const Command c{.Kind = 12,
                      .Entity = m.ID,
                      .Player = 0,
                      .X = order.X,
                      .Y = order.Y,
                      .Group = 0,
                      .Spell = order.Spell};
      VM_TRY(bool begun, beginManualCast(w, i, c));
      (void)begun;
    }
  }
  return {};
}

bool pendingAttackValid(const World& w, std::size_t unit) {
  const Entity& e = w.entities[unit];
  if (e.PendingAttackTargetKind == 1) {
    const std::int64_t s = indexOfStructure(w.structures, e.PendingAttackTarget);
    return s >= 0 && attackableStructure(w.structures[static_cast<std::size_t>(s)]);
  }
  const std::int64_t v = indexOfEntity(w.entities, e.PendingAttackTarget);
  if (v < 0 || static_cast<std::size_t>(v) == unit) return false;
  const Entity& t = w.entities[static_cast<std::size_t>(v)];
  if (!OrdinaryTargetable(t) || t.OffMap) return false;
  const Perception q{.rule = 2, .viewer = static_cast<std::int64_t>(unit), .target = v};
  if (!perceives(w, q)) return false;
  return candidateCost(w, unit, static_cast<std::size_t>(v), 0) != kNoEngagement;
}

Status takePendingAttacks(World& w) {
  for (std::size_t i = 0, n = w.entities.size(); i < n && i < w.entities.size(); ++i) {
    const Entity& e = w.entities[i];
    if (!e.HasPendingAttackTarget || !Alive(e) || e.OffMap) continue;
    if (!pendingAttackValid(w, i)) {
      Entity& m = w.entities[i];
      m.PendingAttackTarget = 0;
      m.PendingAttackTargetKind = 0;
      m.HasPendingAttackTarget = false;
      continue;
    }
    if (e.AttackPhase != 0) continue;
    VM_TRY(bool attached, orderAttack(w, i, e.PendingAttackTarget, e.PendingAttackTargetKind));
    (void)attached;
  }
  return {};
}

bool pendingOrderHoldsAttack(const World& w, std::size_t unit) {
  const PendingOrder& p = w.entities[unit].PendingOrder;
  return p.RowAdmitted || pendingOrderEndsAttack(w, unit);
}

bool pendingOrderEndsAttack(const World& w, std::size_t unit) {
  return w.entities[unit].PendingOrder.Kind != 0 && admission(w, unit).progress == 0;
}

bool castKeepsVictim(const Entity& e) {
  const bool actor_victim = e.HasAttackTarget
                                ? e.AttackTargetKind == 0
                                : e.HasPendingAttackTarget && e.PendingAttackTargetKind == 0;
  return e.PendingOrder.Kind == 4 && e.Owner == 1 && e.ActorState == 3 && actor_victim;
}

std::optional<Error> pendingOrderFault(const World& w) {
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    const Entity& e = w.entities[i];
    const PendingOrder& p = e.PendingOrder;
    if (p.Kind == 0) {
      if (!(p == PendingOrder{})) return Error("sim: absent pending order carries operands");
      continue;
    }
    if (p.Kind > 6 || (p.Collect && p.Kind != 2) || !aliveOrDying(e) || e.HasPendingAttackTarget) {
      return Error("sim: pending order conflicts with actor state");
    }
    const Admission adm = admission(w, i);
    if (p.RowAdmitted) {
      const bool moving_pickup =
          p.Kind == 2 && adm.progress == 3 && (adm.inTransit || adm.motionActive);
      if (p.Kind == 1 || (adm.progress != 0 && !moving_pickup)) {
        return Error("sim: admitted pending row conflicts with retained progress");
      }
    }
    const BookCast* book = bookCastOf(w, e.ID);
    if (p.Kind != 6 && ((e.CastWait != 0 && !(p.IsCastRow() && book == nullptr)) ||
                        scrollCastOf(w, e.ID) != nullptr)) {
      return Error("sim: pending order conflicts with admitted cast");
    }
    if (book != nullptr && !(p.IsCastRow() && !p.RowAdmitted && orderState(w, e).book == 4)) {
      return Error("sim: pending order conflicts with book cast");
    }
    const bool cast_operands = p.Target != 0 || p.Spell != 0;
    const bool cell_operands = p.X != 0 || p.Y != 0;
    if ((p.Kind == 1 || p.Kind == 3 || p.Kind == 6) && (cast_operands || cell_operands)) {
      return Error("sim: pending order carries unused operands");
    }
    if (p.Kind == 2 && cast_operands) return Error("sim: pickup order carries cast operands");
    if (p.Kind == 4 && cell_operands) return Error("sim: actor cast carries cell operands");
    if ((p.Kind == 2 || p.Kind == 5) && (p.Target != 0 || !inBounds(w, p.X, p.Y))) {
      return Error("sim: pending order cell is invalid");
    }
    if (p.IsCastRow() && p.Spell == 0) return Error("sim: pending cast has no spell");
    if (p.Kind == 3) {
      if (e.ActorState != 2) return Error("sim: pickup completion has no completion state");
      if (auto err = pickupCompletionGroupsFault(std::span(&e, 1), w.groups, w.savedGroups)) {
        return err;
      }
    }
    if (p.Kind == 6) {
      const ScrollCast* s = scrollCastOf(w, e.ID);
      if (s == nullptr || s->Started) return Error("sim: pending scroll has no waiting pointer");
    }
  }
  return std::nullopt;
}

std::optional<Error> pendingAttackFault(const World& w) {
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    const Entity& e = w.entities[i];
    if (!e.HasPendingAttackTarget) {
      if (e.PendingAttackTarget != 0 || e.PendingAttackTargetKind != 0) {
        return Error("sim: absent pending attack carries operands");
      }
      continue;
    }
    const bool route = i < w.routes.size() && !w.routes[i].empty();
    if (e.PendingAttackTargetKind > 1 || !aliveOrDying(e) || e.HasTarget || e.TargetX != 0 ||
        e.TargetY != 0 || e.Stall != 0 || route || usesStructure(w, i)) {
      return Error("sim: pending attack conflicts with actor or movement state");
    }
    if (e.HasAttackTarget && e.AttackTarget == e.PendingAttackTarget &&
        e.AttackTargetKind == e.PendingAttackTargetKind) {
      return Error("sim: pending attack repeats its active victim");
    }
    if (e.PendingAttackTargetKind == 1) {
      const std::int64_t s = indexOfStructure(w.structures, e.PendingAttackTarget);
      if (s < 0 || !attackableStructure(w.structures[static_cast<std::size_t>(s)])) {
        return Error("sim: pending attack names an invalid structure");
      }
      continue;
    }
    const std::int64_t v = indexOfEntity(w.entities, e.PendingAttackTarget);
    if (v < 0 || static_cast<std::size_t>(v) == i ||
        !OrdinaryTargetable(w.entities[static_cast<std::size_t>(v)])) {
      return Error("sim: pending attack names an invalid actor");
    }
  }
  return std::nullopt;
}

}  // namespace vellmark::sim
