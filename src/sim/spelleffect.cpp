#include "sim/spelleffect.h"

#include <algorithm>
#include <limits>

#include "exact/exact.h"
#include "sim/actors.h"
#include "sim/blow.h"
#include "sim/cellentry.h"
#include "sim/combat.h"
#include "sim/death.h"
#include "sim/experience.h"
#include "sim/players.h"
#include "sim/raise.h"
#include "sim/scripts.h"
#include "sim/skills.h"
#include "sim/spellarms.h"
#include "sim/spelldeliveries.h"
#include "sim/spellformula.h"
#include "sim/summons.h"
#include "sim/tables.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::int32_t kUndyingFloor = -32768;
constexpr EntityID kNoCaster = 0xFFFFFFFF;
constexpr std::uint64_t kLastIdentity = 0xFFFFFFFF;

bool present(const World& w, std::int64_t i) {
  return i >= 0 && i < static_cast<std::int64_t>(w.entities.size());
}

// Health as every spell sets it: an undying unit never below -32768, the game-form record's
// health word following.
void setHealth(Entity& e, std::int64_t hp) {
  if (e.Undying) hp = std::max<std::int64_t>(hp, kUndyingFloor);
  e.HP = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      hp, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  if (e.ActorLoad.Source.Class != 0) e.ActorLoad.Source.Stats[8] = exact::wrapUint16(e.HP);
}

// The second-game settings of an arm, read only where the spell rows use arms.
SpellArmSecond secondOf(const World& w, const SpellArm& arm) {
  return worldSpellRow(w).armRows ? arm.second : SpellArmSecond{};
}

// The relations a damaging spell turns: every hit in the first game, direct hits in the second.
void flipDamageBlow(World& w, std::size_t caster, std::size_t target, bool area) {
  if (w.game.blowRelation == 1) {
    if (!area) flipOnBlowWith(w, caster, target, 0, reverseHostileOnAreaGate);
    return;
  }
  flipOnBlowWith(w, caster, target, area ? 1 : 0, reverseHostileOnBlow);
}

bool heldHostile(const World& w, const Entity& caster, const Entity& target) {
  const std::uint32_t a = caster.Owner;
  const std::uint32_t b = target.Owner;
  if (a == b || a < 1 || a > 49 || b < 1 || b > 49) return false;
  return (w.relations.Byte(a, b) & kRelationHostile) != 0;
}

Result<bool> landDrain(World& w, std::int64_t caster, std::size_t t, const SpellRule& rule,
                       std::int32_t power) {
  const bool has_caster = present(w, caster);
  const auto c = static_cast<std::size_t>(caster);
  if (has_caster) flipOnBlowWith(w, c, t, 0, blowReverse(w));
  const SpellRow& row = worldSpellRow(w);
  const SpellDamage d = damageUnder(row, w.rules, rule, power);
  std::int64_t amount = row.drainAmount(w, t, d.Base, d.Spread);
  amount = std::min<std::int64_t>(amount, std::int64_t{w.entities[t].HP} + 10);
  if (amount <= 0) return true;
  VM_CHECK(awardSpellDamage(w, caster, t, amount, rule));
  const std::int32_t before = w.entities[t].HP;
  setHealth(w.entities[t], std::int64_t{before} - amount);
  observeLoss(w, t, before);
  VM_CHECK(clearFelled(w, t));
  if (has_caster) {
    row.drainCredit(w, c, t, rule);
    Entity& e = w.entities[c];
    setHealth(e, std::min<std::int64_t>(e.MaxHP, std::int64_t{e.HP} + amount));
  }
  return true;
}

Result<bool> landDamage(World& w, std::int64_t caster, std::size_t t, const SpellRule& rule,
                        std::int32_t power, bool area) {
  const bool has_caster = present(w, caster);
  const auto c = static_cast<std::size_t>(caster);
  if (has_caster) flipDamageBlow(w, c, t, area);
  const std::int32_t before = w.entities[t].HP;
  VM_CHECK(applySpellDamage(w, caster, t, power, rule));
  if (has_caster) resolveDamageAttribution(w, c, t, rule.School);
  const std::int32_t after = w.entities[t].HP;
  if (after < before) {
    VM_CHECK(awardSpellDamage(w, caster, t, std::int64_t{before} - after, rule));
  }
  return true;
}

Result<bool> landPointEffect(World& w, std::int64_t caster, std::size_t t, const SpellRule& rule,
                             std::int32_t power) {
  const SpellArm& arm = armRowOf(rule);
  const SpellArmSecond second = secondOf(w, arm);
  PointEffect pe = pointEffect(w, static_cast<std::int64_t>(t), power, rule);
  if (second.drawnDuration) {
    pe.Duration = static_cast<std::uint16_t>(w.rng.uniform(pe.Duration));
    if (pe.Duration == 0) return false;
  }
  if (pe.Kind == 0 && !(second.blankCurse && rule.EffectKind == 0)) return false;
  if ((pe.Mode & 7) != 0) {
    const EntityID caster_id =
        present(w, caster) ? w.entities[static_cast<std::size_t>(caster)].ID : kNoCaster;
    VM_TRY(const bool attached, attachEffect(w, w.entities[t].ID, caster_id, pe.Kind, pe.Magnitude,
                                             pe.Duration, pe.Mode, rule));
    if (attached && arm.attachAward) {
      VM_CHECK(awardSpellDamage(w, caster, t, std::int64_t{w.entities[t].MaxHP} * 3 / 100, rule));
    }
    return attached;
  }
  VM_TRY(const bool landed, landEffectDelta(w, t, pe.Kind, pe.Magnitude, rule));
  if (!landed) return false;
  VM_CHECK(clearFelled(w, t));
  return true;
}

// Kill credit with the spell: the caster, and its spell where the game keeps it.
void creditCaster(const World& w, const Entity& a, Entity& v, const SpellRule& rule) {
  v.KillCreditSource = a.ID;
  v.HasKillCredit = true;
  if (worldSpellRow(w).tailSpell) v.KillCreditSpell = static_cast<std::int8_t>(rule.ID & 0xFF);
}

void clearCredit(Entity& v) {
  v.KillCreditSource = 0;
  v.HasKillCredit = false;
}

}  // namespace

Result<bool> spellTargetable(const World& w, std::size_t row, const SpellRule& rule) {
  const Entity& e = w.entities[row];
  const SpellArm& arm = armRowOf(rule);
  if (arm.controlSpirit) return true;
  if (e.HP < -9 && !e.Undying) return false;
  if (rule.Restorative) return e.MaxHP > 0;
  if (Alive(e)) return true;
  if (rule.Damaging) return true;
  return arm.drain || (rule.EffectKind == 1 && rule.EffectMagnitude < 0);
}

Result<bool> spellIDTargetable(const World& w, std::size_t row, std::uint16_t spell) {
  if (spellIDTakesBody(w, spell)) return true;
  if (const SpellRule* rule = firstSpellRow(w.spells, spell)) {
    return spellTargetable(w, row, *rule);
  }
  return Alive(w.entities[row]);
}

Result<bool> ordinaryEffect(World& w, std::int64_t caster, std::int64_t target, std::int32_t power,
                            const SpellRule& rule) {
  if (rule.Delivery == 2) {
    if (!present(w, target)) return false;
    return queuePointDelivery(w, caster, static_cast<std::size_t>(target), power, rule);
  }
  const auto ids = summonIDs(w, caster, target, rule);
  VM_TRY(const bool landed, ordinaryEffectPayload(w, caster, target, power, false, rule));
  if (!landed) return false;
  const auto [c, t] = summonIndices(w, ids, caster, target);
  VM_CHECK(pointAttribution(w, c, t, rule));
  return true;
}

Result<bool> ordinaryAreaEffect(World& w, std::int64_t caster, std::int64_t target,
                                std::int32_t power, const SpellRule& rule) {
  VM_TRY(const bool landed, ordinaryEffectPayload(w, caster, target, power, true, rule));
  if (landed) VM_CHECK(areaAttribution(w, caster, target, rule));
  return landed;
}

Result<bool> ordinaryEffectPayload(World& w, std::int64_t caster, std::int64_t target,
                                   std::int32_t power, bool area, const SpellRule& rule) {
  if (!present(w, target)) return false;
  const auto t = static_cast<std::size_t>(target);
  VM_TRY(const bool targetable, spellTargetable(w, t, rule));
  if (!targetable) return false;
  const bool has_caster = present(w, caster);
  const auto c = static_cast<std::size_t>(caster);
  if (rule.Restorative) {
    if (!rule.HealHostile && has_caster && heldHostile(w, w.entities[c], w.entities[t])) {
      return true;
    }
    VM_CHECK(applySpellHealing(w, t, power, rule));
    return true;
  }
  const SpellArm& arm = armRowOf(rule);
  if (arm.drain && !rule.Damaging) return landDrain(w, caster, t, rule, power);
  if (rule.Damaging) return landDamage(w, caster, t, rule, power, area);
  if (arm.teleport) {
    if (!has_caster) return false;
    // Lands whether or not the caster's footprint fits there.
    relocateActor(w, c, w.entities[t].X, w.entities[t].Y, w.castObservation);
    return true;
  }
  if (arm.controlSpirit) {
    if (!has_caster) return false;
    if (corpseRaiseProfile(w).prefer && !bonesCorpse(w.entities[t])) return false;
    const std::int64_t corpse = controlSpiritCorpseAt(w, w.entities[t].X, w.entities[t].Y, target);
    if (corpse < 0) return false;
    return raiseControlSpirit(w, c, t);
  }
  if (arm.summon) {
    if (!has_caster) return false;
    return castSummon(w, c);
  }
  return landPointEffect(w, caster, t, rule, power);
}

PointEffect pointEffect(const World& w, std::int64_t target, std::int32_t power,
                        const SpellRule& rule) {
  const SpellArm& arm = armRowOf(rule);
  const SpellRow& row = worldSpellRow(w);
  const std::uint16_t duration = spellDurationOf(row, w.rules, rule, power, kPointDuration);
  const std::optional<std::int32_t> table = spellTableEntry(w.rules, 4, rule.ID, power);
  if (arm.own != 0) {
    std::int32_t magnitude = 1;
    if (arm.ownScaled) magnitude = table ? *table : power * 4 / 5 + 20;
    return {arm.own, magnitude, duration, 1};
  }
  PointEffect pe{rule.EffectKind, rule.EffectMagnitude, duration, rule.EffectMode};
  if (arm.magnitude != nullptr) pe.Magnitude = arm.magnitude(pe.Magnitude, power);
  if (arm.poisonScaled) pe.Magnitude = row.poison(pe.Magnitude, power);
  if (arm.stoneCurse && present(w, target)) {
    const std::int32_t entry = w.entities[static_cast<std::size_t>(target)].Protection[3];
    if (!secondOf(w, arm).drawnDuration) {
      const std::int32_t p = exact::wrapInt16(entry);
      const std::int32_t d = (100 - p) * std::int32_t{pe.Duration} / 100;
      pe.Duration = exact::wrapUint16(d);
      if (pe.Duration == 0) pe.Duration = 1;
    } else {
      const std::int64_t p = std::clamp(entry, 0, 100);
      const std::int64_t f = rule.itemCast ? 1 : 2;
      const std::int64_t lifted = f * std::max(power, 0) * 240 / 100;
      pe.Duration =
          static_cast<std::uint16_t>(std::min<std::int64_t>((100 - p) * lifted / 100, 65535));
      pe.Mode |= 1;
    }
  }
  if (table && arm.formulaMagnitude) pe.Magnitude = *table;
  return pe;
}

CastRefusal pointEffectRefusal(const World& w, std::int64_t caster, std::int64_t target,
                               std::int32_t power, const SpellRule& rule) {
  const SpellArm& arm = armRowOf(rule);
  if (rule.Area || rule.Damaging || rule.Restorative || arm.drain || arm.prismatic) return {};
  const bool no_caster = caster < 0;
  if (arm.controlSpirit) {
    if (no_caster) return castRefusal("control spirit has no caster");
    const CorpseRaiseProfile& profile = corpseRaiseProfile(w);
    std::int64_t corpse = -1;
    if (present(w, target)) {
      const Entity& t = w.entities[static_cast<std::size_t>(target)];
      corpse = controlSpiritCorpseAt(w, t.X, t.Y, target);
      if (profile.prefer && !bonesCorpse(t)) corpse = -1;
    }
    if (corpse < 0) return castRefusal("control spirit target is not a bones corpse");
    if (creationFloor(w) > kLastIdentity) return castRefusal("no entity id left to raise into");
    if (hasRaiseTemplate(w, static_cast<std::size_t>(corpse))) return {};
    return castRefusal("no ghost template loaded");
  }
  if (arm.teleport) return no_caster ? castRefusal("teleport has no caster") : CastRefusal{};
  if (arm.summon) {
    if (no_caster) return castRefusal("summon has no caster");
    if (creationFloor(w) > kLastIdentity) return castRefusal("no entity id left to summon into");
    if (w.spellCreatures.empty()) return castRefusal("no summon creature loaded");
    return {};
  }
  if (secondOf(w, arm).blankCurse && rule.EffectKind == 0) return {};
  const PointEffect pe = pointEffect(w, target, power, rule);
  if (pe.Kind == 0) return castRefusal("row carries no effect kind");
  if ((pe.Mode & 7) != 0 && pe.Duration == 0) return castRefusal("effect duration is zero");
  return {};
}

Status applySpellDamage(World& w, std::int64_t caster, std::size_t target, std::int32_t power,
                        const SpellRule& rule) {
  const SpellRow& row = worldSpellRow(w);
  const SpellDamage d = damageUnder(row, w.rules, rule, power);
  const std::int64_t damage =
      row.damage(w, caster, target, d.Base, std::max<std::int64_t>(d.Spread, 0), rule.School);
  Entity& e = w.entities[target];
  const std::int32_t before = e.HP;
  const std::int64_t hp = std::int64_t{before} - damage;
  if (hp < std::numeric_limits<std::int32_t>::min()) {
    e.HP = e.Undying ? kUndyingFloor : std::numeric_limits<std::int32_t>::min();
    if (e.ActorLoad.Source.Class != 0) {
      e.ActorLoad.Source.Stats[8] = e.Undying ? exact::wrapUint16(kUndyingFloor) : 0;
    }
  } else {
    setHealth(e, hp);
  }
  observeLoss(w, target, before);
  return clearFelled(w, target);
}

Status applySpellHealing(World& w, std::size_t target, std::int32_t power, const SpellRule& rule) {
  const SpellRow& row = worldSpellRow(w);
  const SpellDamage d = damageUnder(row, w.rules, rule, power);
  const std::int64_t amount = row.heal(w, d.Base, std::max<std::int64_t>(d.Spread, 0));
  Entity& e = w.entities[target];
  if (e.MaxHP < 1) return {};
  const std::int32_t before = e.HP;
  setHealth(e, std::min<std::int64_t>(e.MaxHP, std::int64_t{before} + amount));
  return restoreAfterHealthGain(w, target, before);
}

Status awardSpellDamage(World& w, std::int64_t caster, std::size_t victim, std::int64_t damage,
                        const SpellRule& rule) {
  if (!present(w, caster) || victim >= w.entities.size()) return {};
  const Entity& v = w.entities[victim];
  if (!computerControlledUnit(w, v) || v.MaxHP <= 0) return {};
  const auto c = static_cast<std::size_t>(caster);
  std::int32_t slot = 0;
  if (countsAsMage(w.entities[c])) {
    slot = rule.School;
  } else if (w.game.skillAward.spellNeedsMage) {
    return {};
  }
  const std::int64_t amount = victimWorth(v) * damage / (2 * std::int64_t{v.MaxHP}) + 1;
  VM_TRY(const bool rose, awardSkill(w, c, slot, amount, victim));
  (void)rose;
  return {};
}

Status pointAttribution(World& w, std::int64_t caster, std::int64_t target,
                        const SpellRule& rule) {
  const bool defensive = rule.bookInstance ? rule.bookDefensive == 1 : rule.Defensive;
  if (armRowOf(rule).drain || defensive || !present(w, caster) || !present(w, target)) return {};
  const Entity& a = w.entities[static_cast<std::size_t>(caster)];
  Entity& v = w.entities[static_cast<std::size_t>(target)];
  // A heal that may not reach a hostile side credits nobody there.
  if (rule.HealHostile && heldHostile(w, a, v)) return {};
  if (a.TypeID == 0) {
    clearCredit(v);
    return {};
  }
  if (a.Owner == 0) return {};
  creditCaster(w, a, v, rule);
  return {};
}

Status areaAttribution(World& w, std::int64_t caster, std::int64_t target, const SpellRule& rule) {
  const AreaArmRow* area = areaArmRow(ArmID(rule));
  if ((area != nullptr && area->sparing) || !present(w, caster) || !present(w, target)) return {};
  const Entity& a = w.entities[static_cast<std::size_t>(caster)];
  Entity& v = w.entities[static_cast<std::size_t>(target)];
  if (v.Domain == 255) return {};
  if (a.TypeID != 0 && a.Owner != 0) {
    creditCaster(w, a, v, rule);
  } else {
    clearCredit(v);
  }
  return {};
}

}  // namespace vellmark::sim
