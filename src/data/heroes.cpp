#include "data/heroes.h"

#include <algorithm>
#include <limits>

#include "exact/exact.h"

namespace vellmark::data {

namespace {

constexpr std::int32_t kStatCeiling = 100;

std::int32_t floorDiv(std::int32_t a, std::int32_t b) {
  std::int32_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

Derived recompute(const Hero& h, const Profile& p, const Loadout& l,
                  const std::array<std::int32_t, 6>* given_xp) {
  const rules::Rules& R = l.Rules;
  const EquipMod& g = l.Mod;

  std::array<std::int32_t, 6> xp{};
  for (std::size_t i = 0; i < 6; ++i) {
    xp[i] = given_xp != nullptr ? (*given_xp)[i] : R.SkillXPExtended(h.Skill[i]);
  }
  std::int64_t total = 0;
  for (std::int32_t v : xp) total += v;
  const std::int32_t experience = total > std::numeric_limits<std::int32_t>::max()
                                      ? std::numeric_limits<std::int32_t>::max()
                                      : exact::wrapInt32(total);

  const data::Weapon* weapon = l.Weapon ? &*l.Weapon : nullptr;
  const std::int32_t k = (weapon != nullptr && weapon->AttackType >= 1 && weapon->AttackType <= 5)
                             ? weapon->AttackType
                             : 0;
  data::Combat c = FoldWeapon(weapon, h.Skill[0], BareHandCombat(k));
  const std::int32_t pool = R.PoolExperience(xp);

  const std::int32_t clamp = R.StatClamp();
  auto stat = [clamp](std::int32_t authored, std::int32_t bonus) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(std::min(authored, clamp)) + bonus, kStatCeiling));
  };

  HumanDeriveInput in;
  in.Stats = {stat(h.Stats.Body, g.Stats.Body), stat(h.Stats.Reaction, g.Stats.Reaction),
              stat(h.Stats.Mind, g.Stats.Mind), stat(h.Stats.Spirit, g.Stats.Spirit)};
  in.StatBonus = g.Stats.Values();
  in.StatClamp = clamp;
  in.Skill = h.Skill;
  in.AttackSkill = k;
  in.PoolExperience = pool;
  in.Fighter = p.Fighter;
  in.HasMana = p.ManaColumn;
  in.Rider = p.Rider;
  in.SkillCap = R.SkillCap();
  in.HealthMaxBonus = g.HealthMax;
  in.ManaMaxBonus = g.ManaMax;
  in.SightBonus = exact::mulWrap32(g.Sight, 256);
  in.SkillBonus = g.SkillBonus;
  in.Combat = {.ToHit = exact::addWrap32(c.Values.ToHit, g.Combat.ToHit),
               .DamageBase = exact::addWrap32(c.Values.DamageBase, g.Combat.DamageBase),
               .DamageSpread = exact::addWrap32(c.Values.DamageSpread, g.Combat.DamageSpread),
               .Defence = exact::addWrap32(c.Values.Defence, g.Combat.Defence),
               .Absorption = exact::addWrap32(c.Values.Absorption, g.Combat.Absorption)};
  in.Protections = g.Protections;
  in.AuthoredSpeed = h.AuthoredSpeed;
  in.AuthoredSight = h.AuthoredSight;
  in.AuthoredHealthMax = h.AuthoredHealthMax;
  in.AuthoredManaMax = h.AuthoredManaMax;

  // A failed derivation still leaves what it computed; heroes are drawn with that.
  const HumanDeriveResult d = DeriveHuman(in).result;

  c.Values = d.Combat;
  if (g.HasSecondaryDamage) c.SecondaryDamage = g.SecondaryDamage;

  Derived out;
  out.Stats = d.Stats;
  out.Skill = d.Skill;
  out.Skill[0] = exact::addWrap32(out.Skill[0], g.SkillBonus[0]);
  out.SkillXP = xp;
  out.Experience = experience;
  out.HealthMax = d.HealthMax;
  out.ManaMax = d.ManaMax;
  out.Combat = c;
  out.Protections = d.Protections;
  out.Speed = exact::addWrap32(d.BaseSpeed, g.Speed);
  out.SpeedModifier = g.Speed;
  out.Sight = floorDiv(d.Sight, 256);
  out.HealthRegeneration = g.HealthRegeneration;
  out.ManaRegeneration = g.ManaRegeneration;
  out.RotationSpeed = exact::addWrap32(g.RotationSpeed, l.RotationSpeed);
  out.SecondaryDamage = c.SecondaryDamage;
  out.Capacity = d.Capacity;
  return out;
}

Derived bare(const Hero& h) {
  return h.Recompute(Profile{}, Loadout{});
}

// The body name of steps shared by the drawn figure and the class name.
HeroBody figureName(const HeroBody& body, bool shield, bool mage, bool unarmed) {
  HeroBody name = shield ? body + "_" : body;
  if (unarmed) name = "unarmed";
  if (mage && name == "unarmed") name = unarmed ? "mage_st" : "mage";
  return name;
}

HeroBody heroClassName(const BodyList& list, bool mage, bool unarmed, const Equipment& worn) {
  const HeroBody body = shippedBodyFor(list, worn).value_or(HeroBody{});
  return figureName(body, *worn.Occupied(2), mage, unarmed);
}

}  // namespace

std::pair<std::int32_t, std::int32_t> Derived::ClampPools(std::int32_t health,
                                                          std::int32_t mana) const {
  return {std::min(health, HealthMax), std::min(mana, ManaMax)};
}

Derived Hero::Recompute(const Profile& profile, const Loadout& loadout) const {
  return recompute(*this, profile, loadout, nullptr);
}

Derived Hero::RecomputeWithSkillXP(const Profile& profile, const Loadout& loadout,
                                   const std::array<std::int32_t, 6>& skill_xp) const {
  return recompute(*this, profile, loadout, &skill_xp);
}

data::Combat Hero::Derive(const data::Weapon* weapon) const {
  Loadout l;
  if (weapon != nullptr) l.Weapon = *weapon;
  return Recompute(Profile{}, l).Combat;
}

std::int32_t Hero::Speed() const {
  return bare(*this).Speed;
}

std::int32_t Hero::Sight() const {
  return bare(*this).Sight;
}

data::Reward Hero::Reward() const {
  const Derived d = bare(*this);
  return {d.Stats.Mind, d.SkillXP};
}

Derived DerivedWithLoadout(const HumanDef& def, const Profile& profile, const Loadout& loadout) {
  Hero h;
  h.Stats = def.Stats;
  h.Skill = def.Skill;
  Loadout l = loadout;
  l.RotationSpeed = def.RotationSpeed;
  Derived d = h.Recompute(profile, l);
  const data::Weapon* w = l.Weapon ? &*l.Weapon : nullptr;
  d.Combat.AttackChargeTime =
      (w != nullptr && w->ChargeTime != -1) ? w->ChargeTime : def.AttackChargeTime;
  d.Combat.AttackRelaxTime =
      (w != nullptr && w->RelaxTime != -1) ? w->RelaxTime : def.AttackRelaxTime;
  return d;
}

std::int32_t RepairSkillLevel(std::int32_t level, std::int32_t xp) {
  if (level < 1 || level > 99) return level;
  const rules::Rules r = rules::Default();
  if (r.SkillXPExtended(level + 1) >= xp) return level;
  for (std::int32_t l = level + 1; l <= 99; ++l) {
    if (r.SkillXPExtended(l) >= xp) return l;
  }
  return 100;
}

Appearance HeroAppearance(const BodyList& list, bool mage, bool unarmed, const Equipment& worn) {
  Appearance out;
  const std::optional<HeroBody> found = HeroBodyFor(list, worn);
  const HeroBody body = found.value_or(HeroBody{});
  const bool shield = *worn.Occupied(2);
  HeroBody name = figureName(body, shield, mage, unarmed);
  if (shield && !unarmed) {
    if (list.ModBodyOf(body)) {
      if (!list.ModBodyOf(name)) name = body;
    } else if (list.LacksShieldForm(body)) {
      name = body;
    }
  }
  out.Body = name;
  if (mage) {
    out.Folder = "heroes";
  } else {
    const ArmourFacts armour = HeroArmourFacts(worn);
    const bool light =
        !armour.Occupied || (armour.Kind >= 8 && armour.Kind <= 13) || armour.Kind == 15;
    out.Folder = light ? "heroes_l" : "heroes";
  }
  out.Class = BodyNumber(heroClassName(list, mage, unarmed, worn));
  out.ok = found.has_value();
  return out;
}

bool HeroClassMatched(const BodyList& list, bool mage, bool unarmed, const Equipment& worn) {
  return IsNumberedBody(heroClassName(list, mage, unarmed, worn));
}

ArmourFacts HeroArmourFacts(const Equipment& worn) {
  const ItemCode code = *worn.Code(8);
  return {code.A(), !code.Empty()};
}

}  // namespace vellmark::data
