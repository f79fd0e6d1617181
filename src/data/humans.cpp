#include "data/humans.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "exact/exact.h"
#include "gofmt/gofmt.h"
#include "rules/rules.h"

namespace vellmark::data {

namespace {

constexpr std::size_t kHumanParams = 26;  // slots 0 to 25
constexpr std::size_t kServerIDSlot = 24;

std::int32_t add32(std::int64_t a, std::int64_t b) {
  return exact::wrapInt32(a + b);
}

}  // namespace

Result<std::int64_t> humanFTOL(double v) {
  auto r = exact::truncate<std::int64_t>(v);
  if (!r) return errs::fail("Human arithmetic exceeds the proven signed-qword domain");
  return *r;
}

double logBase11(double x) {
  return std::log(x) / std::log(1.1);
}

Result<HumanDef> NewHumanDef(std::string_view name, std::span<const std::int32_t> params) {
  if (params.size() < kHumanParams) {
    return errs::fail(gofmt::sprintf(
        "data: human definition %q carries %d parameter(s); slots 0 to %d are streamed", name,
        params.size(), kHumanParams - 1));
  }
  HumanDef h;
  std::int32_t* const fields[kHumanParams] = {
      &h.Stats.Body,      &h.Stats.Reaction, &h.Stats.Mind,    &h.Stats.Spirit, &h.HealthMax,
      &h.ManaMax,         &h.Speed,          &h.RotationSpeed, &h.ScanRange,    &h.Extra9,
      &h.Skill[0],        &h.Skill[1],       &h.Skill[2],      &h.Skill[3],     &h.Skill[4],
      &h.Skill[5],        &h.TypeID,         &h.Face,          &h.Sex,          &h.AttackChargeTime,
      &h.AttackRelaxTime, &h.TokenSize,      &h.MovementType,  &h.DyingTime,    nullptr,
      &h.Extra25,
  };
  for (std::size_t i = 0; i < kHumanParams; ++i) {
    const std::int32_t v = params[i];
    if (v == -1 || i == kServerIDSlot) continue;
    if (i == 25 && v <= 0) continue;
    *fields[i] = v;
    if (i == 4) h.Health = v;
    if (i == 5) h.Mana = v;
  }
  return h;
}

HumanDef HumanDefaults() {
  const std::vector<std::int32_t> unset(kHumanParams, -1);
  return *NewHumanDef("", unset);
}

HumanDerivation DeriveHuman(const HumanDeriveInput& in) {
  HumanDerivation out;
  HumanDeriveResult& r = out.result;
  auto trunc = [&out](double v) -> std::optional<std::int64_t> {
    auto t = humanFTOL(v);
    if (!t) {
      out.failure = t.error();
      return std::nullopt;
    }
    return *t;
  };

  // 1. Stats within their clamp and bonus.
  const std::array<std::int32_t, 4> offered = in.Stats.Values();
  std::int32_t stat[4];
  for (int i = 0; i < 4; ++i) {
    stat[i] = static_cast<std::int32_t>(std::min<std::int64_t>(
        offered[i], static_cast<std::int64_t>(in.StatBonus[i]) + in.StatClamp));
  }
  const std::int32_t body = stat[0], reaction = stat[1], mind = stat[2], spirit = stat[3];
  r.Stats = {body, reaction, mind, spirit};

  // 2. The experience pool, counted in whole steps of 5000 (an integer quotient).
  const double pool = logBase11(static_cast<double>(in.PoolExperience / 5000 + 1));
  const double h = in.Fighter ? 2 : 1;
  const double m = in.Fighter ? 1 : 2;

  // 3. Maximum health.
  const std::int16_t health_base = exact::wrapInt16(static_cast<std::int64_t>(h) * body);
  if (health_base != 0) {
    auto n = trunc(h * pool + health_base);
    if (!n) return out;
    const std::int16_t n16 = exact::wrapInt16(*n);
    auto hp = trunc((std::pow(1.1, body) / 100 + 1) * n16);
    if (!hp) return out;
    r.HealthMax = exact::wrapInt32(*hp);
  }

  // 4. Maximum mana.
  if (in.HasMana) {
    const std::int16_t mana_base = exact::wrapInt16(2 * static_cast<std::int64_t>(spirit));
    auto n = trunc(m * pool + mana_base);
    if (!n) return out;
    const std::int16_t n16 = exact::wrapInt16(*n);
    auto mp = trunc((std::pow(1.1, spirit) / 100 + 1) * n16);
    if (!mp) return out;
    r.ManaMax = exact::wrapInt32(*mp);
  }

  // 5. Sight.
  {
    auto sight =
        trunc((static_cast<double>(static_cast<std::int64_t>(reaction) + mind) / 25 + 4) * 256);
    if (!sight) return out;
    r.Sight = exact::wrapInt32(*sight);
    if (in.AuthoredSight != 0) r.Sight = exact::mulWrap32(in.AuthoredSight, 256);
  }

  // 6. Capacity.
  const std::int32_t capacity = add32(10 * static_cast<std::int64_t>(body), 1);
  r.Capacity = capacity;

  // 7. Base speed.
  std::int32_t base_speed = reaction < 12 ? reaction : reaction / 5 + 12;
  if (in.Rider) base_speed += 10;
  if (in.AuthoredSpeed != 0) base_speed = in.AuthoredSpeed;
  r.BaseSpeed = base_speed;

  // 8. Speed under load. Capacity is 10 x Body + 1, never 0.
  std::int64_t s = exact::wrapInt16(base_speed);
  if (in.Load >= capacity) {
    s = std::max<std::int64_t>(s - static_cast<std::int64_t>(in.Load) / capacity, 6);
  }
  const std::int16_t t_speed = exact::wrapInt16(s + in.SpeedModifier);
  r.Speed = t_speed;
  r.SpeedModifier = t_speed < 0 ? 0 : exact::wrapInt16(in.SpeedModifier);

  // 9. Base damage.
  auto d = trunc(std::pow(1.1, body) / 20);
  if (!d) return out;
  r.Combat.DamageBase = exact::wrapUint8(*d);
  r.Combat.DamageSpread = exact::wrapUint8(*d);

  // 10. Attack.
  auto attack = trunc((std::pow(1.1, body) + std::pow(1.1, reaction)) / 5);
  if (!attack) return out;
  std::int64_t t = exact::wrapInt32(*attack);

  // 11. Skills.
  r.Skill[0] = in.Skill[0];
  for (int i = 1; i < 6; ++i)
    r.Skill[i] = rules::effectiveSkill(in.SkillCap, in.Skill[i], in.SkillBonus[i]);

  // 12. The weapon's school skill.
  if (in.AttackSkill >= 1 && in.AttackSkill <= 5) {
    const std::int32_t k = r.Skill[in.AttackSkill];
    r.Combat.DamageBase = exact::wrapUint8(r.Combat.DamageBase + k / 5);
    t += 3 * static_cast<std::int64_t>(k);
  }

  // 13. Bonuses and authored values.
  r.HealthMax = add32(r.HealthMax, in.HealthMaxBonus);
  if (in.AuthoredHealthMax != 0) r.HealthMax = in.AuthoredHealthMax;
  r.ManaMax = add32(r.ManaMax, in.ManaMaxBonus);
  if (in.AuthoredManaMax != 0) r.ManaMax = in.AuthoredManaMax;
  r.Sight = add32(r.Sight, in.SightBonus);
  r.Capacity = add32(r.Capacity, in.CapacityBonus);

  // 14. Gear on attack and damage.
  r.Combat.ToHit = exact::wrapInt16(t + in.Combat.ToHit);
  r.Combat.DamageBase =
      exact::wrapUint8(static_cast<std::int64_t>(r.Combat.DamageBase) + in.Combat.DamageBase);
  r.Combat.DamageSpread =
      exact::wrapUint8(static_cast<std::int64_t>(r.Combat.DamageSpread) + in.Combat.DamageSpread);

  // 15. Defence and absorption.
  r.Combat.Defence = static_cast<std::int32_t>(std::max<std::int64_t>(
      0, exact::wrapInt32(reaction / 3 + static_cast<std::int64_t>(in.Combat.Defence))));
  r.Combat.Absorption = std::max<std::int32_t>(0, in.Combat.Absorption);

  // 16. Protections and resistances.
  const std::int64_t half_spirit = spirit / 2;
  const std::int64_t top = std::min<std::int64_t>(half_spirit + 70, 100);
  for (int i = 0; i < 5; ++i) {
    const std::int64_t v = half_spirit + in.Protections.Protection[i];
    r.Protections.Protection[i] =
        static_cast<std::int32_t>(std::max<std::int64_t>(0, std::min(v, top)));
  }
  r.Protections.Resistance = in.Protections.Resistance;
  return out;
}

}  // namespace vellmark::data
