// The game-form actor record of a source-backed unit: its checks, its byte layout, the record as
// the live unit gives it now, and deriving and publishing it back into the unit.
#include <algorithm>

#include "bytesio/bytesio.h"
#include "exact/exact.h"
#include "sim/casting.h"
#include "sim/leform.h"
#include "sim/motions.h"
#include "sim/movers_record.h"
#include "sim/savedstate.h"
#include "sim/source.h"
#include "sim/turn.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

constexpr std::uint8_t kUnitRecord = 1;
constexpr std::uint8_t kHumanRecord = 2;

// Walks the record's fields in layout order; `f` takes each field by reference.
template <class Attack, class F>
void eachAttackField(Attack& a, F& f) {
  f(a.ToHit);
  for (auto& s : a.Skill) f(s);
  f(a.DamageBase);
  f(a.DamageSpread);
  f(a.Active);
  f(a.SecondBase);
  f(a.SecondSpread);
  f(a.ElementalBase);
  f(a.ElementalSpread);
  f(a.ElementalKind);
  for (auto& t : a.Tail) f(t);
}

template <class Defence, class F>
void eachDefenceField(Defence& d, F& f) {
  f(d.Defence);
  f(d.Absorption);
  for (auto& p : d.Protection) f(p);
  for (auto& r : d.Resistance) f(r);
}

template <class Record, class F>
void eachSourceField(Record& r, F& f) {
  f(r.Class);
  for (auto& s : r.Stats) f(s);
  eachAttackField(r.Attack, f);
  eachAttackField(r.Base, f);
  eachDefenceField(r.Defence, f);
  auto& m = r.Modifier;
  for (auto& c : m.StatCap) f(c);
  f(m.Speed);
  f(m.Capacity);
  f(m.HealthMax);
  f(m.HealthRegeneration);
  f(m.ManaMax);
  f(m.ManaRegeneration);
  f(m.Sight);
  eachAttackField(m.Attack, f);
  eachDefenceField(m.Defence, f);
  for (auto& x : r.SkillXP) f(x);
  f(r.Experience);
  f(r.ManaFloor);
  f(r.Sight);
  f(r.TypeID);
  f(r.MoverSpeed);
  f(r.Fighter);
  f(r.HasSpellbook);
  f(r.HasOwner);
  f(r.ManaReservePercent);
  f(r.Reach);
  f(r.AttackCharge);
  f(r.AttackRelax);
  f(r.EquipmentRuntimePresent);
}

using detail::GetLE;
using detail::PutLE;

std::int32_t word(std::uint16_t v) {
  return static_cast<std::int16_t>(v);
}

}  // namespace

std::optional<Error> sourceActorFault(const SourceActor& r) {
  if (r.Class > kHumanRecord || (r.Class == 0 && r != SourceActor{})) {
    return Error("sim: invalid source actor class/residue");
  }
  if (r.Class != 0 && r.Attack.Active > 5) return Error("sim: invalid source actor active skill");
  if (!r.EquipmentRuntimePresent && (r.Reach != 0 || r.AttackCharge != 0 || r.AttackRelax != 0)) {
    return Error("sim: source equipment runtime has no presence");
  }
  return std::nullopt;
}

void putSourceActor(std::span<std::uint8_t> dst, const SourceActor& r) {
  PutLE p{dst};
  eachSourceField(r, p);
}

SourceActor getSourceActor(std::span<const std::uint8_t> src) {
  SourceActor r;
  GetLE g{src};
  eachSourceField(r, g);
  return r;
}

SourceActor SourceNow(const Entity& e) {
  SourceActor r = e.ActorLoad.Source;
  if (r.Class == 0) return r;
  const auto w16 = [](std::int64_t v) { return exact::wrapUint16(v); };
  r.Stats[kSourceSpeed] = w16(e.HumanMovement.Present ? e.HumanMovement.RawSpeed : e.Speed);
  r.Stats[kSourceWeight] = w16(e.ActorLoad.OwnWeight);
  r.Stats[kSourceLoad] = w16(e.Load);
  r.Stats[kSourceCapacity] = w16(e.Capacity);
  r.Stats[kSourceHealth] = w16(e.HP);
  r.Stats[kSourceHealthMax] = w16(e.MaxHP);
  r.Stats[kSourceMana] = w16(e.Mana);
  r.Stats[kSourceManaMax] = w16(e.MaxMana);
  r.Defence.Defence = w16(e.Defence);
  r.Defence.Absorption = w16(e.Absorption);
  if (r.EquipmentRuntimePresent) {
    r.Reach = e.Reach;
    r.AttackCharge = exact::wrapUint8(e.AttackCharge);
    r.AttackRelax = exact::wrapUint8(e.AttackRelax);
  }
  for (std::size_t i = 0; i < 6; ++i) r.SkillXP[i] = static_cast<std::uint32_t>(e.SkillXP[i]);
  return r;
}

void BindSourceDerive(World& w, SourceDerive derive) {
  w.sourceDerive = std::move(derive);
}

bool sourceDeriveReady(const World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  if (e.ActorLoad.Source.Class != kHumanRecord) return true;
  if (!w.sourceDerive) return false;
  return w.sourceDerive(e.ActorLoad.Accumulator, w.rules, SourceNow(e)).has_value();
}

bool sourceMutationReady(const World& w, std::size_t row) {
  if (row >= w.entities.size()) return false;
  const Entity& e = w.entities[row];
  if (!e.ActorLoad.Present) return true;
  if (e.Capacity == 0) return false;
  return sourceDeriveReady(w, row);
}

bool deriveSource(World& w, std::size_t row) {
  SourceActor r = SourceNow(w.entities[row]);
  if (r.Class == 0) return false;
  if (r.Class == kUnitRecord) {
    const std::int32_t max = word(r.Stats[kSourceManaMax]);
    std::int64_t floor = max;
    if (r.HasOwner) floor = exact::wrapInt32(std::int64_t{r.ManaReservePercent} * max) / 100;
    r.ManaFloor = exact::wrapUint16(floor);
    w.entities[row].ActorLoad.Source = r;
    return true;
  }
  return deriveHumanRecord(w, row, r);
}

bool deriveHumanRecord(World& w, std::size_t row, const SourceActor& r) {
  if (!w.sourceDerive) return false;
  auto derived = w.sourceDerive(w.entities[row].ActorLoad.Accumulator, w.rules, r);
  if (!derived) return false;
  finishSourceDerive(w, row, *derived);
  return true;
}

void finishSourceDerive(World& w, std::size_t row, const SourceActor& derived) {
  Entity& e = w.entities[row];
  if (e.CurrentProfileBasis == 1) e.CurrentProfileBasis = 2;
  publishSource(w, row, derived);
  (void)RefreshBook(w, row);
  // Without a registry there are no book roots; with one, the registry's own check before the
  // working copy is committed refuses what the roots could not follow.
  (void)refreshSavedBookRoots(w);
}

void publishSource(World& w, std::size_t row, const SourceActor& r) {
  Entity& e = w.entities[row];
  e.NativeTraining = {};
  e.NativeClass = {};
  e.ActorLoad.Source = r;
  e.RotationSpeed = r.MoverSpeed;
  if (SavedActorMotion* m = motionFor(w, e.ID)) {
    EditMoverHead(m->Mover, [&](MoverHead& h) { h.Rate = r.MoverSpeed; });
  }
  if (e.RotationSpeed <= 0 && e.TurnRemaining != 0) {
    e.Facing = e.DesiredFacing;
    e.TurnState.Active = false;
    clearTurn(e);
  }
  if (r.EquipmentRuntimePresent) {
    e.Reach = r.Reach;
    e.AttackCharge = r.AttackCharge;
    e.AttackRelax = r.AttackRelax;
  }
  const auto& s = r.Stats;
  e.Load = word(s[kSourceLoad]);
  e.Capacity = word(s[kSourceCapacity]);
  e.Speed = word(s[kSourceSpeed]);
  e.SpeedModifier = 0;
  e.HumanMovement = {.Present = true,
                     .RawSpeed = static_cast<std::int16_t>(s[kSourceSpeed]),
                     .NativeSpeed = e.Speed,
                     .Load = e.Load,
                     .Capacity = e.Capacity};
  e.HP = word(s[kSourceHealth]);
  e.MaxHP = word(s[kSourceHealthMax]);
  e.Mana = word(s[kSourceMana]);
  e.MaxMana = word(s[kSourceManaMax]);
  e.HealthRegenPeriod = word(s[kSourceHealthPeriod]);
  e.ManaRegenPeriod = word(s[kSourceManaPeriod]);
  e.Reaction = word(s[kSourceReaction]);
  e.Mind = word(s[kSourceMind]);
  e.Spirit = word(s[kSourceSpirit]);
  e.ScanRange = static_cast<std::uint8_t>(r.Sight >> 8);
  e.HealthRegeneration = word(r.Modifier.HealthRegeneration);
  e.ManaRegeneration = word(r.Modifier.ManaRegeneration);
  e.ToHit = word(r.Attack.ToHit);
  e.DamageBase = r.Attack.DamageBase;
  e.DamageSpread = r.Attack.DamageSpread;
  e.SecondBase = r.Attack.SecondBase;
  e.SecondSpread = r.Attack.SecondSpread;
  e.Defence = word(r.Defence.Defence);
  e.Absorption = word(r.Defence.Absorption);
  e.XPSlot = r.Attack.Active;
  for (std::size_t i = 0; i < 6; ++i) {
    e.Skill[i] = word(r.Attack.Skill[i]);
    e.SkillXP[i] = static_cast<std::int32_t>(r.SkillXP[i]);
  }
  // Entry 0 of the record's lists is the modifier's carry, not a protection of the unit.
  for (std::size_t i = 0; i < 5; ++i) {
    e.Protection[i] = word(r.Defence.Protection[i + 1]);
    e.Resistance[i] = r.Defence.Resistance[i + 1];
  }
  liftEffectiveSkills(e, w.rules);
  const data::HumanAttack& a = r.Attack;
  if (a.ElementalBase == 0 && a.ElementalSpread == 0) {
    e.SecondaryDamage = {};
  } else if (a.ElementalKind >= 1 && a.ElementalKind <= 5) {
    e.SecondaryDamage = {.Base = a.ElementalBase,
                         .Spread = a.ElementalSpread,
                         .Selector = static_cast<std::uint8_t>(a.ElementalKind - 1)};
  }
}

void liftEffectiveSkills(Entity& e, const rules::Rules& rules) {
  const SourceActor& r = e.ActorLoad.Source;
  if (r.Class != kHumanRecord) return;
  const std::int32_t cap = rules.SkillCap();
  for (std::size_t i = 1; i <= 5; ++i) {
    const std::int32_t cur = word(r.Attack.Skill[i]);
    if (cur != 100 && cur != cap) continue;
    const std::int32_t v =
        rules::effectiveSkill(cap, word(r.Base.Skill[i]), word(r.Modifier.Attack.Skill[i]));
    if (v <= cur) continue;
    e.Skill[i] = v;
    if (i == r.Attack.Active) {
      e.ToHit += 3 * (v - cur);
      e.DamageBase += v / 5 - cur / 5;
    }
  }
}

}  // namespace vellmark::sim
