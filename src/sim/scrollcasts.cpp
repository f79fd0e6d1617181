// Reading scrolls over time: taking the scroll out of the pack when the reading is ordered,
// walking into reach, reading tick by tick and releasing the scroll's spell at its own power.
#include <algorithm>
#include <vector>

#include "sim/actionclock.h"
#include "sim/attack.h"
#include "sim/bookcasts.h"
#include "sim/castadmission.h"
#include "sim/castevents.h"
#include "sim/casting.h"
#include "sim/castspell.h"
#include "sim/cellentry.h"
#include "sim/facing.h"
#include "sim/grouppass.h"
#include "sim/items_internal.h"
#include "sim/items_ops.h"
#include "sim/items_registry.h"
#include "sim/movement_services.h"
#include "sim/notyet.h"
#include "sim/orders.h"
#include "sim/raise.h"
#include "sim/scripts.h"
#include "sim/scrolls.h"
#include "sim/spelldeliveries.h"
#include "sim/spelleffect.h"
#include "sim/spellformula.h"
#include "sim/summons.h"
#include "sim/tables.h"
#include "sim/tick.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::commitOrKeep;
using detail::itemRefused;

namespace {

constexpr std::int64_t kMostStackIndex = 65535;
// The recovery kind of a released scroll.
constexpr std::int32_t kScrollRecovery = 2;

bool livingOnMap(const Entity& e) {
  return (e.Undying || e.HP > 0) && !e.OffMap;
}

// The reader's game-form order, stone curse and game-form motion leave it free to act.
bool admissionFree(const World& w, std::size_t row) {
  return admissionOrderState(w, row) != 5 && !stoneCursed(w, row) &&
         !motionActive(w, w.entities[row].ID);
}

// A unit a scroll may be read at: present, a valid target, not a body under prismatic rays, on
// the map.
Result<bool> readableTarget(const World& w, std::int64_t t, const SpellRule& rule) {
  if (t < 0) return false;
  const auto ti = static_cast<std::size_t>(t);
  const Entity& te = w.entities[ti];
  VM_TRY(const bool targetable, spellTargetable(w, ti, rule));
  if (!targetable) return false;
  if (armRowOf(rule).prismatic && !Living(te)) return false;
  return !te.OffMap;
}

CastRequest scrollRequest(std::size_t reader, const ScrollCast& reading) {
  return CastRequest{.Kind = castFromScroll,
                     .Caster = static_cast<std::int64_t>(reader),
                     .Spell = usableScroll(reading.Item).value_or(ScrollUse{}).Spell,
                     .Target = reading.Target,
                     .X = reading.X,
                     .Y = reading.Y,
                     .AtCell = reading.AtCell};
}

std::uint8_t scrollPower(const ScrollCast& reading) {
  return usableScroll(reading.Item).value_or(ScrollUse{}).Power;
}

// The first position past the caster's readings.
std::size_t afterCaster(const World& w, EntityID caster) {
  return static_cast<std::size_t>(
      std::ranges::upper_bound(w.scrollCasts, caster, {}, &ScrollCast::Caster) -
      w.scrollCasts.begin());
}

// A scroll out of the pack is spent; one the registry holds outside the pack ends there.
bool spendScroll(World& w, const ScrollCast& reading) {
  const std::uint64_t handle = reading.Reservation;
  return retireSessionObject(w, std::span(&handle, reading.Reservation != 0 ? 1 : 0), reading.Item);
}

// One unit of a registered scroll leaves the pack and is held outside it under a new handle.
bool reserveScroll(World& w, std::size_t reader, std::size_t stack, ScrollCast& reading) {
  if (!w.savedObjects) return false;
  const LoadBefore before = beginLoadMutation(w, reader);
  const TakenObject taken = takeCarriedObject(w, reader, stack, false, {});
  if (!taken.ok || !finishLoadMutation(w, reader, before)) return false;
  const Result<std::uint64_t> handle = w.savedObjects->ReserveExternal(taken.value.Item.ObjectID);
  // The reading keeps its handle in 32 bits; a handle past them cannot be kept.
  if (!handle || *handle > UINT32_MAX) return false;
  reading.Item = Instance(taken.value);
  reading.Reservation = static_cast<std::uint32_t>(*handle);
  return true;
}

void eraseAt(World& w, std::size_t pos) {
  w.scrollCasts.erase(w.scrollCasts.begin() + static_cast<std::ptrdiff_t>(pos));
}

// Releases a reading at a cell; true when it counts as done.
Result<bool> releaseAtCell(World& w, std::size_t reader, std::int32_t power,
                           CastObservation* observer, const ScrollCast& reading,
                           const SpellRule& rule) {
  const bool teleport = armRowOf(rule).teleport;
  if (teleport) {
    // A blocked cell leaves the reader where it stands; the reading is spent all the same.
    (void)relocateActor(w, reader, reading.X, reading.Y, observer);
  } else if (rule.Area) {
    const Entity& e = w.entities[reader];
    VM_TRY(const bool landed,
           landArea(w, power, e.ID, true, e.X, e.Y, reading.X, reading.Y, observer, rule));
    if (!landed) return false;
  } else {
    return false;
  }
  spellMark(w.entities[reader], rule.ID);
  if (!teleport) recordAdmission(w, observer, reader, 0, true, reading.X, reading.Y, rule);
  return true;
}

Status releaseAtUnit(World& w, std::size_t reader, std::int32_t power, CastObservation* observer,
                     const ScrollCast& reading, const SpellRule& rule) {
  const std::int64_t t = indexOfEntity(w.entities, reading.Target);
  if (t < 0) return {};
  const auto ti = static_cast<std::size_t>(t);
  const SpellArm& arm = armRowOf(rule);
  const auto from = static_cast<std::int64_t>(reader);
  const std::int32_t from_x = w.entities[reader].X;
  const std::int32_t from_y = w.entities[reader].Y;
  const auto ids = summonIDs(w, from, t, rule);
  std::vector<CellPoint> victims;
  bool landed = false;
  if (arm.prismatic) {
    VM_TRY(victims, applyPrismaticItem(w, reader, ti, power, false, rule));
    landed = !victims.empty();
  } else if (rule.Area) {
    const Entity& te = w.entities[ti];
    const std::int32_t half = (std::max<std::int32_t>(te.TokenSize, 1) - 1) / 2;
    const Entity& e = w.entities[reader];
    VM_TRY(landed, landAreaAimed(w, te.ID, power, e.ID, e.X, e.Y, te.X + half, te.Y + half,
                                 e.Facing, observer, rule));
  } else {
    std::int64_t on = t;
    if (arm.controlSpirit) on = controlSpiritCorpseAt(w, w.entities[ti].X, w.entities[ti].Y, t);
    if (on >= 0 && pointEffectRefusal(w, from, on, power, rule).Admits()) {
      VM_TRY(landed, ordinaryEffect(w, from, on, power, rule));
    }
  }
  if (!landed) return {};
  const auto [c, tt] = summonIndices(w, ids, from, t);
  const auto n = static_cast<std::int64_t>(w.entities.size());
  if (c < 0 || c >= n) return {};
  const auto ci = static_cast<std::size_t>(c);
  spellMark(w.entities[ci], rule.ID);
  if (tt < 0 || tt >= n) return {};
  const auto ti2 = static_cast<std::size_t>(tt);
  if (rule.Delivery != 2) spellMark(w.entities[ti2], rule.ID);
  recordFrom(w, observer, ci, ti2, false, from_x, from_y, rule);
  if (observer != nullptr && !victims.empty()) observer->casts.back().Victims = std::move(victims);
  return {};
}

// One tick of a started reading; the next position of the walk.
Result<std::size_t> stepStarted(World& w, CastObservation* observer, std::size_t pos,
                                std::size_t reader, const SpellRule& rule, UnitSet& released) {
  Entity& e = w.entities[reader];
  if (e.TurnRemaining > 0) return pos + 1;
  const std::uint8_t full = fullCharge(e);
  ScrollCast& s = w.scrollCasts[pos];
  if (s.Remaining == full) {
    startSpellAction(w, reader, static_cast<std::uint8_t>(SpellMoment::ScrollCharged));
  }
  ScrollCast& r = w.scrollCasts[pos];
  if (r.Remaining > 0) --r.Remaining;
  if (r.Remaining > 0) return pos + 1;
  if (!spendScroll(w, r)) {
    w.scrollCasts[pos].Remaining = 1;
    return pos + 1;
  }
  const ScrollCast reading = w.scrollCasts[pos];
  eraseAt(w, pos);
  VM_CHECK(releaseScroll(w, reader, scrollPower(reading), observer, reading, rule));
  const std::int64_t row = indexOfEntity(w.entities, reading.Caster);
  if (row >= 0 && Alive(w.entities[static_cast<std::size_t>(row)])) {
    const auto ri = static_cast<std::size_t>(row);
    VM_TRY(const std::int32_t ticks, castRecoveryTicks(w, ri, kScrollRecovery));
    w.entities[ri].CastWait = static_cast<std::uint8_t>(ticks);
  }
  released.insert(reading.Caster);
  // Readings of units the release felled may have gone: go on from the reader's place.
  return scrollIndex(w, reading.Caster).first;
}

// One tick of a reading that has not started; false when it is to be cancelled.
Result<bool> stepApproach(World& w, CastObservation* observer, std::size_t pos, std::size_t reader,
                          const SpellRule& rule) {
  const ScrollCast reading = w.scrollCasts[pos];
  const std::int64_t range = spellRangeOf(w.rules, scrollPower(reading), rule, true);
  if (scrollInReach(w, range, reader, reading)) {
    const Entity& e = w.entities[reader];
    if (e.Transit != 0 || e.CastWait != 0) return true;
    VM_CHECK(standCaster(w, reader));
    ScrollCast& s = w.scrollCasts[scrollIndex(w, reading.Caster).first];
    s.Started = true;
    s.Remaining = fullCharge(w.entities[reader]);
    if (reading.AtCell && armRowOf(rule).teleport) {
      recordAdmission(w, observer, reader, 0, true, reading.X, reading.Y, rule);
    }
    const bool gone = !reading.AtCell && indexOfEntity(w.entities, reading.Target) < 0;
    turnToCastAim(w, reader, reading.Target, reading.AtCell || gone, reading.X, reading.Y);
    startSpellAction(w, reader, static_cast<std::uint8_t>(SpellMoment::ScrollTurned));
    return true;
  }
  Entity& e = w.entities[reader];
  ScrollCast& s = w.scrollCasts[pos];
  if (!e.HasTarget) {
    // A second walk that stops short gives the reading up.
    if (s.Remaining != 0) return false;
    s.Remaining = 1;
  }
  if (!e.HasTarget || e.TargetX != s.X || e.TargetY != s.Y) {
    w.routes[reader].clear();
    e.TargetX = s.X;
    e.TargetY = s.Y;
    e.HasTarget = true;
  }
  return true;
}

}  // namespace

bool scrollInReach(const World& w, std::int64_t range, std::size_t reader,
                   const ScrollCast& reading) {
  const Entity& e = w.entities[reader];
  if (!reading.AtCell) {
    const std::int64_t t = indexOfEntity(w.entities, reading.Target);
    if (t >= 0) return withinCastReach(w, e, w.entities[static_cast<std::size_t>(t)], range, true);
  }
  const std::int64_t dx = std::abs(std::int64_t{e.X} - reading.X);
  const std::int64_t dy = std::abs(std::int64_t{e.Y} - reading.Y);
  return std::max(dx, dy) <= range;
}

Status armScroll(World& w, std::size_t reader, const CastRequest& request,
                 const ScrollCast& reading, const SpellRule& rule) {
  const Admission adm = admission(w, reader);
  Entity& e = w.entities[reader];
  if (castStrikeWaits(w, CastRefusal{}, request)) {
    releaseBetweenCycles(e, kScrollPendingOrder);
    e.PendingOrder = PendingOrder{.Kind = kScrollPendingOrder};
    e.PendingOrder.RowAdmitted = adm.progress == 0;
  } else {
    clearPendingOrders(e);
    clearActiveAttack(e);
  }
  clearOrder(w, reader);
  const std::int64_t range = spellRangeOf(w.rules, scrollPower(reading), rule, true);
  if (scrollInReach(w, range, reader, reading)) {
    const std::size_t one[] = {reader};
    return commandGroup(w, one, 0, 0, 0);
  }
  attachMoveOrder(w, reader, reading.X, reading.Y, false);
  return {};
}

Status releaseScroll(World& w, std::size_t reader, std::int32_t power, CastObservation* observer,
                     const ScrollCast& reading, const SpellRule& rule) {
  SpellRule item = rule;
  item.itemCast = true;
  castStartHiding(w, reading.Caster, reading.AtCell ? 0 : reading.Target, false);
  if (reading.AtCell) {
    VM_TRY(const bool done, releaseAtCell(w, reader, power, observer, reading, item));
    (void)done;
    return {};
  }
  return releaseAtUnit(w, reader, power, observer, reading, item);
}

Result<bool> beginScroll(World& w, std::size_t reader, std::int64_t stack, EntityID target,
                         std::int32_t x, std::int32_t y, bool at_cell) {
  if (reader >= w.entities.size() || reader >= w.carried.size()) return false;
  if (stack < 0 || stack > kMostStackIndex ||
      stack >= static_cast<std::int64_t>(w.carried[reader].size())) {
    return false;
  }
  const Entity& e = w.entities[reader];
  if (!livingOnMap(e) || stoneCursed(w, reader) || motionActive(w, e.ID)) return false;
  if (!sourceMutationReady(w, reader)) return false;
  const ItemInstance item = Instance(w.carried[reader][static_cast<std::size_t>(stack)]);
  const auto use = usableScroll(item);
  if (!use) return false;
  const auto [rule, found] = w.Spell(use->Spell);
  if (!found || !ruleApplies(rule)) return false;
  ScrollCast reading{.Caster = e.ID,
                     .X = x,
                     .Y = y,
                     .Index = static_cast<std::uint16_t>(stack),
                     .AtCell = at_cell,
                     .Item = item};
  if (!at_cell) {
    const std::int64_t t = indexOfEntity(w.entities, target);
    VM_TRY(const bool readable, readableTarget(w, t, rule));
    if (!readable) return false;
    reading.Target = target;
    reading.X = w.entities[static_cast<std::size_t>(t)].X;
    reading.Y = w.entities[static_cast<std::size_t>(t)].Y;
  } else if (rule.TargetsUnit || x < 0 || y < 0 || x >= w.bounds.Width || y >= w.bounds.Height) {
    return false;
  }

  // A reading that replaces a queued one runs on a copy, so that a refund that fails never
  // loses the new scroll.
  const bool on_copy = w.savedObjects || queuedScrollIndex(w, e.ID).second;
  Status st = commitOrKeep(w, on_copy, [&](World& c) -> Status {
    if (item.ObjectID != 0) {
      if (!reserveScroll(c, reader, static_cast<std::size_t>(stack), reading)) {
        return errs::fail(itemRefused());
      }
    } else {
      VM_TRY(const bool taken, consumeCarriedUnit(c, reader, stack));
      if (!taken) return errs::fail(itemRefused());
    }
    const CastRequest request = scrollRequest(reader, reading);
    const auto [queued_at, has_queued] = queuedScrollIndex(c, reading.Caster);
    VM_TRY(const bool owned, castOwned(c, request));
    reading.Queued = has_queued || owned;
    if (reading.Queued) {
      if (has_queued) {
        VM_TRY(const bool refunded, refundScroll(c, reader, queued_at));
        if (!refunded) return errs::fail(itemRefused());
      }
      const std::size_t at = afterCaster(c, reading.Caster);
      c.scrollCasts.insert(c.scrollCasts.begin() + static_cast<std::ptrdiff_t>(at), reading);
    } else {
      VM_CHECK(armScroll(c, reader, request, reading, rule));
      const std::size_t at = scrollIndex(c, reading.Caster).first;
      c.scrollCasts.insert(c.scrollCasts.begin() + static_cast<std::ptrdiff_t>(at), reading);
    }
    if (c.savedObjects && validateSavedObjects(c)) return errs::fail(itemRefused());
    return {};
  });
  if (!st && errs::is(st.error(), detail::ErrItemRefused)) return false;
  if (!st) return errs::fail(std::move(st.error()));
  return true;
}

Result<bool> beginScroll(World& w, std::size_t index, const Command& c) {
  const bool at_cell = c.Kind == 22;
  return beginScroll(w, index, c.Spell, at_cell ? 0 : static_cast<EntityID>(c.X), c.X, c.Y,
                     at_cell);
}

Result<UnitSet> stepScrollCasts(World& w, CastObservation* observer, const UnitSet& interrupted) {
  UnitSet released;
  std::size_t pos = 0;
  // Cancelling stays on the position when it took the reading out, else moves on.
  const auto cancel = [&](std::size_t reader) -> Status {
    VM_TRY(const bool cancelled, cancelScrollAt(w, reader, pos));
    if (!cancelled) ++pos;
    return {};
  };
  while (pos < w.scrollCasts.size()) {
    const ScrollCast reading = w.scrollCasts[pos];
    if (interrupted.contains(reading.Caster)) {
      ++pos;
      continue;
    }
    const std::int64_t row = indexOfEntity(w.entities, reading.Caster);
    if (row < 0) {
      if (spendScroll(w, reading)) {
        eraseAt(w, pos);
      } else {
        ++pos;
      }
      continue;
    }
    const auto reader = static_cast<std::size_t>(row);
    const auto [rule, found] = w.Spell(usableScroll(reading.Item).value_or(ScrollUse{}).Spell);
    if (!found || !livingOnMap(w.entities[reader])) {
      VM_CHECK(cancel(reader));
      continue;
    }
    if (!reading.AtCell) {
      const std::int64_t t = indexOfEntity(w.entities, reading.Target);
      VM_TRY(const bool readable, readableTarget(w, t, rule));
      if (!readable) {
        VM_CHECK(cancel(reader));
        continue;
      }
      ScrollCast& s = w.scrollCasts[pos];
      s.X = w.entities[static_cast<std::size_t>(t)].X;
      s.Y = w.entities[static_cast<std::size_t>(t)].Y;
    }
    if (reading.Queued) {
      if (!actorCastBusy(w, reader) && admissionFree(w, reader)) {
        const ScrollCast now = w.scrollCasts[pos];
        VM_CHECK(armScroll(w, reader, scrollRequest(reader, now), now, rule));
        w.scrollCasts[pos].Queued = false;
      }
      ++pos;
      continue;
    }
    Entity& e = w.entities[reader];
    if (e.PendingOrder.Kind == kScrollPendingOrder) {
      if (admission(w, reader).progress != 0) {
        ++pos;
        continue;
      }
      if (!e.PendingOrder.RowAdmitted) {
        e.PendingOrder.RowAdmitted = true;
        ++pos;
        continue;
      }
      if (!admissionFree(w, reader)) {
        ++pos;
        continue;
      }
      clearActiveAttack(e);
      e.PendingOrder = PendingOrder{};
      e.Retreat = RetreatContinuation{};
    }
    if (!admissionFree(w, reader)) {
      ++pos;
      continue;
    }
    if (reading.Started) {
      VM_TRY(pos, stepStarted(w, observer, pos, reader, rule, released));
      continue;
    }
    VM_TRY(const bool goes_on, stepApproach(w, observer, pos, reader, rule));
    if (!goes_on) {
      VM_CHECK(cancel(reader));
      continue;
    }
    ++pos;
  }
  return released;
}

}  // namespace vellmark::sim
