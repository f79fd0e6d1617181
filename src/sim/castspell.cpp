#include "sim/castspell.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "sim/actionclock.h"
#include "sim/attack.h"
#include "sim/castadmission.h"
#include "sim/castevents.h"
#include "sim/casting.h"
#include "sim/cellentry.h"
#include "sim/perception.h"
#include "sim/scripts.h"
#include "sim/skills.h"
#include "sim/spelldeliveries.h"
#include "sim/spelleffect.h"
#include "sim/spellformula.h"
#include "sim/summons.h"
#include "sim/tables.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {

void spellMark(Entity& e, std::uint16_t spell) {
  e.SpellFX = 4;
  e.SpellFXSpell = spell <= 255 ? static_cast<std::uint8_t>(spell) : 0;
}

namespace {

// The four steps both releases begin with: alive, able to cast, the spell known and its row.
std::optional<SpellRule> castableRule(const World& w, const Entity& c, std::uint16_t spell) {
  if (!Alive(c)) return std::nullopt;
  if (c.MaxMana <= 0 && !castsWithoutMana(c)) return std::nullopt;
  if (c.Book.State == 1 || spell >= 32 || (c.KnownSpells >> spell & 1U) == 0) return std::nullopt;
  auto [rule, ok] = bookSpell(w, spell, c);
  if (!ok) return std::nullopt;
  return rule;
}

// A living caster recovers for its released cast's time.
Status setReleaseRecovery(World& w, std::size_t caster) {
  if (!Alive(w.entities[caster])) return {};
  VM_TRY(const std::int32_t h, castRecoveryTicks(w, caster, 4));
  w.entities[caster].CastWait = static_cast<std::uint8_t>(h);
  return {};
}

Status awardCastSkill(World& w, std::size_t caster, const SpellRule& rule) {
  VM_TRY(const bool awarded,
         awardSkill(w, caster, rule.School, (std::int64_t{rule.ManaCost} + 1) / 2, std::nullopt));
  (void)awarded;
  return {};
}

struct TargetCheck {
  std::size_t target;
  const SpellRule* rule;
};

// Only a restorative spell is refused by its target here: one the unit refuses, or one without
// health to restore.
Result<CastRefusal> restorativeTargetCheck(const World& w, const void* context) {
  const auto& t = *static_cast<const TargetCheck*>(context);
  if (!t.rule->Restorative) return CastRefusal{};
  VM_TRY(const bool targetable, spellTargetable(w, t.target, *t.rule));
  if (!targetable) return castRefusal("target state refuses spell");
  if (w.entities[t.target].MaxHP < 1) return castRefusal("heal target has no health system");
  return CastRefusal{};
}

struct UnitApply {
  std::size_t caster;
  std::size_t target;
  std::int32_t power;
  std::int32_t x;
  std::int32_t y;
  const SpellRule* rule;
};

Result<CastRefusal> unitApplyCheck(const World& w, const void* context) {
  const auto& a = *static_cast<const UnitApply*>(context);
  return castUnitApplyRefusal(w, a.caster, a.target, a.power, a.x, a.y, *a.rule);
}

struct CellApply {
  std::int32_t power;
  std::int32_t x;
  std::int32_t y;
  const SpellRule* rule;
};

Result<CastRefusal> cellApplyCheck(const World& w, const void* context) {
  const auto& a = *static_cast<const CellApply*>(context);
  return areaLandingRefusal(w, a.power, a.x, a.y, *a.rule);
}

}  // namespace

void castStartHiding(World& w, EntityID caster, EntityID target, bool force) {
  if (caster == target && !force) return;
  const std::uint16_t spell = invisibilitySpell(w);
  for (AttachedEffect& a : w.attached) {
    if (a.Target == caster && a.Spell == spell) a.Remaining = 1;
  }
}

Status admitBookPayment(World& w, std::size_t caster, const SpellRule& rule) {
  if (rule.Delivery == 0) return {};
  Entity& e = w.entities[caster];
  BookCast* b = bookCastFor(w, e.ID);
  if (b == nullptr || b->Paid) return {};
  if (w.game.paysFacingAim) {
    const bool at_self = !b->AtCell && b->Target == e.ID;
    if ((e.TurnRemaining != 0 && !at_self) || !bookAffords(e, rule)) return {};
  }
  debitBook(e, rule);
  b->Paid = true;
  const BookCast cast = *b;
  startSpellAction(w, caster, 2);
  castStartHiding(w, cast.Caster, cast.AtCell ? 0 : cast.Target, false);
  if (rule.Delivery == 2 && armRowOf(rule).prismatic && !cast.AtCell) {
    const std::int64_t t = indexOfEntity(w.entities, cast.Target);
    if (t >= 0) {
      const std::int32_t power = castPower(w, w.entities[caster], rule);
      const std::size_t first = w.deliveries.size();
      VM_TRY(const std::vector<CellPoint> hit,
             applyPrismaticItem(w, caster, static_cast<std::size_t>(t), power, false, rule));
      (void)hit;
      if (w.deliveries.size() > first) w.deliveries[first].FanHead = true;
    }
  }
  return {};
}

Result<bool> castSpell(World& w, std::size_t caster, EntityID target, std::uint16_t spell,
                       CastObservation* observer) {
  const auto found = castableRule(w, w.entities[caster], spell);
  if (!found) return false;
  const SpellRule rule = *found;
  if (!ruleApplies(rule) || !ruleAimsAtUnit(rule)) return false;
  const std::int64_t t = indexOfEntity(w.entities, target);
  if (t < 0) return false;
  auto ti = static_cast<std::size_t>(t);
  if (!rule.Restorative) {
    VM_TRY(const bool targetable, spellTargetable(w, ti, rule));
    if (!targetable) return false;
  }
  const SpellArm& arm = armRowOf(rule);
  const EntityID caster_id = w.entities[caster].ID;
  const bool paid = bookAlreadyPaid(w, caster_id, spell);
  if (arm.prismatic && !Living(w.entities[ti]) && !paid) return false;
  if (w.entities[ti].ID == caster_id && rule.Damaging && !rule.SelfCast) return false;

  const Entity& te = w.entities[ti];
  const std::int32_t half = (std::max<std::int32_t>(te.TokenSize, 1) - 1) / 2;
  const std::int32_t aim_x = te.X + half;
  const std::int32_t aim_y = te.Y + half;
  const std::int32_t health_before = te.HP;
  const EntityID target_id = te.ID;
  const std::int32_t from_x = w.entities[caster].X;
  const std::int32_t from_y = w.entities[caster].Y;
  const std::int32_t power = castPower(w, w.entities[caster], rule);

  const TargetCheck target_check{ti, &rule};
  const UnitApply apply{caster, ti, power, aim_x, aim_y, &rule};
  VM_TRY(const bool goes, castPay(w, caster, paid, PayCheck{restorativeTargetCheck, &target_check},
                                  PayCheck{unitApplyCheck, &apply}, rule));
  if (!goes) return false;

  VM_CHECK(refreshAppliedBook(w, caster, spell));
  castStartHiding(w, caster_id, target_id, false);
  w.burst.raised = 0;
  const auto ids = summonIDs(w, static_cast<std::int64_t>(caster), t, rule);

  std::vector<CellPoint> victims;
  const bool prismatic_delivered = arm.prismatic && rule.Delivery == 2 && paid;
  if (rule.Area) {
    const Entity& c = w.entities[caster];
    VM_TRY(const bool landed, landAreaAimed(w, target_id, power, caster_id, c.X, c.Y, aim_x, aim_y,
                                            c.Facing, observer, rule));
    (void)landed;
  } else if (prismatic_delivered) {
    // The rays left when the charge was paid.
  } else if (arm.prismatic) {
    VM_TRY(victims, applyPrismaticItem(w, caster, ti, power, false, rule));
  } else {
    VM_TRY(const bool landed, ordinaryEffect(w, static_cast<std::int64_t>(caster), t, power, rule));
    if (!landed) return false;
  }

  if (arm.controlSpirit) {
    const std::int64_t c = indexOfEntity(w.entities, caster_id);
    const std::int64_t raised = indexOfEntity(w.entities, w.burst.raised);
    w.burst.raised = 0;
    if (c < 0) return true;
    const auto ci = static_cast<std::size_t>(c);
    spellMark(w.entities[ci], spell);
    if (raised >= 0) spellMark(w.entities[static_cast<std::size_t>(raised)], spell);
    VM_CHECK(setReleaseRecovery(w, ci));
    if (raised >= 0) {
      recordFrom(w, observer, ci, static_cast<std::size_t>(raised), false, from_x, from_y, rule);
    }
    VM_CHECK(awardCastSkill(w, ci, rule));
    return true;
  }

  const auto [c, tt] = summonIndices(w, ids, static_cast<std::int64_t>(caster), t);
  const bool caster_here = c >= 0 && c < static_cast<std::int64_t>(w.entities.size());
  const bool target_here = tt >= 0 && tt < static_cast<std::int64_t>(w.entities.size());
  if (!caster_here) return true;
  const auto ci = static_cast<std::size_t>(c);
  spellMark(w.entities[ci], spell);
  if (target_here && rule.Delivery != 2) spellMark(w.entities[static_cast<std::size_t>(tt)], spell);
  VM_CHECK(setReleaseRecovery(w, ci));
  if (observer != nullptr && target_here && !prismatic_delivered && !arm.teleport) {
    const auto ti2 = static_cast<std::size_t>(tt);
    recordFrom(w, observer, ci, ti2, false, from_x, from_y, rule);
    CastEvent& ev = observer->casts.back();
    const std::int32_t gained = w.entities[ti2].HP - health_before;
    ev.HealthRestored = rule.Restorative && gained > 0 ? gained : 0;
    if (!victims.empty()) ev.Victims = victims;
  }
  if (!arm.prismatic) VM_CHECK(awardCastSkill(w, ci, rule));
  return true;
}

Result<bool> castBookAt(World& w, std::size_t caster, std::int32_t x, std::int32_t y,
                        std::uint16_t spell, CastObservation* observer) {
  const auto found = castableRule(w, w.entities[caster], spell);
  if (!found) return false;
  const SpellRule rule = *found;
  if (!ruleAimsAtCell(rule) || !ruleApplies(rule)) return false;
  const std::int32_t power = castPower(w, w.entities[caster], rule);
  if (x < 0 || y < 0 || x >= w.bounds.Width || y >= w.bounds.Height) return false;
  const EntityID caster_id = w.entities[caster].ID;
  const CellApply apply{power, x, y, &rule};
  VM_TRY(const bool goes, castPay(w, caster, bookAlreadyPaid(w, caster_id, spell), PayCheck{},
                                  PayCheck{cellApplyCheck, &apply}, rule));
  if (!goes) return false;
  VM_CHECK(refreshAppliedBook(w, caster, spell));
  if (armRowOf(rule).teleport) {
    relocateActor(w, caster, x, y, observer);
  } else {
    const Entity& c = w.entities[caster];
    const std::int32_t from_x = c.X;
    const std::int32_t from_y = c.Y;
    VM_TRY(const bool landed,
           landArea(w, power, caster_id, true, from_x, from_y, x, y, observer, rule));
    if (!landed) return false;
    if (observer != nullptr) {
      const Entity& again = w.entities[caster];
      observer->casts.push_back(CastEvent{.Caster = again.ID,
                                          .AtCell = true,
                                          .Spell = rule.ID,
                                          .School = rule.School,
                                          .Owner = again.Owner,
                                          .FromX = from_x,
                                          .FromY = from_y,
                                          .ToX = x,
                                          .ToY = y,
                                          .Facing = again.Facing});
    }
  }
  spellMark(w.entities[caster], spell);
  VM_CHECK(setReleaseRecovery(w, caster));
  VM_CHECK(awardCastSkill(w, caster, rule));
  return true;
}

}  // namespace vellmark::sim
