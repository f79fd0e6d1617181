#include "sim/manualcast.h"

#include "sim/attack.h"
#include "sim/bookcasts.h"
#include "sim/casting.h"
#include "sim/movement_services.h"
#include "sim/orders.h"
#include "sim/perception.h"
#include "sim/players.h"
#include "sim/strikewindow.h"
#include "sim/tick.h"
#include "sim/turn.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kCastAtUnit = 6;
constexpr std::uint8_t kCastAtCell = 12;

bool isCastCommand(const Command& c) {
  return c.Kind == kCastAtUnit || c.Kind == kCastAtCell;
}

// The pending cast order of a command.
PendingOrder castPendingOrder(const Command& c) {
  if (c.Kind == kCastAtCell) return PendingOrder{.Kind = 5, .Spell = c.Spell, .X = c.X, .Y = c.Y};
  return PendingOrder{
      .Kind = 4, .Target = static_cast<EntityID>(c.X), .Spell = static_cast<std::uint16_t>(c.Y)};
}

// A player-1 unit on attack (state 3) ordered to cast at a unit keeps its attack.
bool keepsAttack(const Entity& e, const Command& c) {
  if (c.Kind != kCastAtUnit || e.Owner != 1 || e.ActorState != 3) return false;
  if (e.HasAttackTarget) return e.AttackTargetKind == 0;
  return e.HasPendingAttackTarget && e.PendingAttackTargetKind == 0;
}

}  // namespace

std::optional<CastRequest> manualCastRequest(const World& w, const Command& c) {
  const std::int64_t row = indexOfEntity(w.entities, c.Entity);
  if (row < 0 || !isCastCommand(c)) return std::nullopt;
  if (c.Kind == kCastAtCell) {
    return CastRequest{
        .Kind = castByOrder, .Caster = row, .Spell = c.Spell, .X = c.X, .Y = c.Y, .AtCell = true};
  }
  return CastRequest{.Kind = castByOrder,
                     .Caster = row,
                     .Spell = static_cast<std::uint16_t>(c.Y),
                     .Target = static_cast<EntityID>(c.X)};
}

Result<CastRefusal> manualCastRefusal(const World& w, const Command& c) {
  const std::int64_t row = indexOfEntity(w.entities, c.Entity);
  if (row < 0) return castRefusal("caster absent");
  if (w.entities[static_cast<std::size_t>(row)].OffMap) return castRefusal("caster off map");
  if (!isCastCommand(c)) return castRefusal("not a manual cast");
  return castRefusal(w, false, *manualCastRequest(w, c));
}

bool manualCastOwned(const World& w, const Command& c) {
  // An order is taken over only by a paid charge.
  const auto r = manualCastRequest(w, c);
  return r && castHoldsKind(w, static_cast<std::size_t>(r->Caster), 4);
}

bool manualCastContinues(const World& w, const Command& c) {
  const auto r = manualCastRequest(w, c);
  return r && castRepeats(w, *r);
}

bool ownerSees(const World& w, std::uint32_t owner, EntityID target) {
  const std::int64_t t = indexOfEntity(w.entities, target);
  if (t < 0) return false;
  const ObserverSet seen =
      observersOf(w, owner, [&](std::size_t, const Entity& e) { return e.Owner == owner; });
  return perceives(w, Perception{.rule = 1, .observers = &seen, .target = t});
}

Result<bool> manualCastApproach(const World& w, const Command& c) {
  const std::int64_t row = indexOfEntity(w.entities, c.Entity);
  if (row < 0) return false;
  const Entity& e = w.entities[static_cast<std::size_t>(row)];
  if (computerControlledUnit(w, e)) return false;
  VM_TRY(const CastRefusal refusal, manualCastRefusal(w, c));
  bool may = refusal.Kind == CastRefusalKind::TargetOutOfRange ||
             refusal.Kind == CastRefusalKind::CellOutOfRange;
  if (c.Kind == kCastAtUnit && refusal.Kind == CastRefusalKind::TargetNotVisible) {
    may = ownerSees(w, e.Owner, static_cast<EntityID>(c.X));
  }
  if (!may) return false;
  const auto request = manualCastRequest(w, c);
  if (!request) return false;
  VM_TRY(const CastRefusal at_release, castRefusal(w, true, *request));
  return at_release.Admits();
}

UnitSet manualActionInterruptions(const World& w, const std::vector<Command>& commands) {
  UnitSet out;
  for (const Command& c : commands) {
    if (!isCastCommand(c) || manualCastOwned(w, c)) continue;
    const auto refusal = manualCastRefusal(w, c);
    if (!refusal) continue;
    bool interrupts = false;
    if (!refusal->Admits()) {
      const auto approach = manualCastApproach(w, c);
      interrupts = approach && *approach;
    } else {
      interrupts = !manualCastContinues(w, c);
    }
    if (interrupts) out.insert(c.Entity);
  }
  return out;
}

// Stands a caster that gave up its attack for the cast.
Status standForManualCast(World& w, std::size_t row, bool kept) {
  if (kept) return {};
  return standCaster(w, row);
}

Result<bool> castAfterStrike(World& w, std::size_t caster, const Command& c) {
  const bool kept = keepsAttack(w.entities[caster], c);
  VM_CHECK(clearActorCast(w, caster));
  clearOrder(w, caster);
  Entity& e = w.entities[caster];
  e.PendingAttackTarget = 0;
  e.PendingAttackTargetKind = 0;
  e.HasPendingAttackTarget = false;
  e.PendingOrder = castPendingOrder(c);
  if (admission(w, caster).progress == 0) {
    w.entities[caster].PendingOrder.RowAdmitted = true;
    w.entities[caster].AdmittedBookSpell = w.entities[caster].PendingOrder.Spell;
  }
  VM_CHECK(standForManualCast(w, caster, kept));
  return true;
}

Result<bool> castOrder(World& w, std::size_t caster, const Command& c) {
  if (c.Kind == kCastAtCell) return beginBookSpellAtMode(w, caster, c.X, c.Y, c.Spell, false);
  return beginBookSpellMode(w, caster, static_cast<EntityID>(c.X), static_cast<std::uint16_t>(c.Y),
                            false);
}

Result<bool> castOrder(World& w, std::size_t unit, std::uint8_t kind, std::uint32_t player,
                       std::uint32_t group, std::int32_t x, std::int32_t y, std::uint16_t spell) {
  const Command c{.Kind = kind,
                  .Entity = w.entities[unit].ID,
                  .Player = player,
                  .X = x,
                  .Y = y,
                  .Group = group,
                  .Spell = spell};
  return castOrder(w, unit, c);
}

Result<bool> beginCastApproach(World& w, std::size_t caster, const Command& c) {
  const auto request = manualCastRequest(w, c);
  if (!request) return false;
  VM_TRY(const bool cancelled, cancelScroll(w, caster));
  if (!cancelled || castStrikeWaits(w, CastRefusal{}, *request) || stoneCursed(w, caster)) {
    return false;
  }
  VM_CHECK(clearActorCast(w, caster));
  clearOrder(w, caster);
  if (w.game.castDropsLoadedStep) {
    invalidateActorMotion(w, w.entities[caster].ID,
                          "manual cast approach supersedes original movement");
  }
  Entity& e = w.entities[caster];
  e.Retreat = RetreatContinuation{};
  e.PendingOrder = PendingOrder{};
  e.PendingAttackTarget = 0;
  e.PendingAttackTargetKind = 0;
  e.HasPendingAttackTarget = false;
  clearActiveAttack(e);
  clearTurn(e);

  BookCast cast{.Caster = e.ID, .Spell = request->Spell, .Retained = true};
  if (request->AtCell) {
    cast.X = request->X;
    cast.Y = request->Y;
    cast.AtCell = true;
  } else {
    cast.Target = request->Target;
    const std::int64_t t = indexOfEntity(w.entities, request->Target);
    if (t >= 0) {
      cast.X = w.entities[static_cast<std::size_t>(t)].X;
      cast.Y = w.entities[static_cast<std::size_t>(t)].Y;
    }
  }
  // The approach walks to the aim; it queues only once the walk is given.
  if (!queueBookCast(w, cast)) return false;
  VM_TRY(const bool armed, armCastApproach(w, caster, cast.Target, false));
  if (!armed) {
    removeBookCast(w, cast.Caster);
    return false;
  }
  w.entities[caster].AdmittedBookSpell = cast.Spell;
  VM_CHECK(syncSavedCommandAndPost(w, caster));
  return true;
}

Result<bool> beginManualCast(World& w, std::size_t index, const Command& c) {
  VM_TRY(const CastRefusal refusal, manualCastRefusal(w, c));
  const auto request = manualCastRequest(w, c);
  if (!refusal.Admits()) {
    VM_TRY(const bool approach, manualCastApproach(w, c));
    if (!approach) return false;
    if (manualCastOwned(w, c)) {
      w.entities[index].PendingOrder = castPendingOrder(c);
      return true;
    }
    if (castStrikeWaits(w, CastRefusal{}, *request)) return castAfterStrike(w, index, c);
    return beginCastApproach(w, index, c);
  }
  if (manualCastContinues(w, c)) {
    if (w.entities[index].PendingOrder.IsCastRow()) w.entities[index].PendingOrder = {};
    return true;
  }
  if (manualCastOwned(w, c)) {
    w.entities[index].PendingOrder = castPendingOrder(c);
    return true;
  }
  VM_TRY(const bool cancelled, cancelScroll(w, index));
  if (!cancelled) return false;
  const Entity& e = w.entities[index];
  const bool loaded_step = motionCurrent(w, e.ID) && motionActive(w, e.ID);
  if (castStrikeWaits(w, CastRefusal{}, *request) || e.Transit != 0 ||
      (loaded_step && !w.game.castDropsLoadedStep)) {
    return castAfterStrike(w, index, c);
  }
  const bool kept = keepsAttack(e, c);
  VM_CHECK(clearActorCast(w, index));
  clearOrder(w, index);
  invalidateActorMotion(w, w.entities[index].ID, "manual cast supersedes original movement");
  Entity& m = w.entities[index];
  m.PendingOrder = PendingOrder{};
  m.Retreat = RetreatContinuation{};
  if (kept) {
    m.AttackPhase = 0;
    m.AttackCountdown = 0;
  } else {
    m.PendingAttackTarget = 0;
    m.PendingAttackTargetKind = 0;
    m.HasPendingAttackTarget = false;
    clearActiveAttack(m);
  }
  clearTransit(m);
  clearTurn(m);
  m.GroupSpeed = 0;
  VM_CHECK(standForManualCast(w, index, kept));
  return castOrder(w, index, c);
}

}  // namespace vellmark::sim
