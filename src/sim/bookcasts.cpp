#include "sim/bookcasts.h"

#include <algorithm>

#include "sim/actionclock.h"
#include "sim/attack.h"
#include "sim/castadmission.h"
#include "sim/castevents.h"
#include "sim/casting.h"
#include "sim/castspell.h"
#include "sim/death.h"
#include "sim/escorts.h"
#include "sim/facing.h"
#include "sim/grouppass.h"
#include "sim/groupservices.h"
#include "sim/movement_services.h"
#include "sim/notyet.h"
#include "sim/orders.h"
#include "sim/playercommands.h"
#include "sim/players.h"
#include "sim/spellformula.h"
#include "sim/tables.h"
#include "sim/tick.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

bool targetsSelf(const BookCast& b) {
  return !b.AtCell && b.Target == b.Caster;
}

bool attacksUnit(const Entity& e) {
  return e.HasAttackTarget && e.AttackTargetKind == 0;
}

void eraseAt(World& w, std::size_t pos) {
  w.bookCasts.erase(w.bookCasts.begin() + static_cast<std::ptrdiff_t>(pos));
}

Result<bool> beginCast(World& w, std::size_t caster, BookCast cast, bool retained) {
  const Entity& c = w.entities[caster];
  VM_TRY(const CastRefusal refusal,
         castAdmission(w, caster, cast.Spell, cast.Target, cast.X, cast.Y, cast.AtCell, retained,
                       busyAction, false));
  if (!refusal.Admits()) return false;
  const auto [rule, ok] = bookSpell(w, cast.Spell, c);
  (void)ok;
  cast.Caster = c.ID;
  cast.Retained = retained;
  if (bookAffords(c, rule)) {
    cast.Phase = bookCharging;
    cast.Remaining = fullCharge(c);
  }
  if (!queueBookCast(w, cast)) return false;
  w.entities[caster].AdmittedBookSpell = cast.Spell;
  turnToCastAim(w, caster, cast.Target, cast.AtCell, cast.X, cast.Y);
  if (cast.Phase == bookCharging) VM_CHECK(chargeBookCast(w, caster, rule));
  return true;
}

// One tick of a charging cast; the next position of the walk.
Result<std::size_t> stepCharging(World& w, CastObservation* observer, std::size_t pos,
                                 std::size_t caster, UnitSet& recovered) {
  BookCast& b = w.bookCasts[pos];
  Entity& e = w.entities[caster];
  const std::uint8_t full = fullCharge(e);
  bool turning = e.TurnRemaining != 0 && !targetsSelf(b);
  if (!turning && b.Remaining == full) {
    turning = turnToCastAim(w, caster, b.Target, b.AtCell, b.X, b.Y);
  }
  if (turning) {
    if (observer != nullptr) observer->held.push_back(e.ID);
    return pos + 1;
  }
  if (w.game.paysFacingAim && !b.Paid && b.Remaining == full) {
    const auto [rule, ok] = bookSpell(w, b.Spell, e);
    (void)ok;
    VM_CHECK(admitBookPayment(w, caster, rule));
    // Payment waits for the caster to face its aim and afford the spell.
    if (rule.Delivery != 0 && !w.bookCasts[pos].Paid) return pos + 1;
  }
  BookCast& c = w.bookCasts[pos];
  if (c.Remaining > 0) --c.Remaining;
  if (c.Remaining > 0) return pos + 1;

  VM_TRY(const CastRefusal refusal, releaseBookRefusal(w, caster, c));
  if (refusal.Kind == CastRefusalKind::InsufficientMana && c.Retained) {
    c.Phase = bookPending;
    c.Progress = 0;
    c.Complete = false;
    return pos + 1;
  }
  if (!refusal.Admits()) {
    eraseAt(w, pos);
    return pos;
  }
  const BookCast cast = c;
  VM_TRY(const bool went, cast.AtCell ? castBookAt(w, caster, cast.X, cast.Y, cast.Spell, observer)
                                      : castSpell(w, caster, cast.Target, cast.Spell, observer));
  if (!went) {
    const auto [at, found] = bookCastIndex(w, cast.Caster);
    if (found) eraseAt(w, at);
    return at;
  }
  const SpellRule rule = w.Spell(cast.Spell).first;
  const std::int64_t row = indexOfEntity(w.entities, cast.Caster);
  if (row < 0) return bookCastIndex(w, cast.Caster).first;
  const auto r = static_cast<std::size_t>(row);
  VM_TRY(const std::int32_t ticks, castRecoveryTicks(w, r, 0, rule.Complication));
  const auto recovery = static_cast<std::uint8_t>(ticks);
  if (!Alive(w.entities[r])) {
    VM_CHECK(clearFelled(w, r));
    return bookCastIndex(w, cast.Caster).first;
  }
  const auto [at, found] = bookCastIndex(w, cast.Caster);
  if (!found) return at;
  BookCast& after = w.bookCasts[at];
  recovered.insert(cast.Caster);
  if (after.Retained && !w.entities[r].HasTarget) {
    w.entities[r].CastWait = 0;
    after.Paid = false;
    after.Remaining = recovery;
    after.Progress = 0;
    after.Complete = true;
    after.Phase = recovery == 0 ? bookBoundary : bookRelaxing;
    return at + 1;
  }
  w.entities[r].CastWait = recovery;
  eraseAt(w, at);
  return at;
}

Result<std::size_t> stepPending(World& w, std::size_t pos, std::size_t caster) {
  BookCast& b = w.bookCasts[pos];
  if (b.Complete && b.Progress == 3) {
    b.Progress = 0;
    return pos + 1;
  }
  VM_TRY(const CastRefusal refusal, retainedBookRefusal(w, caster, b));
  if (refusal.Kind == CastRefusalKind::InsufficientMana) {
    if (!b.Retained) {
      eraseAt(w, pos);
      return pos;
    }
    if (b.Complete) ++b.Progress;
    return pos + 1;
  }
  if (!refusal.Admits()) {
    VM_TRY(const bool rearmed, rearmCastApproach(w, caster, refusal));
    if (rearmed) return pos + 1;
    eraseAt(w, pos);
    return pos;
  }
  Entity& e = w.entities[caster];
  if (e.Transit != 0) return pos + 1;
  b.Phase = bookCharging;
  b.Remaining = fullCharge(e);
  b.Progress = 0;
  b.Complete = false;
  const BookCast cast = b;
  turnToCastAim(w, caster, cast.Target, cast.AtCell, cast.X, cast.Y);
  VM_CHECK(chargeBookCast(w, caster, bookSpell(w, cast.Spell, e).first));
  return pos + 1;
}

Result<std::size_t> stepApproach(World& w, std::size_t pos, std::size_t caster) {
  const BookCast cast = w.bookCasts[pos];
  VM_TRY(const CastRefusal refusal, retainedBookRefusal(w, caster, cast));
  const bool held = approachHeld(w, caster, cast);
  const bool pursues = castApproachPursues(w, w.entities[caster]);
  if (approachTargetGone(w, cast)) {
    eraseAt(w, pos);
    if (held && !pursues) VM_CHECK(standCaster(w, caster));
    return bookCastIndex(w, cast.Caster).first;
  }
  if (refusal.Admits()) {
    if (w.entities[caster].Transit == 0) VM_CHECK(startApproachedCast(w, caster));
    return pos + 1;
  }
  if (refusal.Kind == CastRefusalKind::InsufficientMana && held && cast.Retained && pursues) {
    standForCreatureCast(w, caster);
    BookCast& b = *bookCastFor(w, cast.Caster);
    b.Phase = bookPending;
    b.Progress = 0;
    b.Complete = false;
    return pos + 1;
  }
  if (held && cast.Retained) {
    if (castStrikeWaits(w, refusal, bookCastRequest(caster, cast))) return pos + 1;
  }
  if (held && approachWalksOn(w, caster, refusal)) {
    walkApproach(w, caster);
    return pos + 1;
  }
  eraseAt(w, pos);
  if (held && !pursues) VM_CHECK(standCaster(w, caster));
  return bookCastIndex(w, cast.Caster).first;
}

}  // namespace

std::uint8_t fullCharge(const Entity& e) {
  return static_cast<std::uint8_t>(std::clamp(e.AttackCharge, 8, 255));
}

Result<bool> beginBookSpellMode(World& w, std::size_t caster, EntityID target, std::uint16_t spell,
                                bool retained) {
  BookCast cast{.Target = target, .Spell = spell};
  const std::int64_t t = indexOfEntity(w.entities, target);
  if (t >= 0) {
    cast.X = w.entities[static_cast<std::size_t>(t)].X;
    cast.Y = w.entities[static_cast<std::size_t>(t)].Y;
  }
  return beginCast(w, caster, cast, retained);
}

Result<bool> beginBookSpellAtMode(World& w, std::size_t caster, std::int32_t x, std::int32_t y,
                                  std::uint16_t spell, bool retained) {
  return beginCast(w, caster, BookCast{.Spell = spell, .X = x, .Y = y, .AtCell = true}, retained);
}

Result<bool> beginEscortHealCast(World& w, std::size_t escort, std::size_t subject,
                                 std::uint16_t spell) {
  const auto [rule, ok] = bookSpell(w, spell, w.entities[escort]);
  if (!ok || !rule.Restorative || !manaCovers(w.entities[escort], rule)) return false;
  const EntityID target = w.entities[subject].ID;
  const CastRequest request{.Kind = castForEscortHeal,
                            .Caster = static_cast<std::int64_t>(escort),
                            .Spell = spell,
                            .Target = target};
  VM_TRY(const CastRefusal refusal, castRefusal(w, false, request));
  if (!refusal.Admits()) return false;
  clearOrder(w, escort);
  clearAttackBetweenCycles(w, escort);
  return beginBookSpellMode(w, escort, target, spell, false);
}

Status chargeBookCast(World& w, std::size_t caster, const SpellRule& rule) {
  VM_CHECK(admitBookPayment(w, caster, rule));
  startSpellAction(w, caster, 0);
  const BookCast* b = bookCastFor(w, w.entities[caster].ID);
  if (b != nullptr && b->Phase == bookCharging && !castHeldNextTick(w, caster, *b)) {
    presentBookCast(w, caster, *b, rule);
  }
  return {};
}

bool castHeldNextTick(const World& w, std::size_t caster, const BookCast& cast) {
  const Entity& e = w.entities[caster];
  if (e.TurnRemaining == 0 || targetsSelf(cast)) return false;
  const bool cannot_act = !Alive(e) || e.OffMap || stoneCursed(w, caster);
  return cannot_act || motionActive(w, e.ID) || e.Facing != e.DesiredFacing;
}

void presentBookCast(const World& w, std::size_t caster, const BookCast& cast,
                     const SpellRule& rule) {
  CastObservation* observer = w.castObservation;
  if (observer == nullptr || !armRowOf(rule).teleport) return;
  std::int32_t x = cast.X;
  std::int32_t y = cast.Y;
  if (!cast.AtCell) {
    const std::int64_t t = indexOfEntity(w.entities, cast.Target);
    if (t < 0) return;
    x = w.entities[static_cast<std::size_t>(t)].X;
    y = w.entities[static_cast<std::size_t>(t)].Y;
  }
  recordAdmission(w, observer, caster, cast.Target, cast.AtCell, x, y, rule);
}

Status presentAdmittedCasts(World& w, CastObservation* observer) {
  if (observer == nullptr) return {};
  for (const EntityID id : observer->held) {
    const std::int64_t row = indexOfEntity(w.entities, id);
    if (row < 0) continue;
    const auto r = static_cast<std::size_t>(row);
    const BookCast* b = bookCastFor(w, id);
    if (b == nullptr || b->Phase != bookCharging) continue;
    const auto [rule, ok] = bookSpell(w, b->Spell, w.entities[r]);
    if (!ok || b->Remaining != fullCharge(w.entities[r])) continue;
    if (!castHeldNextTick(w, r, *b)) presentBookCast(w, r, *b, rule);
  }
  return {};
}

Result<UnitSet> stepBookCasts(World& w, CastObservation* observer, const UnitSet& interrupted) {
  UnitSet recovered;
  std::size_t pos = 0;
  while (pos < w.bookCasts.size()) {
    BookCast& b = w.bookCasts[pos];
    if (interrupted.contains(b.Caster)) {
      ++pos;
      continue;
    }
    const std::int64_t row = indexOfEntity(w.entities, b.Caster);
    if (row < 0 || !Alive(w.entities[static_cast<std::size_t>(row)])) {
      eraseAt(w, pos);
      continue;
    }
    const auto caster = static_cast<std::size_t>(row);
    if (admissionOrderState(w, caster) == 5 || stoneCursed(w, caster) ||
        motionActive(w, b.Caster)) {
      ++pos;
      continue;
    }
    switch (b.Phase) {
      case bookCharging: {
        VM_TRY(pos, stepCharging(w, observer, pos, caster, recovered));
        break;
      }
      case bookRelaxing:
        if (b.Remaining > 0) --b.Remaining;
        if (b.Remaining == 0) b.Phase = bookBoundary;
        ++pos;
        break;
      case bookBoundary:
        b.Phase = bookBoundaryLast;
        ++pos;
        break;
      case bookBoundaryLast:
        b.Phase = bookPending;
        [[fallthrough]];
      case bookPending: {
        VM_TRY(pos, stepPending(w, pos, caster));
        break;
      }
      case bookApproach: {
        VM_TRY(pos, stepApproach(w, pos, caster));
        break;
      }
      default:
        eraseAt(w, pos);
        break;
    }
  }
  return recovered;
}

std::size_t RestoreOneShotPlayerCasts(World& w) {
  std::size_t converted = 0;
  std::size_t pos = 0;
  while (pos < w.bookCasts.size()) {
    BookCast& b = w.bookCasts[pos];
    const std::int64_t row = indexOfEntity(w.entities, b.Caster);
    if (!b.Retained || row < 0) {
      ++pos;
      continue;
    }
    const auto r = static_cast<std::size_t>(row);
    Entity& e = w.entities[r];
    if (e.Owner != 1 || computerControlledUnit(w, e) || hasCreatureSpells(e) ||
        (b.Phase == bookApproach && approachHeld(w, r, b))) {
      ++pos;
      continue;
    }
    ++converted;
    if (b.Phase == bookCharging) {
      b.Retained = false;
      ++pos;
      continue;
    }
    if (b.Phase == bookRelaxing) e.CastWait = std::max(e.CastWait, b.Remaining);
    eraseAt(w, pos);
  }
  return converted;
}

void standForCreatureCast(World& w, std::size_t row) {
  clearActiveAttack(w.entities[row]);
  clearOrder(w, row);
}

bool castApproachPursues(const World& w, const Entity& e) {
  if (computerControlledUnit(w, e)) return true;
  return hasCreatureSpells(e) && e.HasAttackTarget;
}

Status dropRetainedCast(World& w, std::size_t unit) {
  // A request without a spell drops the retained cast.
  VM_TRY(const bool dropped,
         replaceRetainedCast(w, CastRequest{.Caster = static_cast<std::int64_t>(unit)}));
  (void)dropped;
  return {};
}

Status dropCastApproach(World& w, std::size_t index) {
  const auto [at, found] = bookCastIndex(w, w.entities[index].ID);
  if (found && w.bookCasts[at].Phase == bookApproach) eraseAt(w, at);
  return {};
}

Result<bool> armCastApproach(World& w, std::size_t row, EntityID target, bool unit_approach) {
  BookCast* b = bookCastFor(w, w.entities[row].ID);
  if (b == nullptr || !b->Retained) return false;
  if (unit_approach) {
    const Entity& e = w.entities[row];
    const bool already = attacksUnit(e) && e.AttackTarget == target;
    if (!already && !attachAttack(w, row, target, 0, false)) return false;
  } else {
    attachMoveOrder(w, row, b->X, b->Y, false);
  }
  b = bookCastFor(w, w.entities[row].ID);
  b->Remaining = 0;
  b->Phase = bookApproach;
  b->Progress = 0;
  b->Complete = false;
  return true;
}

Result<bool> rearmCastApproach(World& w, std::size_t row, const CastRefusal& refusal) {
  if (refusal.Kind != CastRefusalKind::TargetOutOfRange &&
      refusal.Kind != CastRefusalKind::CellOutOfRange) {
    return false;
  }
  const Entity& e = w.entities[row];
  if (!castApproachPursues(w, e)) return false;
  const BookCast* b = bookCastFor(w, e.ID);
  if (b == nullptr) return false;
  EntityID target = b->Target;
  if (b->AtCell) {
    if (!attacksUnit(e)) return false;
    target = e.AttackTarget;
  }
  return armCastApproach(w, row, target, true);
}

Status startApproachedCast(World& w, std::size_t row) {
  const EntityID id = w.entities[row].ID;
  const bool pursues = castApproachPursues(w, w.entities[row]);
  const bool keeps = pursues && attacksUnit(w.entities[row]);
  if (BookCast* b = bookCastFor(w, id)) b->Retained = b->Retained && keeps;
  standForCreatureCast(w, row);
  if (!pursues) VM_CHECK(standCaster(w, row));
  BookCast* b = bookCastFor(w, id);
  if (b == nullptr) return {};
  const SpellRule rule = bookSpell(w, b->Spell, w.entities[row]).first;
  b->Phase = bookCharging;
  b->Remaining = fullCharge(w.entities[row]);
  b->Progress = 0;
  b->Complete = false;
  const BookCast cast = *b;
  turnToCastAim(w, row, cast.Target, cast.AtCell, cast.X, cast.Y);
  return chargeBookCast(w, row, rule);
}

bool approachTargetGone(const World& w, const BookCast& cast) {
  if (cast.AtCell) return false;
  const std::int64_t t = indexOfEntity(w.entities, cast.Target);
  return t >= 0 && w.entities[static_cast<std::size_t>(t)].OffMap;
}

void walkApproach(World& w, std::size_t row) {
  BookCast* b = bookCastFor(w, w.entities[row].ID);
  if (b == nullptr || b->AtCell || castApproachPursues(w, w.entities[row])) return;
  const std::int64_t t = indexOfEntity(w.entities, b->Target);
  if (t < 0) return;
  const Entity& te = w.entities[static_cast<std::size_t>(t)];
  if (te.X == b->X && te.Y == b->Y) return;
  b->X = te.X;
  b->Y = te.Y;
  attachMoveOrder(w, row, te.X, te.Y, false);
}

bool approachHeld(const World& w, std::size_t row, const BookCast& cast) {
  const Entity& e = w.entities[row];
  if (castApproachPursues(w, e)) {
    if (e.HasAttackTarget) return e.AttackTargetKind == 0;
    return cast.AtCell && e.HasTarget && e.TargetX == cast.X && e.TargetY == cast.Y;
  }
  return e.HasTarget && !e.HasAttackTarget;
}

bool approachWalksOn(const World& w, std::size_t row, const CastRefusal& refusal) {
  switch (refusal.Kind) {
    case CastRefusalKind::TargetOutOfRange:
    case CastRefusalKind::CellOutOfRange:
      return true;
    case CastRefusalKind::TargetNotVisible:
      return !castApproachPursues(w, w.entities[row]);
    default:
      return false;
  }
}

Status syncSavedCommandAndPost(World& w, std::size_t row) {
  VM_CHECK(syncSavedActorCommand(w, row));
  return syncSavedPost(w, row);
}

Status standCaster(World& w, std::size_t row) {
  clearOrder(w, row);
  // A group of its own, which also ends a structure use.
  const std::size_t one[] = {row};
  VM_CHECK(commandGroup(w, one, 0, 0, 0));
  VM_CHECK(acquireInPlace(w, row));
  return syncSavedCommandAndPost(w, row);
}

}  // namespace vellmark::sim
