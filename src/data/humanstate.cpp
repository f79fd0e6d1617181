#include "data/humanstate.h"

#include <algorithm>

#include "exact/exact.h"

namespace vellmark::data {

namespace {

constexpr int kSchools = 5;

std::int32_t s16(std::uint16_t v) {
  return exact::wrapInt16(v);
}

bool rider(std::uint16_t type_id) {
  return type_id == 19 || type_id == 21;
}

std::uint16_t loadOf(const HumanState& s) {
  if (s.InventoryWeight >= 64000) return 32000;
  return exact::wrapUint16(s.InventoryWeight / 2 + static_cast<std::int64_t>(s.Weight));
}

// The derivation proper, on a working copy: what Derive, Train and RefreshInventoryLoad run.
Status derive(HumanState& s) {
  const rules::Rules r = s.AttachedRules() != nullptr ? *s.AttachedRules() : rules::Default();

  std::array<std::int32_t, 6> xp{};
  for (std::size_t i = 0; i < xp.size(); ++i) xp[i] = exact::wrapInt32(s.SkillXP[i]);
  const std::int32_t pool = r.StoredPoolExperience(exact::wrapInt32(s.Experience), xp);

  s.Load = loadOf(s);

  const HumanModifier& m = s.Modifier;
  HumanDeriveInput in;
  in.Stats = {s16(s.Stats.Body), s16(s.Stats.Reaction), s16(s.Stats.Mind), s16(s.Stats.Spirit)};
  for (std::size_t i = 0; i < 4; ++i) in.StatBonus[i] = m.StatCap[i];
  in.StatClamp = r.StatClamp();
  in.Skill[0] = s.Attack.Skill[0];
  for (int i = 1; i <= kSchools; ++i) in.Skill[i] = s.Base.Skill[i];
  in.AttackSkill = s.Attack.Active;
  in.PoolExperience = pool;
  in.Fighter = s.Fighter;
  in.HasMana = s.ManaMax != 0;
  in.Rider = rider(s.TypeID);
  in.Load = s16(s.Load);
  in.SkillCap = r.SkillCap();
  in.SpeedModifier = s16(m.Speed);
  in.CapacityBonus = s16(m.Capacity);
  in.HealthMaxBonus = s16(m.HealthMax);
  in.ManaMaxBonus = s16(m.ManaMax);
  in.SightBonus = s16(m.Sight);
  for (std::size_t i = 0; i < 6; ++i) in.SkillBonus[i] = m.Attack.Skill[i];
  in.Combat = {.ToHit = s16(m.Attack.ToHit),
               .DamageBase = m.Attack.DamageBase,
               .DamageSpread = m.Attack.DamageSpread,
               .Defence = s16(m.Defence.Defence),
               .Absorption = s16(m.Defence.Absorption)};
  for (std::size_t i = 0; i < 5; ++i) {
    in.Protections.Protection[i] = s16(m.Defence.Protection[i + 1]);
    in.Protections.Resistance[i] = m.Defence.Resistance[i + 1];
  }

  const HumanDerivation derivation = DeriveHuman(in);
  if (derivation.failure) return errs::fail(*derivation.failure);
  const HumanDeriveResult& d = derivation.result;

  const bool had_mana = s.ManaMax != 0;
  s.Stats = {exact::wrapUint16(d.Stats.Body), exact::wrapUint16(d.Stats.Reaction),
             exact::wrapUint16(d.Stats.Mind), exact::wrapUint16(d.Stats.Spirit)};
  s.HealthMax = exact::wrapUint16(d.HealthMax);
  s.ManaMax = exact::wrapUint16(d.ManaMax);
  s.Sight = exact::wrapUint16(d.Sight);
  s.Capacity = exact::wrapUint16(d.Capacity);
  s.Speed = exact::wrapUint16(d.Speed);
  if (!had_mana) s.Mana = 0;
  s.Modifier.Speed = exact::wrapUint16(d.SpeedModifier);
  for (std::size_t i = 0; i < 6; ++i) s.Attack.Skill[i] = exact::wrapUint16(d.Skill[i]);
  s.Attack.ToHit = exact::wrapUint16(d.Combat.ToHit);
  s.Attack.DamageBase = exact::wrapUint8(d.Combat.DamageBase);
  s.Attack.DamageSpread = exact::wrapUint8(d.Combat.DamageSpread);
  s.Attack.SecondBase = m.Attack.SecondBase;
  s.Attack.SecondSpread = m.Attack.SecondSpread;
  s.Attack.ElementalBase = m.Attack.ElementalBase;
  s.Attack.ElementalSpread = m.Attack.ElementalSpread;
  s.Attack.ElementalKind = m.Attack.ElementalKind;
  s.Defence = HumanDefence{};
  s.Defence.Defence = exact::wrapUint16(d.Combat.Defence);
  s.Defence.Absorption = exact::wrapUint16(d.Combat.Absorption);
  s.Defence.Protection[0] = m.Defence.Protection[0];
  s.Defence.Resistance[0] = m.Defence.Resistance[0];
  for (std::size_t i = 0; i < 5; ++i) {
    s.Defence.Protection[i + 1] = exact::wrapUint16(d.Protections.Protection[i]);
    s.Defence.Resistance[i + 1] = exact::wrapUint8(d.Protections.Resistance[i]);
  }

  s.Health = exact::wrapUint16(std::min(s16(s.Health), s16(s.HealthMax)));
  s.Mana = exact::wrapUint16(std::max(std::min(s16(s.Mana), s16(s.ManaMax)), 0));

  s.ManaFloor = s.ManaMax;
  if (s.HasOwner) {
    s.ManaFloor = exact::wrapUint16(static_cast<std::int64_t>(
        static_cast<std::uint64_t>(s.ManaReservePercent) * s.ManaMax / 100));
  }
  s.MoverSpeed = exact::wrapUint8(s.Speed);
  if (s16(s.Load) < 0) s.Load = 0;
  return {};
}

}  // namespace

HumanState HumanState::WithRules(const rules::Rules& r) const {
  HumanState s = *this;
  s.rules_ = std::make_shared<const rules::Rules>(r);
  return s;
}

Result<HumanState> HumanState::Derive() const {
  HumanState s = *this;
  VM_CHECK(derive(s));
  s.rules_.reset();
  return s;
}

Result<HumanState> HumanState::Train(int slot) const {
  if (slot < 1 || slot > kSchools || Attack.Active > kSchools) {
    return errs::fail("unsupported Human skill index");
  }
  HumanState s = *this;
  for (int i = 1; i <= kSchools; ++i) s.Attack.Skill[i] = s.Base.Skill[i];
  s.Attack.Skill[slot] = exact::wrapUint16(s.Attack.Skill[slot] + 1);
  VM_TRY(const std::int32_t xp, rules::SchoolTrainedXP(s.Attack.Skill[slot]));
  s.Experience = exact::wrapUint32(static_cast<std::int64_t>(s.Experience) +
                                   (static_cast<std::int64_t>(exact::wrapUint32(xp)) -
                                    s.SkillXP[static_cast<std::size_t>(slot)]));
  s.SkillXP[static_cast<std::size_t>(slot)] = exact::wrapUint32(xp);
  for (int i = 1; i <= kSchools; ++i) s.Base.Skill[i] = s.Attack.Skill[i];
  VM_CHECK(derive(s));
  s.rules_.reset();
  return s;
}

Result<std::int32_t> HumanState::TrainingPrice(int slot) const {
  if (slot < 1 || slot > kSchools) return errs::fail("school training requires slot 1 through 5");
  return rules::SchoolPrice(Base.Skill[static_cast<std::size_t>(slot)]);
}

Result<LoadRefresh> HumanState::RefreshInventoryLoad() const {
  if (Capacity == 0) return errs::fail("Human load refresh would divide by zero capacity");
  HumanState s = *this;
  s.Load = loadOf(s);
  const std::int32_t capacity = s16(Capacity);
  const bool changed = s16(Load) / capacity != s16(s.Load) / capacity;
  if (changed) VM_CHECK(derive(s));
  s.rules_.reset();
  return LoadRefresh{s, changed};
}

std::optional<Error> HumanState::ProjectionError() const {
  if (Attack.Active > kSchools) return Error("unsupported Human active skill index");
  const bool elemental = Attack.ElementalBase != 0 || Attack.ElementalSpread != 0;
  if (elemental && (Attack.ElementalKind < 1 || Attack.ElementalKind > 5)) {
    return Error("unsupported Human elemental protection selector");
  }
  return std::nullopt;
}

std::optional<Error> HumanState::FighterProjectionError() const {
  if (auto err = ProjectionError()) return err;
  if (Attack.SecondBase != 0 || Attack.SecondSpread != 0 || Modifier.Attack.SecondBase != 0 ||
      Modifier.Attack.SecondSpread != 0) {
    return Error("SAV Human native fallback cannot derive the second physical damage component");
  }
  return std::nullopt;
}

data::Hero HumanState::Hero() const {
  data::Hero h;
  h.Stats = {s16(Stats.Body), s16(Stats.Reaction), s16(Stats.Mind), s16(Stats.Spirit)};
  for (std::size_t i = 0; i < 6; ++i) h.Skill[i] = Attack.Skill[i];
  return h;
}

std::int32_t HumanState::NativeMovementBase() const {
  const std::int32_t reaction = s16(Stats.Reaction);
  std::int32_t base = reaction < 12 ? reaction : reaction / 5 + 12;
  if (rider(TypeID)) base += 10;
  return exact::wrapInt16(static_cast<std::int64_t>(base) + s16(Modifier.Speed));
}

data::Derived HumanState::Derived(const Weapon* weapon, std::int32_t turning_speed) const {
  data::Combat c = FoldWeapon(weapon, Attack.Skill[0], BareHandCombat());
  c.Values.ToHit = Attack.ToHit;
  c.Values.DamageBase = Attack.DamageBase;
  c.Values.DamageSpread = Attack.DamageSpread;
  c.SecondBase = Attack.SecondBase;
  c.SecondSpread = Attack.SecondSpread;
  c.Values.Defence = Defence.Defence;
  c.Values.Absorption = Defence.Absorption;
  c.SkillSlot = Attack.Active;
  const bool elemental = Attack.ElementalBase != 0 || Attack.ElementalSpread != 0;
  c.SecondaryDamage = {Attack.ElementalBase, Attack.ElementalSpread,
                       elemental ? exact::wrapUint8(Attack.ElementalKind - 1) : std::uint8_t{0}};

  data::Derived d;
  d.Stats = {s16(Stats.Body), s16(Stats.Reaction), s16(Stats.Mind), s16(Stats.Spirit)};
  for (std::size_t i = 0; i < 6; ++i) {
    d.Skill[i] = Attack.Skill[i];
    d.SkillXP[i] = exact::wrapInt32(SkillXP[i]);
  }
  d.Experience = exact::wrapInt32(Experience);
  d.HealthMax = HealthMax;
  d.ManaMax = ManaMax;
  d.Combat = c;
  for (std::size_t i = 0; i < 5; ++i) {
    d.Protections.Protection[i] = Defence.Protection[i + 1];
    d.Protections.Resistance[i] = Defence.Resistance[i + 1];
  }
  d.Speed = NativeMovementBase();
  d.Sight = Sight / 256;
  d.HealthRegeneration = s16(Modifier.HealthRegeneration);
  d.ManaRegeneration = s16(Modifier.ManaRegeneration);
  d.RotationSpeed = turning_speed;
  d.SecondaryDamage = c.SecondaryDamage;
  d.SpeedModifier = s16(Modifier.Speed);
  d.Capacity = Capacity;
  return d;
}

}  // namespace vellmark::data
