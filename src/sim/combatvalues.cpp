// Taking over derived and combat values: attached effects add on top, a clamp an effect causes
// is folded into that effect, and current values are clamped to the new maxima.
#include "sim/combatvalues.h"

#include <algorithm>

#include "sim/actors.h"
#include "sim/casting.h"
#include "sim/death.h"
#include "sim/lifestate.h"
#include "sim/nativemodifier.h"
#include "sim/savedstate.h"
#include "sim/speedword.h"
#include "sim/turn.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

bool live(const AttachedEffect& fx, EntityID id, std::uint8_t kind) {
  return fx.Target == id && fx.Kind == kind && (fx.Mode & 2) == 0;
}

std::int64_t liveSum(const World& w, EntityID id, std::uint8_t kind) {
  std::int64_t sum = 0;
  for (const AttachedEffect& fx : w.attached) {
    if (live(fx, id, kind)) sum += fx.Magnitude;
  }
  return sum;
}

// Folds `by` into the first live effect of the kind, when there is one.
void foldIntoFirst(World& w, EntityID id, std::uint8_t kind, std::int64_t by) {
  for (AttachedEffect& fx : w.attached) {
    if (!live(fx, id, kind)) continue;
    fx.Magnitude = static_cast<std::int32_t>(std::int64_t{fx.Magnitude} + by);
    return;
  }
}

std::int32_t narrow(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

const ItemInstance* wornWeapon(const World& w, std::size_t unit) {
  return unit < w.equipment.size() ? &w.equipment[unit][0] : nullptr;
}

// The weapon spell as the block gives it, unless the worn weapon carries one of its own.
void settleWeaponSpell(Entity& e, const CombatBlock& b, const ItemInstance* weapon) {
  e.XPSlot = b.XPSlot;
  e.WeaponSpell = b.WeaponSpell;
  e.WeaponSpellLevel = b.WeaponSpellLevel;
  e.WeaponSpellSource = b.WeaponSpellSource;
  e.SecondaryDamage = b.SecondaryDamage;
  if (weapon != nullptr) {
    for (const ItemEffect& fx : weapon->Effects) {
      if (fx.Kind != 41) continue;
      e.WeaponSpell = static_cast<std::uint16_t>(fx.Operand & 0xFFFF);
      e.WeaponSpellLevel = static_cast<std::int16_t>((fx.Operand >> 16) & 0xFFFF);
      e.WeaponSpellSource = 1;
      return;
    }
  }
  if ((e.WeaponSpell != 0 || e.WeaponSpellLevel != 0) && e.WeaponSpellSource == 0) {
    e.WeaponSpellSource = 3;
  }
}

bool secondaryValid(const SecondaryDamage& d) {
  return !secondaryDamageFault(d.Base, d.Spread, d.Selector);
}

}  // namespace

void nativeModifierEffectDelta(Entity& e, std::uint8_t kind, std::int32_t delta) {
  NativeActorBasis& n = e.NativeBasis;
  if (!n.ModifierPresent) return;
  if (kind == 12 || kind == 13) {
    const std::size_t at = kind == 12 ? 10 : 14;
    const auto v =
        static_cast<std::uint16_t>(kind == 12 ? e.HealthRegeneration : e.ManaRegeneration);
    n.Modifier[at] = static_cast<std::uint8_t>(v);
    n.Modifier[at + 1] = static_cast<std::uint8_t>(v >> 8);
    n.ModifierKnown |= std::uint64_t{3} << at;
    return;
  }
  if (delta == 0) return;
  std::size_t at = 0;
  std::int64_t d = delta;
  if (kind == 2) {
    at = 4;
  } else if (kind == 3) {
    at = 16;
    d *= 256;
  } else if (kind == 4) {
    at = 44;
  } else if (kind >= 5 && kind <= 8) {
    at = 48 + 2 * (kind - 5u);
  } else {
    return;
  }
  // Adds the delta's low 16 bits to the word: a byte whose value or carry is not known becomes
  // unknown; nothing becomes known.
  const auto word = static_cast<std::uint16_t>(d);
  NativeModifierEquipmentUpdate u = modifierUpdateOf(n);
  u.wordDelta(at, 1, static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8), true,
              true);
  n.Modifier = u.Modifier;
  for (const std::size_t i : {at, at + 1}) {
    if (!u.Known[i]) n.ModifierKnown &= ~(std::uint64_t{1} << i);
  }
}

bool SetCombat(World& w, EntityID target, const CombatBlock& b) {
  const std::int64_t row = indexOfEntity(w.entities, target);
  if (row < 0) return false;
  const auto unit = static_cast<std::size_t>(row);
  Entity scratch = w.entities[unit];
  const ItemInstance* weapon = wornWeapon(w, unit);
  settleWeaponSpell(scratch, b, weapon);
  if (scratch.XPSlot >= 6 || !secondaryValid(scratch.SecondaryDamage)) return false;
  if (validateWeaponSource(scratch, weapon != nullptr ? *weapon : ItemInstance{})) return false;

  Entity& e = w.entities[unit];
  e.DamageBase = b.DamageBase;
  e.DamageSpread = b.DamageSpread;
  if (e.CurrentProfileBasis == 1) e.CurrentProfileBasis = 2;
  e.SecondBase = b.SecondBase;
  e.SecondSpread = b.SecondSpread;
  e.ToHit = b.ToHit;
  e.Defence = b.Defence;
  e.Absorption = narrow(liveSum(w, target, 4) + b.Absorption);
  for (std::size_t k = 0; k < 5; ++k) {
    const auto kind = static_cast<std::uint8_t>(5 + k);
    const std::int64_t before = liveSum(w, target, kind);
    const std::int64_t value = b.Protection[k] + (k < 4 ? before : 0);
    const std::int64_t clamped = std::clamp<std::int64_t>(value, 0, 100);
    w.entities[unit].Protection[k] = static_cast<std::int32_t>(clamped);
    if (k < 4) {
      if (clamped != value) foldIntoFirst(w, target, kind, clamped - value);
      nativeModifierEffectDelta(w.entities[unit], kind, narrow(liveSum(w, target, kind) - before));
    }
  }
  Entity& m = w.entities[unit];
  m.Resistance = b.Resistance;
  if (m.Humanoid && m.ActorLoad.Source.Class == 0) {
    NativeActorBasis& n = m.NativeBasis;
    n.DefenceKnown &= ~(1u << 16);
    if (n.ModifierPresent && (n.ModifierKnown >> 58 & 1) != 0) {
      n.DefencePresent = true;
      n.DefenceKnown |= 1u << 16;
      n.Defence[16] = n.Modifier[58];
    }
  }
  m.SecondaryDamage = scratch.SecondaryDamage;
  m.AttackCharge = b.AttackCharge;
  m.AttackRelax = b.AttackRelax;
  m.AlwaysHits = b.AlwaysHits;
  m.Reach = b.Reach;
  m.XPSlot = scratch.XPSlot;
  m.WeaponSpell = scratch.WeaponSpell;
  m.WeaponSpellLevel = scratch.WeaponSpellLevel;
  m.WeaponSpellSource = scratch.WeaponSpellSource;
  return true;
}

namespace {

bool rebuild(World& w, std::size_t unit, const ActorDefinition& definition) {
  const Entity& old = w.entities[unit];
  if (w.tick != 0 || w.savedObjects || old.ActorLoad.Present) return false;
  const ActorPlacement at{.ID = old.ID,
                          .X = old.X,
                          .Y = old.Y,
                          .Facing = old.Facing,
                          .Owner = old.Owner,
                          .Group = old.Group,
                          .MapUnitID = old.MapUnitID,
                          .ClientClassFixed = old.ClientClassFixed,
                          .SuppressRewards = old.SuppressRewards,
                          .Purse = old.Purse};
  Entity e = NewActor(definition, at);
  e.ActorState = 11;
  e.Retreat = RetreatContinuation{};
  e.PostX = e.X;
  e.PostY = e.Y;
  if (!Alive(e)) PrepareAuthoredBody(e);
  e.Load = old.Load;
  w.entities[unit] = std::move(e);
  return true;
}

std::int32_t loadOf(const ActorLoad& l) {
  if (!l.ContainerPresent) return l.OwnWeight;
  if (l.Accumulator >= 64000) return 32000;
  return static_cast<std::int16_t>(l.OwnWeight + l.Accumulator / 2);
}

}  // namespace

bool SetDerived(World& world, EntityID target, const DerivedBlock& b) {
  const std::int64_t row = indexOfEntity(world.entities, target);
  if (row < 0 || b.Combat.XPSlot >= 6 || !secondaryValid(b.Combat.SecondaryDamage)) return false;
  const auto unit = static_cast<std::size_t>(row);
  if (world.entities[unit].ActorLoad.Source.Class != 0) return false;
  if (b.InitialPlacement != nullptr) return rebuild(world, unit, *b.InitialPlacement);

  // Every step below runs on a copy: a refusal by the combat values leaves the world as it was.
  World w = world;
  Entity* e = &w.entities[unit];
  if (b.BodyPresent) {
    e->NativeBasis.BodyPresent = true;
    e->NativeBasis.BodyKnown = true;
    e->NativeBasis.Body = static_cast<std::uint16_t>(b.Body);
  }
  const std::int64_t speed_before = liveSum(w, target, 2);
  e->MaxHP = b.MaxHP;
  e->MaxMana = b.MaxMana;
  e->HP = std::min(e->HP, e->MaxHP);
  e->Mana = std::min(e->Mana, e->MaxMana);
  std::int64_t v = liveSum(w, target, 2) + b.Speed;
  if (v < 1) {
    foldIntoFirst(w, target, 2, 1 - v);
    v = 1;
  }
  e->Speed = narrow(v);
  e->SpeedModifier = e->Humanoid ? narrow(v + b.SpeedModifier - std::int64_t{b.Speed}) : 0;
  nativeModifierEffectDelta(*e, 2, narrow(liveSum(w, target, 2) - speed_before));
  e->HumanMovement = HumanMovement{};
  e->Reaction = b.Reaction;
  e->Mind = b.Mind;
  e->Spirit = b.Spirit;
  e->HealthRegeneration = narrow(liveSum(w, target, 12) + b.HealthRegeneration);
  e->ManaRegeneration = narrow(liveSum(w, target, 13) + b.ManaRegeneration);
  nativeModifierEffectDelta(*e, 12, 0);
  nativeModifierEffectDelta(*e, 13, 0);
  e->RotationSpeed = b.RotationSpeed;
  if (e->RotationSpeed <= 0 && e->TurnRemaining != 0) {
    e->Facing = e->DesiredFacing;
    e->TurnState.Active = false;
    clearTurn(*e);
  }
  e->Capacity = b.Capacity;
  if (b.SkillSet) e->Skill = b.Skill;
  if (e->ActorLoad.Present) e->Load = loadOf(e->ActorLoad);
  deriveNativeHumanSpeed(*e);
  e->ScanRange = static_cast<std::uint8_t>(
      std::clamp<std::int64_t>(liveSum(w, target, 3) + b.ScanRange, 0, 255));
  CombatBlock combat = b.Combat;
  if (!Alive(*e) && e->Decay != 0) combat.Defence >>= 1;
  if (!SetCombat(w, target, combat)) return false;
  if (!clearFelled(w, unit) || !RefreshBook(w, unit) || !refreshSavedBookRoots(w)) return false;
  world = std::move(w);
  return true;
}

}  // namespace vellmark::sim
