#include "sim/effectlist.h"

#include <algorithm>
#include <limits>

#include "exact/exact.h"
#include "sim/blow.h"
#include "sim/combat.h"
#include "sim/combatvalues.h"
#include "sim/death.h"
#include "sim/effectpass.h"
#include "sim/lifestate.h"
#include "sim/motions.h"
#include "sim/movement_services.h"
#include "sim/perception.h"
#include "sim/source.h"
#include "sim/speedword.h"
#include "sim/spelldeliveries.h"
#include "sim/spelleffect.h"
#include "sim/spellarms.h"
#include "sim/spellformula.h"
#include "sim/tables.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::int64_t kUndyingFloor = -32768;
constexpr std::size_t kMaskScalar = 17;

bool hasSource(const Entity& e) {
  return e.ActorLoad.Source.Class != 0;
}

std::int32_t saturate32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Health as effects set it: an undying unit never below -32768, the game-form record's health
// word following.
void setEffectHealth(Entity& e, std::int64_t hp) {
  if (e.Undying) hp = std::max(hp, kUndyingFloor);
  e.HP = saturate32(hp);
  if (hasSource(e)) e.ActorLoad.Source.Stats[8] = exact::wrapUint16(e.HP);
}

std::optional<std::size_t> rowOf(const World& w, EntityID id) {
  const std::int64_t i = indexOfEntity(w.entities, id);
  if (i < 0) return std::nullopt;
  return static_cast<std::size_t>(i);
}

// The arm of a spell identity: its first rule's arm, else the identity itself.
std::uint16_t armOfSpell(const World& w, std::uint16_t spell) {
  return SpellArmOf(w, spell);
}

void erase(World& w, std::size_t at) {
  w.attached.erase(w.attached.begin() + static_cast<std::ptrdiff_t>(at));
}

// The unit's game-form motion holds it in action 16: its effects stand still.
bool frozenByMotion(const World& w, EntityID id) {
  const SavedActorMotion* m = motionFor(w, id);
  return m != nullptr && m->Current && m->ActorAction == 16;
}

}  // namespace

bool poisonAttachment(std::uint16_t arm, std::uint8_t mode) {
  return areaArmOrEmpty(arm).poison && (mode & kEffectContinuous) != 0;
}

std::uint16_t spellOfArm(const World& w, std::uint16_t arm) {
  if (!worldSpellRow(w).armRows || w.spells.empty()) return arm;
  return armSpell(w, arm).value_or(kNoSpellArm);
}

EffectChange effectLanding(std::uint8_t kind, std::int32_t m, Entity& e) {
  switch (kind) {
    case 1: {
      if (m > 0 && !Alive(e)) return {0, true};
      const std::int32_t old = e.HP;
      std::int64_t hp = std::min<std::int64_t>(std::int64_t{e.HP} + m, e.MaxHP);
      setEffectHealth(e, hp);
      return {saturate32(std::int64_t{e.HP} - old), true};
    }
    case 2: {
      const std::int32_t old = e.Speed;
      e.HumanMovement = {};
      e.Speed = saturate32(std::max<std::int64_t>(1, std::int64_t{e.Speed} + m));
      const std::int32_t change = saturate32(std::int64_t{e.Speed} - old);
      if (e.Humanoid && !hasSource(e)) {
        e.SpeedModifier = saturate32(std::int64_t{e.SpeedModifier} + change);
        deriveNativeHumanSpeed(e);
      }
      return {change, true};
    }
    case 3: {
      const std::int32_t old = e.ScanRange;
      e.ScanRange = static_cast<std::uint8_t>(std::clamp<std::int64_t>(std::int64_t{old} + m, 0, 255));
      return {e.ScanRange - old, true};
    }
    case 4:
      e.Absorption = exact::wrapInt32(std::int64_t{e.Absorption} + m);
      return {m, true};
    case 5:
    case 6:
    case 7:
    case 8: {
      std::int32_t& p = e.Protection[kind - 5u];
      const std::int32_t old = p;
      p = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{p} + m, 0, 100));
      return {saturate32(std::int64_t{p} - old), true};
    }
    case 12: {
      const std::int32_t old = e.HealthRegeneration;
      e.HealthRegeneration = saturate32(std::int64_t{old} + m);
      return {saturate32(std::int64_t{e.HealthRegeneration} - old), true};
    }
    case 13: {
      if (e.MaxMana <= 0) return {0, true};
      const std::int32_t old = e.ManaRegeneration;
      e.ManaRegeneration = saturate32(std::int64_t{old} + m);
      return {saturate32(std::int64_t{e.ManaRegeneration} - old), true};
    }
    default:
      return {0, false};
  }
}

Result<EffectChange> effectDeltaReported(World& w, std::size_t unit, std::uint8_t kind,
                                         std::int32_t magnitude) {
  if (unit >= w.entities.size()) return EffectChange{};
  if (hasSource(w.entities[unit])) return sourceEffectIn(w, unit, kind, magnitude, true);
  Entity e = w.entities[unit];
  const std::int32_t hp_before = e.HP;
  const std::int32_t modifier_before = e.SpeedModifier;
  const EffectChange c = effectLanding(kind, magnitude, e);
  if (!c.applied) return c;
  nativeModifierEffectDelta(e, kind, c.change);
  if (kind == 2 && e.Humanoid &&
      std::int64_t{e.SpeedModifier} != std::int64_t{modifier_before} + c.change) {
    NativeActorBasis& n = e.NativeBasis;
    for (std::size_t i = 4; i <= 5; ++i) {
      if (n.ModifierPresent && (n.ModifierKnown >> i & 1) != 0) n.Modifier[i] = 0;
    }
  }
  w.entities[unit] = std::move(e);
  if (!(kind == 1 && magnitude > 0)) observeLoss(w, unit, hp_before);
  return c;
}

Result<bool> applyEffectDelta(World& w, std::size_t unit, std::uint8_t kind, std::int32_t magnitude,
                              const SpellRule&) {
  VM_TRY(const EffectChange c, effectDeltaReported(w, unit, kind, magnitude));
  return c.applied;
}

bool HasEffectSpell(const World& w, EntityID id, std::uint16_t spell) {
  return effectIndex(w, id, spell).second;
}

std::vector<ActiveEffect> ActiveEffects(const World& w) {
  return w.attached;
}

bool stoneCursed(const World& w, std::size_t row) {
  if (row >= w.entities.size()) return false;
  const std::uint16_t spell = spellOfArm(w, packageTables().named.stoneCurse);
  return effectIndex(w, w.entities[row].ID, spell).second;
}

bool InvisibleTo(const World& w, EntityID id, std::uint32_t player) {
  const std::int64_t t = indexOfEntity(w.entities, id);
  if (t < 0) return false;
  const Perception q{.rule = 3, .owner = player, .byOwner = true, .target = t};
  return !perceives(w, q);
}

void setNativeAttachedEffectMask(World& w, EntityID id, std::uint16_t spell, bool on) {
  const auto row = rowOf(w, id);
  if (!row || spell > 31) return;
  Entity& e = w.entities[*row];
  NativeActorBasis& n = e.NativeBasis;
  if (hasSource(e) || !n.ScalarsPresent || (n.ScalarKnown >> kMaskScalar & 1) == 0) return;
  auto mask = static_cast<std::uint32_t>(n.Scalars[kMaskScalar]);
  if (on) {
    mask |= 1u << spell;
  } else {
    mask &= ~(1u << spell);
  }
  n.Scalars[kMaskScalar] = static_cast<std::int32_t>(mask);
}

Status applyAttachedAt(World& w, std::size_t at, std::size_t unit, bool poison) {
  if (poison) {
    VM_CHECK(applyPoisonAttachment(w, at, unit));
  } else {
    const AttachedEffect fx = w.attached[at];
    VM_TRY(const EffectChange c, effectDeltaReported(w, unit, fx.Kind, fx.Magnitude));
    if (c.applied && (fx.Mode & kEffectContinuous) == 0) w.attached[at].Magnitude = c.change;
  }
  return clearFelled(w, unit);
}

Status unapplyAttachedAt(World& w, std::size_t at, std::size_t unit) {
  const AttachedEffect fx = w.attached[at];
  if ((fx.Mode & kEffectContinuous) != 0) return {};
  VM_TRY(const EffectChange c,
         effectDeltaReported(w, unit, fx.Kind, exact::wrapInt32(-std::int64_t{fx.Magnitude})));
  const std::int64_t rest = std::int64_t{c.change} + fx.Magnitude;
  if (c.applied && fx.Kind != 1 && rest != 0) {
    // A clamp kept part of the change: the next effect of the same kind now accounts for it.
    for (std::size_t i = 0; i < w.attached.size(); ++i) {
      AttachedEffect& o = w.attached[i];
      if (i == at || o.Target != fx.Target || o.Kind != fx.Kind) continue;
      if ((o.Mode & kEffectContinuous) != 0) continue;
      o.Magnitude = saturate32(std::int64_t{o.Magnitude} + rest);
      break;
    }
  }
  return clearFelled(w, unit);
}

Result<bool> removeAttachedAt(World& w, std::size_t at) {
  if (at >= w.attached.size()) return false;
  const AttachedEffect fx = w.attached[at];
  const auto row = rowOf(w, fx.Target);
  if (row && hasSource(w.entities[*row])) {
    World copy = w;
    if ((fx.Mode & kEffectContinuous) == 0 && (fx.Kind != 0 || blankEffectRow(w, fx.Spell))) {
      VM_TRY(const EffectChange c,
             sourceEffectIn(copy, *row, fx.Kind, exact::wrapInt32(-std::int64_t{fx.Magnitude}),
                            false));
      if (!c.applied) return false;
    }
    erase(copy, at);
    w = std::move(copy);
    VM_CHECK(clearFelled(w, *row));
    return true;
  }
  if (row) VM_CHECK(unapplyAttachedAt(w, at, *row));
  erase(w, at);
  setNativeAttachedEffectMask(w, fx.Target, fx.Spell, false);
  return true;
}

Status expireBodyAttachments(World& w, EntityID id) {
  std::size_t at = effectIndex(w, id, 0).first;
  while (at < w.attached.size() && w.attached[at].Target == id) {
    VM_TRY(const bool removed, removeAttachedAt(w, at));
    if (!removed) ++at;
  }
  return {};
}

Status awardPoisonTick(World& w, std::size_t at, std::size_t victim, std::int64_t loss) {
  AttachedEffect& fx = w.attached[at];
  if (!fx.HasCaster || loss == 0) return {};
  const auto caster = rowOf(w, fx.Caster);
  if (!caster || Dead(w.entities[*caster])) {
    fx.HasCaster = false;
    fx.Caster = 0;
    return {};
  }
  const SpellRule* rule = firstSpellRow(w.spells, fx.Spell);
  if (rule == nullptr) return {};
  const SpellRule r = *rule;
  flipOnBlowWith(w, *caster, victim, 0, blowReverse(w));
  return awardSpellDamage(w, static_cast<std::int64_t>(*caster), victim, loss, r);
}

Status applyPoisonAttachment(World& w, std::size_t at, std::size_t unit) {
  const AttachedEffect fx = w.attached[at];
  const std::int64_t p = w.entities[unit].Protection[1];
  const std::int64_t dose = -std::int64_t{fx.Magnitude};
  const std::int64_t loss = p == 0 ? dose : (dose * (100 - p) + 50) / 100;
  if (loss == 0) return {};
  Entity& e = w.entities[unit];
  const std::int32_t before = e.HP;
  setEffectHealth(e, std::int64_t{e.HP} - loss);
  if (w.damageObservation != nullptr && e.MaxHP > 0) {
    w.damageObservation->events.push_back({e.ID, before, e.HP});
  }
  VM_CHECK(awardPoisonTick(w, at, unit, loss));
  VM_CHECK(restoreAfterHealthGain(w, unit, before));
  return clearFelled(w, unit);
}

Result<bool> attachEffectTransaction(World& w, std::size_t unit, EntityID caster,
                                     std::uint8_t kind, std::int32_t magnitude,
                                     std::uint16_t duration, std::uint8_t mode,
                                     const SpellRule& rule, const AttachHooks& hooks) {
  const EntityID target = w.entities[unit].ID;
  const std::uint16_t arm = ArmID(rule);
  const SpellArm& arm_row = armRow(arm);
  const bool arm_rows = worldSpellRow(w).armRows;
  // 1. Two opposite spells cancel.
  if (arm_row.opposite != 0) {
    const auto [at, found] = effectIndex(w, target, spellOfArm(w, arm_row.opposite));
    if (found) {
      VM_TRY(const bool removed, hooks.remove(w, at));
      if (!removed) return false;
      hooks.commit(w, true);
      return true;
    }
  }
  const auto [at, same] = effectIndex(w, target, rule.ID);
  const bool timed = (mode & (kEffectLasting | kEffectContinuous)) != 0;
  if (same && arm_rows && arm_row.second.keepsLarger && timed) {
    VM_TRY(const bool undone, hooks.unapply(w, at));
    if (!undone) return false;
    AttachedEffect& fx = w.attached[at];
    fx.Magnitude = std::max(fx.Magnitude, magnitude);
    fx.Remaining = std::max(fx.Remaining, duration);
    if (!areaArmOrEmpty(arm).poison) {
      VM_TRY(const bool applied, hooks.apply(w, at));
      if (!applied) return false;
    }
    hooks.commit(w, true);
    return true;
  }
  if (same && (mode & kEffectContinuous) != 0) {
    w.attached[at].Remaining = duration;
    if (hooks.markNative) hooks.markNative(w);
    hooks.commit(w, false);
    return true;
  }
  if (same) {
    VM_TRY(const bool removed, hooks.remove(w, at));
    if (!removed) return false;
  }
  if (hooks.admit && !hooks.admit(kind, magnitude)) return false;
  const std::int64_t caster_row = indexOfEntity(w.entities, caster);
  AttachedEffect fx{.Target = target,
                    .Caster = caster_row < 0 && hooks.zeroAbsentCaster ? 0 : caster,
                    .HasCaster = caster_row >= 0,
                    .Spell = rule.ID,
                    .Kind = kind,
                    .Mode = mode,
                    .Magnitude = magnitude,
                    .Remaining = duration};
  const std::size_t place = effectIndex(w, target, rule.ID).first;
  w.attached.insert(w.attached.begin() + static_cast<std::ptrdiff_t>(place), fx);
  if (hooks.markNative) hooks.markNative(w);
  if (!hooks.admit) {
    VM_TRY(const bool applied, hooks.apply(w, place));
    if (!applied) return false;
  }
  World& done = hooks.commit(w, true);
  Entity& e = done.entities[unit];
  e.SpellFXSpell = rule.ID <= 255 ? static_cast<std::uint8_t>(rule.ID) : 0;
  e.SpellFX = duration;
  return true;
}

Result<bool> attachEffect(World& w, EntityID target, EntityID caster, std::uint8_t kind,
                          std::int32_t magnitude, std::uint16_t duration, std::uint8_t mode,
                          const SpellRule& rule) {
  const auto row = rowOf(w, target);
  if (!row || duration == 0) return false;
  const std::uint16_t arm = ArmID(rule);
  const SpellArm& arm_row = armRow(arm);
  const bool arm_rows = worldSpellRow(w).armRows;
  if (kind == 0 && !(arm_rows && arm_row.second.blankCurse && rule.EffectKind == 0)) return false;
  const std::int32_t stored = landingMagnitude(w, *row, kind, magnitude, rule);
  const bool poison = poisonAttachment(arm, mode);
  if (hasSource(w.entities[*row]) && !poison) {
    return attachSourceEffect(w, *row, caster, kind, stored, duration, mode, rule);
  }
  const bool skip_first = poison && arm_rows && arm_row.second.skipsFirstHealth;
  const std::size_t u = *row;
  AttachHooks hooks{
      .unapply = [u](World& x, std::size_t at) -> Result<bool> {
        VM_CHECK(unapplyAttachedAt(x, at, u));
        return true;
      },
      .remove = [](World& x, std::size_t at) { return removeAttachedAt(x, at); },
      .apply = [u, poison, skip_first](World& x, std::size_t at) -> Result<bool> {
        if (skip_first) return true;
        VM_CHECK(applyAttachedAt(x, at, u, poison));
        return true;
      },
      .markNative = [target, spell = rule.ID](
                        World& x) { setNativeAttachedEffectMask(x, target, spell, true); },
      .commit = [](World& x, bool) -> World& { return x; },
  };
  return attachEffectTransaction(w, u, caster, kind, stored, duration, mode, rule, hooks);
}

Result<bool> attachSourceEffect(World& w, std::size_t unit, EntityID caster, std::uint8_t kind,
                                std::int32_t magnitude, std::uint16_t duration, std::uint8_t mode,
                                const SpellRule& rule) {
  World copy = w;
  auto land = [unit](World& x, std::size_t at, bool back) -> Result<bool> {
    const AttachedEffect fx = x.attached[at];
    const std::int64_t m = back ? -std::int64_t{fx.Magnitude} : fx.Magnitude;
    VM_TRY(const EffectChange c, sourceEffectIn(x, unit, fx.Kind, exact::wrapInt32(m), false));
    return c.applied;
  };
  AttachHooks hooks{
      .unapply = [land](World& x, std::size_t at) { return land(x, at, true); },
      .remove = [](World& x, std::size_t at) { return removeAttachedAt(x, at); },
      .apply = [land](World& x, std::size_t at) { return land(x, at, false); },
      .commit = [&w](World& x, bool) -> World& {
        w = std::move(x);
        return w;
      },
  };
  return attachEffectTransaction(copy, unit, caster, kind, magnitude, duration, mode, rule, hooks);
}

Status stepAttachedEffects(World& w) {
  for (std::size_t p = 0; p < w.attached.size();) {
    const AttachedEffect fx = w.attached[p];
    if (frozenByMotion(w, fx.Target)) {
      ++p;
      continue;
    }
    const auto row = rowOf(w, fx.Target);
    if (fx.Spell == 0) {
      const bool kept = row && (w.entities[*row].Undying || w.entities[*row].HP >= -9);
      if (!kept) {
        ++p;
        continue;
      }
    }
    if (fx.Remaining > kEffectFrozenAbove || (fx.Mode & (kEffectLasting | kEffectContinuous)) == 0) {
      ++p;
      continue;
    }
    if ((fx.Mode & kEffectContinuous) != 0 && fx.Remaining > 0 && fx.Remaining % 8 == 0 && row) {
      const std::uint16_t arm = armOfSpell(w, fx.Spell);
      if (areaArmOrEmpty(arm).poison) {
        VM_CHECK(applyPoisonAttachment(w, p, *row));
      } else {
        VM_TRY(const EffectChange c, effectDeltaReported(w, *row, fx.Kind, fx.Magnitude));
        if (!c.applied && hasSource(w.entities[*row])) {
          ++p;
          continue;
        }
      }
      VM_CHECK(clearFelled(w, *row));
    }
    AttachedEffect& now = w.attached[p];
    if (now.Remaining > 0) --now.Remaining;
    if (now.Remaining != 0) {
      ++p;
      continue;
    }
    VM_TRY(const bool removed, removeAttachedAt(w, p));
    if (!removed) {
      // Kept for the next tick's retry, as the game does; counted so that a run can see it.
      w.attached[p].Remaining = fx.Remaining;
      ++w.effectDiagnostics.failedExpiries;
      ++p;
    }
  }
  for (const AttachedEffect& fx : w.attached) {
    const auto row = rowOf(w, fx.Target);
    if (!row || w.entities[*row].SpellFX != 0) continue;
    w.entities[*row].SpellFX = fx.Remaining;
    w.entities[*row].SpellFXSpell = static_cast<std::uint8_t>(fx.Spell & 0xFF);
  }
  return {};
}

}  // namespace vellmark::sim
