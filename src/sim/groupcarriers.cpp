// Keeping the game-form order records in line with what the units do: the targets and casts each
// unit's order record names, and the repair of records whose target has gone (first game).
#include <algorithm>

#include "sim/casting.h"
#include "sim/death.h"
#include "sim/groups.h"
#include "sim/groupservices.h"
#include "sim/lifestate.h"
#include "sim/motionprojection.h"
#include "sim/motions.h"
#include "sim/movement_services.h"
#include "sim/nativecells.h"
#include "sim/notyet.h"
#include "sim/orders.h"
#include "sim/savedstate.h"
#include "sim/structures.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

constexpr std::size_t kCastRange = 20;
constexpr std::size_t kCastTarget = 40;
constexpr std::size_t kSpellReference = 48;
constexpr std::size_t kCastCell = 60;
constexpr std::size_t kCastAtUnit = 92;
constexpr std::size_t kEscortKeyCopy = 24;

bool isUnit(const World& w, EntityID id) {
  return indexOfEntity(w.entities, id) >= 0;
}

// The range byte of the caster's book slot for the spell; 0 outside the book's slots. A book
// never set up has no ranges until the spell topic refreshes it.
Result<std::uint8_t> bookRange(const Entity& e, std::uint16_t spell) {
  if (spell < 1 || spell > kBookSlots) return std::uint8_t{0};
  if ((e.KnownSpells >> spell & 1U) == 0) return std::uint8_t{0};
  if (e.Book.State == 0) return errs::fail(detail::notAvailable("ranges of a book never set up"));
  if (e.Book.State != 2 && e.Book.State != 3) return std::uint8_t{0};
  return e.Book.Slots[spell - 1U].Range;
}

void writeCastOperands(SavedActorOrder& o, std::uint8_t range, std::uint32_t target_key,
                       bool at_cell, std::int32_t x, std::int32_t y, std::uint32_t reference) {
  o.Raw[kCastRange] = range;
  setRawWord(o, kCastTarget, at_cell ? 0 : target_key);
  setRawWord(o, kSpellReference, reference);
  o.Raw[kCastCell] = static_cast<std::uint8_t>(x);
  o.Raw[kCastCell + 1] = static_cast<std::uint8_t>(y);
  o.Raw[kCastAtUnit] = at_cell ? 0 : 1;
}

// The first game repairs order records whose target has gone; the second keeps them as they are.
bool missingTargetCast(const World& w, const Entity& e) {
  if (w.game.nativeTargetOrders) return false;
  if (e.PendingOrder.Kind == 4 && !isUnit(w, e.PendingOrder.Target)) return true;
  for (const BookCast& b : w.bookCasts) {
    if (b.Caster == e.ID && !b.AtCell && !isUnit(w, b.Target)) return true;
  }
  for (const ScrollCast& s : w.scrollCasts) {
    if (s.Caster == e.ID && !s.AtCell && !s.Queued && !isUnit(w, s.Target)) return true;
  }
  return false;
}

Result<bool> dropMissingTargetCast(World& w, std::size_t row) {
  const EntityID id = w.entities[row].ID;
  for (std::size_t i = 0; i < w.scrollCasts.size(); ++i) {
    const ScrollCast& s = w.scrollCasts[i];
    if (s.Caster != id || s.AtCell || s.Queued || isUnit(w, s.Target)) continue;
    VM_TRY(bool cancelled, cancelScroll(w, row));
    if (!cancelled) return false;
    break;
  }
  std::erase_if(w.bookCasts, [&](const BookCast& b) {
    return b.Caster == id && !b.AtCell && !isUnit(w, b.Target);
  });
  Entity& e = w.entities[row];
  if (e.PendingOrder.Kind == 4 && !isUnit(w, e.PendingOrder.Target)) e.PendingOrder = {};
  const OrderState st = orderState(w, e);
  if (st.book == 0 && st.scroll == 0 && !st.castRow) e.CastWait = 0;
  return true;
}

bool keyPresent(const World& w, std::uint32_t key, bool cast) {
  if (key == 0) return false;
  for (const Entity& e : w.entities) {
    if (e.SourceBinding.Identity == key) return true;
  }
  for (const OriginalDeadRecord& d : w.originalDead) {
    if (d.Source.Identity == key) return true;
  }
  if (cast) return false;
  return std::any_of(w.savedStructures.begin(), w.savedStructures.end(),
                     [&](const SavedStructure& s) { return s.SourceKey == key; });
}

bool orderTargetPresent(const World& w, const Entity& e, const SavedActorOrder& o, bool cast) {
  if (cast) {
    if (e.PendingOrder.Kind == 4) return isUnit(w, e.PendingOrder.Target);
    for (const BookCast& b : w.bookCasts) {
      if (b.Caster == e.ID && !b.AtCell) return isUnit(w, b.Target);
    }
    for (const ScrollCast& s : w.scrollCasts) {
      if (s.Caster == e.ID && !s.AtCell && !s.Queued) return isUnit(w, s.Target);
    }
  } else if (const RequestedAttack r = RequestedAttackTarget(e); r.Has) {
    if (r.Kind == 0) return isUnit(w, r.Target);
    return indexOfStructure(w.structures, r.Target) >= 0;
  }
  return keyPresent(w, rawWord(o, cast ? kCastTarget : raw::kEngageKey), cast);
}

}  // namespace

Status normaliseSavedTargetOrders(World& w) {
  if (w.game.nativeTargetOrders) return {};
  for (std::size_t row = 0; row < w.entities.size(); ++row) {
    if (Alive(w.entities[row]) && missingTargetCast(w, w.entities[row])) {
      VM_TRY(bool dropped, dropMissingTargetCast(w, row));
      if (!dropped) continue;
      if (!castHolds(w, row)) {
        Entity& e = w.entities[row];
        SavedActorOrder* o = savedOrder(w, e.ID);
        if (e.HasAttackTarget || e.HasPendingAttackTarget) {
          if (o != nullptr) {
            o->Authored = true;
            o->RepairStage = 0;
            o->EscortTarget = 0;
            o->EscortBound = false;
            o->Raw[raw::kPhase] = 5;
            o->Raw[raw::kReach] = e.Reach;
            syncCurrentActorOrder(w, row);
          }
        } else {
          stopTargetOrder(w, row);
        }
      }
    }
    const Entity& e = w.entities[row];
    const SavedActorOrder* o = savedOrder(w, e.ID);
    if (!Alive(e) || o == nullptr) continue;
    // A withdrawing unit with a retreat continuation reads as walking or idle, never as aiming.
    if (e.ActorState == 22 && e.Retreat.Known) continue;
    const std::uint8_t kind = o->Raw[raw::kPhase];
    if (kind != 5 && kind != 6 && kind != 8) continue;
    if (orderTargetPresent(w, e, *o, kind == 8)) continue;
    if (kind == 8) {
      VM_TRY(bool dropped, dropMissingTargetCast(w, row));
      if (dropped) stopTargetOrder(w, row);
    } else if (e.HasTarget && !e.HasAttackTarget && !e.HasPendingAttackTarget) {
      syncSavedDestination(w, row);
    } else {
      stopTargetOrder(w, row);
    }
  }
  return {};
}

std::uint32_t currentActionKey(const World& w, std::uint32_t id, std::uint8_t kind) {
  if (kind == 0) {
    const std::int64_t row = indexOfEntity(w.entities, id);
    return row < 0 ? 0 : w.entities[static_cast<std::size_t>(row)].SourceBinding.Identity;
  }
  if (kind == 1) {
    for (const SavedStructure& s : w.savedStructures) {
      if (s.ID == id) return s.SourceKey;
    }
  }
  return 0;
}

SavedActorOrder ProjectActorOrderTargets(std::uint32_t attack_key, std::uint32_t escort_key,
                                         const Entity& u, SavedActorOrder o) {
  const std::uint8_t phase = o.Raw[raw::kPhase];
  const bool applies =
      o.State == 3 || phase == 2 || phase == 5 || phase == 6 || (phase == 0 && u.PursuitIdle);
  const bool has_target = u.HasPendingAttackTarget || u.HasAttackTarget;
  if (applies && (has_target || o.Authored)) {
    setRawWord(o, raw::kEngageKey, has_target ? attack_key : 0);
  }
  if (u.HasEscortTarget || (o.Authored && (o.State == 8 || o.State == 17))) {
    const std::uint32_t key = u.HasEscortTarget ? escort_key : 0;
    setRawWord(o, raw::kEscortKey, key);
    o.Raw[raw::kEscortRange] = u.EscortRange;
    if (phase == 4) {
      setRawWord(o, kEscortKeyCopy, key);
      o.Raw[raw::kReach] = u.EscortRange;
    }
  }
  return o;
}

void syncCurrentActorOrder(World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  SavedActorOrder* o = savedOrder(w, e.ID);
  if (o == nullptr) return;
  if (o->Authored && !e.HasAttackTarget && o->State != 3 && rawWord(*o, raw::kEngageKey) == 0) {
    return;
  }
  const std::uint32_t attack_key =
      e.HasPendingAttackTarget
          ? currentActionKey(w, e.PendingAttackTarget, e.PendingAttackTargetKind)
          : currentActionKey(w, e.AttackTarget, e.AttackTargetKind);
  const std::uint32_t escort_key = currentActionKey(w, e.EscortTarget, 0);
  *o = ProjectActorOrderTargets(attack_key, escort_key, e, std::move(*o));
}

namespace {

// Attacking, as the carriers record it: a target, standing still and not in recovery.
bool attackingNow(const Entity& e) {
  return e.HasAttackTarget && e.Transit == 0 && e.TurnRemaining == 0 && e.AttackPhase != 5;
}

constexpr std::string_view kContinuesImported = "native movement continues the imported route";

}  // namespace

void syncCurrentActorCarriers(World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  if (SavedActorMotion* m = motionFor(w, e.ID)) {
    const bool attacking = attackingNow(e);
    if (!m->Current && !e.OffMap && Alive(e) && m->Issue != kContinuesImported) {
      if (auto projected = ProjectActorMotion(w, w.Route(e.ID), false, e, *m)) {
        projected->Current = m->Current;
        projected->Active = m->Active;
        projected->Issue = std::move(m->Issue);
        if (attacking) projected->ActorAction = 3;
        *m = std::move(*projected);
      }
    } else if ((m->ActorAction == 13 || m->ActorAction == 14) && Alive(e)) {
      m->ActorAction = attacking ? 3 : 0;
    } else if (!m->Current && Alive(e) && !e.OffMap && !motionActive(w, e.ID)) {
      if (m->ActorAction == 0 || m->ActorAction == 3) {
        m->ActorAction = attacking ? 3 : 0;
      } else if (m->ActorAction == 1 && attacking) {
        m->ActorAction = 3;
      }
    }
  }
  syncCurrentActorOrder(w, row);
  // A strike with a weapon whose registry record carries a spell shows as a cast.
  const Entity& u = w.entities[row];
  if (u.HasAttackTarget && u.AttackPhase == 3 && w.savedObjects && row < w.equipment.size()) {
    const SavedItemObject* weapon = w.savedObjects->item(w.equipment[row][0].ObjectID);
    if (weapon != nullptr && weapon->Spell != 0) {
      if (SavedActorMotion* m = motionFor(w, u.ID)) m->ActorAction = 13;
    }
  }
}

void syncCurrentCastOperands(World& w, EntityID caster, EntityID target, bool at_cell,
                             std::int32_t x, std::int32_t y, std::uint32_t reference,
                             std::uint8_t range) {
  if (SavedActorMotion* m = motionFor(w, caster)) m->ActorAction = at_cell ? 14 : 13;
  if (SavedActorOrder* o = savedOrder(w, caster)) {
    writeCastOperands(*o, range, currentActionKey(w, target, 0), at_cell, x, y, reference);
  }
}

namespace {

// The game-form reference of the spell object in the caster's book root slot for the spell; 0
// without a registry, a root or a spell object there.
std::uint32_t castSpellReference(const World& w, EntityID caster, std::uint16_t spell) {
  if (!w.savedObjects || spell < 1 || spell > kSavedBookSlots) return 0;
  for (const SavedBookRoot& root : w.savedObjects->BookRoots) {
    if (root.Entity != caster) continue;
    const SavedSpellObject* object = w.savedObjects->spell(root.Slots[spell - 1]);
    return object != nullptr ? object->This : 0;
  }
  return 0;
}

}  // namespace

Status syncCurrentActionCarriers(World& w) {
  if (!w.savedGroups && !w.savedMotion && w.cellRecords.empty()) return {};
  syncNativeActorCells(w, nullptr);
  for (std::size_t row = 0; row < w.entities.size(); ++row) syncCurrentActorCarriers(w, row);
  for (const BookCast& b : w.bookCasts) {
    const std::int64_t row = indexOfEntity(w.entities, b.Caster);
    if (row < 0 || b.Spell < 1 || b.Spell > kBookSlots) continue;
    VM_TRY(std::uint8_t range, bookRange(w.entities[static_cast<std::size_t>(row)], b.Spell));
    syncCurrentCastOperands(w, b.Caster, b.Target, b.AtCell, b.X, b.Y,
                            castSpellReference(w, b.Caster, b.Spell), range);
  }
  for (const ScrollCast& s : w.scrollCasts) {
    if (s.Queued) continue;
    const std::int64_t row = indexOfEntity(w.entities, s.Caster);
    const bool unadmitted_read =
        row >= 0 && w.entities[static_cast<std::size_t>(row)].PendingOrder.Kind == 6 &&
        !w.entities[static_cast<std::size_t>(row)].PendingOrder.RowAdmitted;
    if (!unadmitted_read) {
      syncCurrentCastOperands(w, s.Caster, s.Target, s.AtCell, s.X, s.Y, 0, 0);
    } else if (SavedActorOrder* o = savedOrder(w, s.Caster)) {
      writeCastOperands(*o, 0, currentActionKey(w, s.Target, 0), s.AtCell, s.X, s.Y, 0);
    }
  }
  for (std::size_t row = 0; row < w.entities.size(); ++row) {
    const Entity& e = w.entities[row];
    const PendingOrder& p = e.PendingOrder;
    if (p.Kind == 2 || p.Kind == 3) {
      SavedActorMotion* m = motionFor(w, e.ID);
      if (m == nullptr || !p.RowAdmitted) continue;
      m->ActorAction = 0;
      if (p.Kind == 2) m->ActorAction = e.Transit != 0 || motionActive(w, e.ID) ? 1 : 2;
      continue;
    }
    if (p.Kind != 4 && p.Kind != 5) continue;
    VM_TRY(std::uint8_t range, bookRange(e, p.Spell));
    const bool at_cell = p.Kind == 5;
    if (p.RowAdmitted && orderState(w, e).book == 0) {
      if (SavedActorMotion* m = motionFor(w, e.ID)) m->ActorAction = at_cell ? 14 : 13;
    }
    if (SavedActorOrder* o = savedOrder(w, e.ID)) {
      const std::uint32_t reference =
          p.Spell >= 1 && p.Spell <= kSavedBookSlots ? castSpellReference(w, e.ID, p.Spell) : 0;
      writeCastOperands(*o, range, currentActionKey(w, p.Target, 0), at_cell, p.X, p.Y, reference);
    }
  }
  if (!w.savedGroups) return {};
  return normaliseSavedTargetOrders(w);
}

}  // namespace vellmark::sim
