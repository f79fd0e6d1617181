#include "sim/castadmission.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <tuple>

#include "exact/exact.h"
#include "sim/casting.h"
#include "sim/creatureaim.h"
#include "sim/engagement.h"
#include "sim/movement_services.h"
#include "sim/orders.h"
#include "sim/perception.h"
#include "sim/players.h"
#include "sim/scripts.h"
#include "sim/spelldeliveries.h"
#include "sim/spelleffect.h"
#include "sim/spellformula.h"
#include "sim/tables.h"
#include "sim/targets.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

bool present(const World& w, std::int64_t i) {
  return i >= 0 && i < static_cast<std::int64_t>(w.entities.size());
}

CastRefusal refuse(std::string_view text) {
  return castRefusal(text);
}

// Steps shared by both admissions: alive, a mana pool or creature spells, the spell known, and
// the book's row for it.
std::optional<CastRefusal> casterRefusal(const World& w, const Entity& c, std::uint16_t spell,
                                         SpellRule& rule) {
  if (!Alive(c)) return refuse("caster not alive");
  if (c.MaxMana < 1 && !castsWithoutMana(c)) return refuse("caster has no mana pool");
  if (c.Book.State == 1 || spell >= 32 || (c.KnownSpells >> spell & 1U) == 0) {
    return refuse("spell not known");
  }
  bool ok = false;
  std::tie(rule, ok) = bookSpell(w, spell, c);
  if (!ok) return refuse("spell row absent");
  return std::nullopt;
}

// The closing steps of both admissions: busy casters and the mana check.
CastRefusal busyOrManaRefusal(const World& w, std::size_t caster, const SpellRule& rule,
                              bool skip_mana, std::uint8_t busy) {
  if (stoneCursed(w, caster) || castActionBusy(w, caster, busy)) {
    return refuse("caster action busy");
  }
  if (!skip_mana && !bookAffords(w.entities[caster], rule)) return refuse("insufficient mana");
  return {};
}

bool castSightRefuses(const World& w, std::size_t caster, std::size_t target) {
  // The second game never refuses a target for sight.
  if (w.game.castSight != 0) return false;
  const Perception own{.rule = 1,
                       .viewer = static_cast<std::int64_t>(caster),
                       .target = static_cast<std::int64_t>(target)};
  return !perceives(w, own) && !groupSeesTarget(w, caster, target);
}

Result<CastRefusal> run(const World& w, PayCheck c) {
  if (c.check == nullptr) return CastRefusal{};
  return c.check(w, c.context);
}

bool recovering(const Entity& e) {
  return e.CastWait != 0;
}

bool pendingCastOrder(const Entity& e) {
  return e.PendingOrder.Kind == 4 || e.PendingOrder.Kind == 5;
}

// A queued reading waits for the reader to be free; only the active one keeps it busy.
bool hasScrollCast(const World& w, EntityID id) {
  return unqueuedScrollOf(w, id) != nullptr;
}

bool startedScroll(const World& w, EntityID id) {
  return std::any_of(w.scrollCasts.begin(), w.scrollCasts.end(),
                     [&](const ScrollCast& s) { return s.Caster == id && s.Started; });
}

bool attacking(const Entity& e) {
  return e.AttackPhase != 0 || e.AttackCountdown != 0;
}

const BookCast* castOf(const World& w, std::size_t caster) {
  return bookCastOf(w, w.entities[caster].ID);
}

bool chargingPaid(const World& w, std::size_t caster) {
  const BookCast* b = castOf(w, caster);
  return b != nullptr && b->Phase == bookCharging && b->Paid;
}

}  // namespace

std::pair<std::size_t, bool> bookCastIndex(const World& w, EntityID caster) {
  const auto it = std::lower_bound(w.bookCasts.begin(), w.bookCasts.end(), caster,
                                   [](const BookCast& b, EntityID id) { return b.Caster < id; });
  return {static_cast<std::size_t>(it - w.bookCasts.begin()),
          it != w.bookCasts.end() && it->Caster == caster};
}

BookCast* bookCastFor(World& w, EntityID caster) {
  const auto [at, found] = bookCastIndex(w, caster);
  return found ? &w.bookCasts[at] : nullptr;
}

const BookCast* bookCastOf(const World& w, EntityID caster) {
  const auto [at, found] = bookCastIndex(w, caster);
  return found ? &w.bookCasts[at] : nullptr;
}

bool queueBookCast(World& w, const BookCast& cast) {
  const auto [at, found] = bookCastIndex(w, cast.Caster);
  if (found) return false;
  w.bookCasts.insert(w.bookCasts.begin() + static_cast<std::ptrdiff_t>(at), cast);
  return true;
}

bool removeBookCast(World& w, EntityID caster) {
  const auto [at, found] = bookCastIndex(w, caster);
  if (!found) return false;
  w.bookCasts.erase(w.bookCasts.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

std::pair<SpellRule, bool> bookSpell(const World& w, std::uint16_t spell, const Entity& unit) {
  const auto [row, found] = w.Spell(spell);
  if (!found) return {SpellRule{}, false};
  return BookRuleFor(unit, row);
}

Result<std::optional<SpellRule>> bookSpell(const World& w, std::uint16_t spell, std::size_t unit) {
  const auto [rule, accepted] = bookSpell(w, spell, w.entities[unit]);
  if (!accepted) return std::optional<SpellRule>{};
  return std::optional<SpellRule>{rule};
}

bool hasCreatureSpells(const Entity& unit) {
  return std::any_of(unit.CreatureSpells.begin(), unit.CreatureSpells.end(),
                     [](const CreatureSpell& s) { return s.present(); });
}

bool castsWithoutMana(const Entity& unit) {
  return unit.MaxMana <= 0 && (unit.Book.State == 2 || unit.Book.State == 3) &&
         hasCreatureSpells(unit);
}

bool manaCovers(const Entity& unit, const SpellRule& row) {
  // A book's own cost is paid from the low word of the mana, as the book records keep it.
  const std::int64_t mana = row.bookInstance ? exact::wrapInt16(unit.Mana) : unit.Mana;
  return mana >= row.ManaCost;
}

bool bookAffords(const Entity& unit, const SpellRule& row) {
  return castsWithoutMana(unit) || manaCovers(unit, row);
}

void debitBook(Entity& unit, const SpellRule& row) {
  if (castsWithoutMana(unit)) return;
  const std::int64_t left = std::int64_t{unit.Mana} - row.ManaCost;
  unit.Mana = row.bookInstance ? exact::wrapInt16(left) : exact::wrapInt32(left);
  if (unit.ActorLoad.Source.Class != 0) unit.ActorLoad.Source.Stats[11] = exact::wrapUint16(left);
}

bool bookAlreadyPaid(const World& w, EntityID caster, std::uint16_t spell) {
  const auto [at, found] = bookCastIndex(w, caster);
  return found && w.bookCasts[at].Spell == spell && w.bookCasts[at].Paid;
}

bool ruleApplies(const SpellRule& rule) {
  return rule.Area || rule.Damaging || rule.Restorative || rule.EffectKind != 0 ||
         armRowOf(rule).applies;
}

bool ruleAimsAtUnit(const SpellRule& rule) {
  return rule.Area || rule.TargetsUnit || armRowOf(rule).atActor;
}

bool ruleAimsAtCell(const SpellRule& rule) {
  return rule.Area || armRowOf(rule).pointTarget;
}

bool SpellMayTargetCaster(const SpellRule& rule) {
  return ruleApplies(rule) && ruleAimsAtUnit(rule) && (!rule.Damaging || rule.SelfCast);
}

std::int32_t castPower(const World& w, const Entity& caster, const SpellRule& rule) {
  const std::int32_t skill = rule.School <= 5 ? caster.Skill[rule.School] : 0;
  return spellPowerUnder(w.rules, skill, rule, caster.Mind);
}

bool withinFootprintCastReach(const Entity& caster, const Entity& target, std::int64_t range) {
  if (caster.ID == target.ID) return true;
  return range >= (targetEdgeDistance(caster, target) & 0xFF);
}

bool withinCellCastReach(const Entity& caster, const Entity& target, std::int64_t range) {
  const std::int64_t d = std::max(std::llabs(std::int64_t{target.X} - caster.X),
                                  std::llabs(std::int64_t{target.Y} - caster.Y));
  return range >= d;
}

bool withinCastReach(const World& w, const Entity& caster, const Entity& target, std::int64_t range,
                     bool by_rule) {
  if (by_rule && w.game.castReach != 0) return withinCellCastReach(caster, target, range);
  return withinFootprintCastReach(caster, target, range);
}

bool groupSeesTarget(const World& w, std::size_t caster, std::size_t target) {
  const Entity& c = w.entities[caster];
  if (!computerControlledUnit(w, c) || c.MaxMana <= 0) return false;
  const std::uint32_t group = c.CommandGroup != 0 ? c.CommandGroup : c.Group;
  ObserverSet seen = observersFrom(w, c.Owner, groupLivingMembers(w, c.Owner, group));
  const Entity& t = w.entities[target];
  const Perception cell{.rule = 4, .observers = &seen, .cellX = t.X, .cellY = t.Y, .atCell = true};
  if (!perceives(w, cell)) return false;
  const Perception whole{.rule = 3,
                         .observers = &seen,
                         .members = seen.members,
                         .owner = c.Owner,
                         .target = static_cast<std::int64_t>(target)};
  return perceives(w, whole);
}

Result<CastRefusal> castUnitApplyRefusal(const World& w, std::size_t caster, std::size_t target,
                                         std::int32_t power, std::int32_t x, std::int32_t y,
                                         const SpellRule& rule) {
  CastRefusal r = pointEffectRefusal(w, static_cast<std::int64_t>(caster),
                                     static_cast<std::int64_t>(target), power, rule);
  if (!r.Admits()) return r;
  return areaLandingRefusal(w, power, x, y, rule);
}

Result<bool> castPay(World& w, std::size_t caster, bool already_paid, PayCheck first,
                     PayCheck apply, const SpellRule& rule) {
  Entity& c = w.entities[caster];
  const bool second = w.game.castPay != 0;
  if (!second) {
    // The first game refuses on the landing before it takes the mana.
    VM_TRY(const CastRefusal a, run(w, apply));
    if (!a.Admits() || recovering(c)) return false;
    if (!already_paid) {
      if (!bookAffords(c, rule)) return false;
      debitBook(w.entities[caster], rule);
    }
    VM_TRY(const CastRefusal f, run(w, first));
    return f.Admits();
  }
  if (recovering(c)) return false;
  if (!already_paid) {
    if (!bookAffords(c, rule)) return false;
    debitBook(w.entities[caster], rule);
  }
  VM_TRY(const CastRefusal f, run(w, first));
  if (!f.Admits()) return false;
  VM_TRY(const CastRefusal a, run(w, apply));
  return a.Admits();
}

Result<CastRefusal> bookSpellAdmissionRange(const World& w, std::size_t caster, EntityID target,
                                            std::uint16_t spell, bool skip_mana, std::uint8_t busy,
                                            bool release) {
  const Entity& c = w.entities[caster];
  SpellRule rule;
  if (auto r = casterRefusal(w, c, spell, rule)) return *r;
  if (!ruleApplies(rule)) return refuse("spell has no applicable arm");
  if (!ruleAimsAtUnit(rule)) return refuse("spell does not target a unit");
  const std::int64_t t = indexOfEntity(w.entities, target);
  if (t < 0) return refuse("target absent");
  const auto ti = static_cast<std::size_t>(t);
  const Entity& te = w.entities[ti];
  if (!rule.Restorative) {
    VM_TRY(const bool targetable, spellTargetable(w, ti, rule));
    if (!targetable) return refuse("target state refuses spell");
  }
  if (armRowOf(rule).prismatic && !Living(te) && !bookAlreadyPaid(w, c.ID, spell)) {
    return refuse("prismatic primary is a body");
  }
  if (te.ID == c.ID && rule.Damaging && !rule.SelfCast) return refuse("damaging self target");
  const std::int32_t power = castPower(w, c, rule);
  const std::int64_t range = spellRangeOf(w.rules, power, rule, true);
  if (!release && castSightRefuses(w, caster, ti)) return refuse("target not currently visible");
  if (!release && !withinFootprintCastReach(c, te, range)) return refuse("target out of range");
  if (w.game.castPay == 0) {
    const std::int32_t half = (std::max<std::int32_t>(te.TokenSize, 1) - 1) / 2;
    VM_TRY(const CastRefusal a,
           castUnitApplyRefusal(w, caster, ti, power, te.X + half, te.Y + half, rule));
    if (!a.Admits()) return a;
  }
  return busyOrManaRefusal(w, caster, rule, skip_mana, busy);
}

Result<CastRefusal> bookSpellCellAdmissionRange(const World& w, std::size_t caster, std::int32_t x,
                                                std::int32_t y, std::uint16_t spell, bool skip_mana,
                                                std::uint8_t busy, bool release) {
  const Entity& c = w.entities[caster];
  SpellRule rule;
  if (auto r = casterRefusal(w, c, spell, rule)) return *r;
  if (!ruleAimsAtCell(rule)) return refuse("spell does not target a cell");
  if (!ruleApplies(rule)) return refuse("spell has no applicable arm");
  if (x < 0 || y < 0 || x >= w.bounds.Width || y >= w.bounds.Height) {
    return refuse("cell outside the map");
  }
  const std::int32_t power = castPower(w, c, rule);
  const std::int64_t range = spellRangeOf(w.rules, power, rule, true);
  const std::int64_t d =
      std::max(std::llabs(std::int64_t{x} - c.X), std::llabs(std::int64_t{y} - c.Y));
  if (!release && range < d) return refuse("cell out of range");
  if (w.game.castPay == 0) {
    VM_TRY(const CastRefusal a, areaLandingRefusal(w, power, x, y, rule));
    if (!a.Admits()) return a;
  }
  return busyOrManaRefusal(w, caster, rule, skip_mana, busy);
}

Result<CastRefusal> BookSpellRefusal(const World& w, EntityID caster, EntityID target,
                                     std::uint16_t spell) {
  const std::int64_t c = indexOfEntity(w.entities, caster);
  if (c < 0) return refuse("caster absent");
  if (w.entities[static_cast<std::size_t>(c)].OffMap) return refuse("caster off map");
  return castRefusal(
      w, false, CastRequest{.Kind = castByOrder, .Caster = c, .Spell = spell, .Target = target});
}

Result<CastRefusal> BookSpellCellRefusal(const World& w, EntityID caster, std::int32_t x,
                                         std::int32_t y, std::uint16_t spell) {
  const std::int64_t c = indexOfEntity(w.entities, caster);
  if (c < 0) return refuse("caster absent");
  if (w.entities[static_cast<std::size_t>(c)].OffMap) return refuse("caster off map");
  return castRefusal(
      w, false,
      CastRequest{
          .Kind = castByOrder, .Caster = c, .Spell = spell, .X = x, .Y = y, .AtCell = true});
}

const CastRequestRow& castRequestRow(std::uint8_t kind) {
  static constexpr CastRequestRow kRows[7] = {
      {.busy = 0, .ownership = 3, .repeats = true, .strikeWait = 1},
      {.busy = 0, .ownership = 1, .strikeWait = 1},
      {},
      {.busy = 1, .skipsMana = true, .ownership = 2, .strikeWait = 2, .aimsAsCreature = 1},
      {.busy = 1,
       .skipsMana = true,
       .ownership = 2,
       .strikeWait = 2,
       .refusesRecovering = true,
       .aimsAsCreature = 2},
      {.busy = 1},
      {.busy = 2, .strikeWait = 2},
  };
  return kRows[kind < 7 ? kind : 0];
}

Result<CastRefusal> castAdmission(const World& w, std::size_t caster, std::uint16_t spell,
                                  EntityID target, std::int32_t x, std::int32_t y, bool at_cell,
                                  bool skip_mana, std::uint8_t busy, bool release) {
  if (at_cell) return bookSpellCellAdmissionRange(w, caster, x, y, spell, skip_mana, busy, release);
  return bookSpellAdmissionRange(w, caster, target, spell, skip_mana, busy, release);
}

Result<CastRefusal> castRefusal(const World& w, bool release, const CastRequest& request) {
  if (!present(w, request.Caster)) return refuse("caster absent");
  const CastRequestRow& row = castRequestRow(request.Kind);
  return castAdmission(w, static_cast<std::size_t>(request.Caster), request.Spell, request.Target,
                       request.X, request.Y, request.AtCell, row.skipsMana || request.Paid,
                       row.busy, release);
}

CastRequest bookCastRequest(std::size_t caster, const BookCast& cast) {
  return CastRequest{.Kind = castFromBook,
                     .Caster = static_cast<std::int64_t>(caster),
                     .Spell = cast.Spell,
                     .Target = cast.Target,
                     .X = cast.X,
                     .Y = cast.Y,
                     .AtCell = cast.AtCell,
                     .Paid = cast.Paid};
}

Result<CastRefusal> releaseBookRefusal(const World& w, std::size_t caster, const BookCast& cast) {
  return castRefusal(w, true, bookCastRequest(caster, cast));
}

Result<CastRefusal> retainedBookRefusal(const World& w, std::size_t caster, const BookCast& cast) {
  return castRefusal(w, false, bookCastRequest(caster, cast));
}

Result<bool> castOwned(World& w, const CastRequest& request) {
  if (!present(w, request.Caster)) return false;
  const auto c = static_cast<std::size_t>(request.Caster);
  switch (castRequestRow(request.Kind).ownership) {
    case 1:
      return actorCastBusy(w, c);
    case 2:
      if (!actorCastBusy(w, c)) return false;
      VM_CHECK(replaceRetainedCast(w, request));
      return true;
    case 3:
      return chargingPaid(w, c);
    default:
      return false;
  }
}

bool castRepeats(const World& w, const CastRequest& request) {
  if (!castRequestRow(request.Kind).repeats || !present(w, request.Caster)) return false;
  const BookCast* b = castOf(w, static_cast<std::size_t>(request.Caster));
  if (b == nullptr || b->Phase != bookCharging || b->Spell != request.Spell) return false;
  if (request.AtCell) return b->AtCell && b->X == request.X && b->Y == request.Y;
  return !b->AtCell && b->Target == request.Target;
}

bool castStrikeWaits(const World& w, const CastRefusal& refusal, const CastRequest& request) {
  if (!present(w, request.Caster)) return false;
  const auto c = static_cast<std::size_t>(request.Caster);
  switch (castRequestRow(request.Kind).strikeWait) {
    case 1:
      return retainsOldStrike(w, c);
    case 2:
      return strikeHoldsCast(w, c, refusal);
    default:
      return false;
  }
}

bool castRecoveryRefuses(const World& w, const CastRequest& request) {
  return castRequestRow(request.Kind).refusesRecovering && present(w, request.Caster) &&
         recovering(w.entities[static_cast<std::size_t>(request.Caster)]);
}

Result<bool> replaceRetainedCast(World& w, const CastRequest& request) {
  if (!present(w, request.Caster)) return false;
  const auto c = static_cast<std::size_t>(request.Caster);
  Entity& e = w.entities[c];
  const auto [at, found] = bookCastIndex(w, e.ID);
  if (!found || !w.bookCasts[at].Retained) return false;
  BookCast& b = w.bookCasts[at];
  if (request.Spell == 0) {
    // A cancellation: a charge still goes off once; a recovery moves onto the unit.
    if (b.Phase == bookCharging) {
      b.Retained = false;
      return true;
    }
    if (b.Phase == bookRelaxing) e.CastWait = b.Remaining;
    w.bookCasts.erase(w.bookCasts.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
  }
  if (b.Phase == bookCharging) return false;
  if (e.Book.State == 1 || request.Spell >= 32 || (e.KnownSpells >> request.Spell & 1U) == 0) {
    return false;
  }
  const CastAim aim = castRequestRow(request.Kind).aimsAsCreature == 1
                          ? creatureAimOperands(w, c, request.Victim, request.Spell)
                          : victimAimOperands(w, request.Victim);
  if (!aim.Ok) return false;
  BookCast& again = w.bookCasts[at];
  again.Spell = request.Spell;
  again.Target = aim.Target;
  again.X = aim.X;
  again.Y = aim.Y;
  again.AtCell = aim.AtCell;
  e.AdmittedBookSpell = request.Spell;
  return true;
}

bool castActionBusy(const World& w, std::size_t caster, std::uint8_t busy) {
  if (busy == busyAction) return actorActionBusy(w, caster);
  if (busy == busyRetained) return retainedCastBusy(w, caster);
  return false;
}

bool actorCastBusy(const World& w, std::size_t caster) {
  const Entity& e = w.entities[caster];
  if (pendingCastOrder(e) || hasScrollCast(w, e.ID) || recovering(e)) return true;
  const BookCast* b = castOf(w, caster);
  return b != nullptr && b->Phase != bookApproach;
}

bool actorActionBusy(const World& w, std::size_t caster) {
  const Entity& e = w.entities[caster];
  return motionActive(w, e.ID) || stoneCursed(w, caster) || attacking(e) ||
         actorCastBusy(w, caster);
}

bool retainedCastBusy(const World& w, std::size_t caster) {
  const Entity& e = w.entities[caster];
  return motionActive(w, e.ID) || stoneCursed(w, caster) || attacking(e) || recovering(e);
}

bool strikeHoldsCast(const World& w, std::size_t caster, const CastRefusal& refusal) {
  if (refusal.Kind != CastRefusalKind::CasterBusy) return false;
  const Entity& e = w.entities[caster];
  return computerControlledUnit(w, e) && !motionActive(w, e.ID) && !stoneCursed(w, caster) &&
         !actorCastBusy(w, caster) && attacking(e);
}

bool castHolds(const World& w, std::size_t row) {
  return castHoldsKind(w, row, 0);
}

bool castHoldsKind(const World& w, std::size_t row, int kind) {
  const Entity& e = w.entities[row];
  const BookCast* b = castOf(w, row);
  switch (kind) {
    case 1:
      if (b != nullptr) return true;
      if (e.PendingOrder.Kind != 0) return recovering(e) || startedScroll(w, e.ID);
      return actorCastBusy(w, row);
    case 2:
      if (b == nullptr) return recovering(e);
      if (b->Phase == bookApproach && attacking(e)) return recovering(e);
      return true;
    case 3:
      return recovering(e) || b != nullptr;
    case 4:
      return chargingPaid(w, row);
    default:
      return actorCastBusy(w, row);
  }
}

}  // namespace vellmark::sim
