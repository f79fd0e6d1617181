#include "sim/spellformula.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <gmpxx.h>

#include "exact/exact.h"
#include "sim/perception.h"
#include "sim/spelldouble.h"
#include "sim/tables.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

using U128 = unsigned __int128;

// A draw whose bound is held in 64 bits; bounds beyond 32 bits are cut to the 32-bit range.
std::int32_t drawUpTo(World& w, std::int64_t n) {
  return w.rng.uniform(static_cast<std::int32_t>(std::clamp<std::int64_t>(
      n, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())));
}

// p / 30 + 1, rounded after each operation.
Double powerFactor(std::int64_t p) {
  return add(doubleQuo(p, 30), doubleFromInt(1));
}

// The protection step of a damage roll in the schools 1 to 5.
std::int64_t protectedDamage(const Entity& target, std::int64_t damage, std::uint8_t school) {
  if (school < 1 || school > 5) return damage;
  const std::int64_t p = exact::wrapInt16(target.Protection[school - 1]);
  if (p == 0) return damage;
  return (damage * (100 - p) + 75) / 100;
}

std::int64_t firstDrainAmount(World& w, std::size_t, std::int64_t low, std::int64_t spread) {
  const std::int64_t d = drawUpTo(w, std::max<std::int64_t>(spread, 0) - 1);
  return exact::wrapInt16(low + d + 1);
}

std::int64_t secondDrainAmount(World& w, std::size_t target, std::int64_t low,
                               std::int64_t spread) {
  const std::int64_t d = drawUpTo(w, std::max<std::int64_t>(spread, 1) - 1);
  const std::int64_t p = std::clamp<std::int64_t>(w.entities[target].Protection[4], 0, 100);
  return (low + d + 1) * (100 - p) / 100;
}

void firstDrainCredit(World&, std::size_t, std::size_t, const SpellRule&) {}

void secondDrainCredit(World& w, std::size_t caster, std::size_t target, const SpellRule& rule) {
  Entity& t = w.entities[target];
  t.KillCreditSource = w.entities[caster].ID;
  t.HasKillCredit = true;
  t.KillCreditSpell = exact::wrapInt8(rule.ID & 0xFF);
}

std::int64_t firstDamage(World& w, std::int64_t caster, std::size_t target, std::int64_t low,
                         std::int64_t spread, std::uint8_t school) {
  return directDamage(w, caster, target, low, spread, school);
}

std::int64_t secondDamage(World& w, std::int64_t, std::size_t target, std::int64_t low,
                          std::int64_t spread, std::uint8_t school) {
  return secondSpellDamage(w, target, low, spread, school);
}

std::int64_t firstHeal(World& w, std::int64_t low, std::int64_t spread) {
  return low + drawUpTo(w, std::max<std::int64_t>(spread, 0) - 1) + 1;
}

std::int64_t secondHeal(World& w, std::int64_t low, std::int64_t spread) {
  return low + drawUpTo(w, std::max<std::int64_t>(spread, 1) - 1) + 1;
}

std::int32_t secondPoison(std::int32_t magnitude, std::int32_t power) {
  return exact::mulWrap32(magnitude, exact::addWrap32(power, 45)) / 45;
}

constexpr std::array<SpellRow, 2> kSpellRows{{
    {firstDrainAmount, firstDrainCredit, firstDamage, firstHeal, SpellColumnDamage, true,
     PoisonMagnitude, false, true},
    {secondDrainAmount, secondDrainCredit, secondDamage, secondHeal, spellDamage, false,
     secondPoison, true, false},
}};

// The lasting ratios r^level: levels 0..100 as the binary64 power of r held with 56 fraction
// bits, levels 101..255 as the exact rational power truncated to 64 fraction bits.
struct LastingTable {
  std::array<U128, 256> factor{};
  std::array<int, 256> fraction_bits{};
};

U128 toU128(const mpz_class& v) {
  const mpz_class high = v >> 64;
  const mpz_class low = v - (high << 64);
  return (U128{high.get_ui()} << 64) | low.get_ui();
}

LastingTable buildLasting(double ratio, unsigned num, unsigned den) {
  LastingTable t;
  // ratio = m x 2^-52 exactly, 2^52 <= m < 2^53.
  const mpz_class m{static_cast<unsigned long>(std::ldexp(ratio, 52))};
  for (unsigned level = 0; level <= 100; ++level) {
    mpz_class p;
    mpz_pow_ui(p.get_mpz_t(), m.get_mpz_t(), level);
    // p x 2^(-52 level) rounded to 53 bits, ties to even.
    const long n = static_cast<long>(mpz_sizeinbase(p.get_mpz_t(), 2));
    long shift = 0;
    if (n > 53) {
      shift = n - 53;
      mpz_class kept = p >> shift;
      const mpz_class rem = p - (kept << shift);
      const mpz_class half = mpz_class{1} << (shift - 1);
      if (rem > half || (rem == half && mpz_odd_p(kept.get_mpz_t()) != 0)) kept += 1;
      p = kept;
    }
    // The value is p x 2^(shift - 52 level); hold it with 56 fraction bits.
    const long e = shift - 52 * static_cast<long>(level) + 56;
    if (e >= 0) {
      p <<= static_cast<unsigned long>(e);
    } else {
      p >>= static_cast<unsigned long>(-e);
    }
    t.factor[level] = toU128(p);
    t.fraction_bits[level] = 56;
  }
  for (unsigned level = 101; level <= 255; ++level) {
    mpz_class a;
    mpz_class b;
    mpz_ui_pow_ui(a.get_mpz_t(), num, level);
    mpz_ui_pow_ui(b.get_mpz_t(), den, level);
    const mpz_class f = (a << 64) / b;
    t.factor[level] = toU128(f);
    t.fraction_bits[level] = 64;
  }
  return t;
}

const LastingTable& lastingTable(std::uint8_t law) {
  static const LastingTable slow = buildLasting(1.025, 41, 40);
  static const LastingTable fast = buildLasting(1.05, 21, 20);
  return law == 1 ? fast : slow;
}

std::uint16_t saturate16(std::int64_t v) {
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 65535));
}

const AreaArmRow kNoAreaArm{};

const AreaArmRow& areaArmOf(const SpellRule& rule) {
  const AreaArmRow* row = areaArmRow(ArmID(rule));
  return row != nullptr ? *row : kNoAreaArm;
}

// Mode 2 staged (distribution 5), 3 lasting, 1 instant.
std::uint8_t areaKind(const SpellRule& rule) {
  if (rule.Distribution == 5) return 2;
  return rule.AreaDuration > 0 ? 3 : 1;
}

}  // namespace

const SpellRow& spellRow(rules::SpellGame game) {
  return kSpellRows[game == 1 ? 1 : 0];
}

const SpellRow& formSpellRow(const World& w) {
  return spellRow(w.formGame ? w.formGame->spellGame : 0);
}

const SpellRow& worldSpellRow(const World& w) {
  return spellRow(w.game.spellGame);
}

const SpellArm& armRow(std::uint16_t arm) {
  static const SpellArm none{};
  const int row = spellArmRow(arm);
  return row < 0 ? none : packageTables().spellArms[static_cast<std::size_t>(row)];
}

const SpellArm& armRowOf(const SpellRule& rule) {
  return armRow(ArmID(rule));
}

std::uint16_t ArmID(const SpellRule& rule) {
  return static_cast<std::uint16_t>(rule.Arm != 0 ? rule.Arm : rule.ID);
}

std::optional<std::int32_t> spellTableEntry(const rules::Rules& rules, int formula,
                                            std::uint16_t spell, std::int64_t x) {
  const rules::SpellTables* tables = rules.Spell();
  if (tables == nullptr || spell < 1 || spell > 29) return std::nullopt;
  const auto& table = (*tables)[static_cast<std::size_t>(formula)][spell];
  if (!table || table->empty()) return std::nullopt;
  const auto last = static_cast<std::int64_t>(table->size()) - 1;
  return (*table)[static_cast<std::size_t>(std::clamp<std::int64_t>(x, 0, last))];
}

SpellDamage SpellRecordDamage(std::int32_t low, std::int32_t high, std::int32_t power) {
  const Double m = powerFactor(power & 0xFF);
  const std::int64_t base = low <= 0 ? 0 : doubleToInt(mul(doubleFromInt(low), m)) & 0xFF;
  const std::int64_t spread =
      high < 1 ? 0
               : doubleToInt(add(mul(doubleFromInt(high), m), negate(doubleFromInt(base)))) & 0xFF;
  return {base, spread};
}

SpellDamage SpellColumnDamage(std::int32_t low, std::int32_t high, std::int32_t power) {
  if (low <= 255 && high <= 255) return SpellRecordDamage(low, high, power);
  const Double m = powerFactor(power & 0xFF);
  const std::int64_t base = low <= 0 ? 0 : doubleToInt(mul(doubleFromInt(low), m));
  const std::int64_t spread =
      high < 1 ? 0 : doubleToInt(add(mul(doubleFromInt(high), m), negate(doubleFromInt(base))));
  return {base, spread};
}

std::int32_t PoisonMagnitude(std::int32_t magnitude, std::int32_t power) {
  return exact::wrapInt16(doubleToInt(mul(doubleFromInt(magnitude), powerFactor(power))));
}

SpellDamage spellDamage(std::int32_t low, std::int32_t high, std::int32_t power) {
  const std::int64_t k = std::int64_t{power} + 30;
  const std::int64_t base = low * k / 30;
  return {base, high * k / 30 - base};
}

std::int64_t directDamage(World& w, std::int64_t caster, std::size_t target, std::int64_t base,
                          std::int64_t spread, std::uint8_t school) {
  w.rng.uniform(0);
  if (caster >= 0 && caster < static_cast<std::int64_t>(w.entities.size())) {
    const auto& named = packageTables().named;
    const EntityID id = w.entities[static_cast<std::size_t>(caster)].ID;
    bool blessed = false;
    if (auto bless = attachedMagnitude(w, id, named.ownEffect9)) {
      blessed = w.rng.uniform(100) < *bless;
    }
    if (attachedMagnitude(w, id, named.ownEffect10) && !blessed) w.rng.uniform(100);
  }
  w.rng.uniform(200);
  if (base == 0 && spread == 0) return 0;
  const std::int64_t damage =
      protectedDamage(w.entities[target], base + drawUpTo(w, spread), school);
  return std::max<std::int64_t>(damage, 0);
}

std::int64_t secondSpellDamage(World& w, std::size_t target, std::int64_t base, std::int64_t spread,
                               std::uint8_t school) {
  const std::int64_t damage = base + drawUpTo(w, spread);
  if (school < 1 || school > 5) return damage;
  return std::max<std::int64_t>(protectedDamage(w.entities[target], damage, school), 0);
}

std::int32_t spellPowerUnder(const rules::Rules& rules, std::int32_t skill, const SpellRule& rule,
                             std::int32_t mind) {
  const std::int32_t s = exact::addWrap32(skill, mind);
  if (auto entry = spellTableEntry(rules, 0, rule.ID, s)) return *entry;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{s} - 30, 0, 255));
}

SpellDamage damageUnder(const SpellRow& row, const rules::Rules& rules, const SpellRule& rule,
                        std::int32_t power) {
  if (auto f = spellTableEntry(rules, 1, rule.ID, power)) {
    const std::int64_t low = std::int64_t{rule.DamageMin} * *f / 30;
    return {low, std::int64_t{rule.DamageMax} * *f / 30 - low};
  }
  return row.columns(rule.DamageMin, rule.DamageMax, power);
}

std::pair<std::int64_t, std::int64_t> SpellDamagePair(rules::SpellGame game,
                                                      const rules::Rules& rules,
                                                      const SpellRule& rule, std::int32_t power) {
  const SpellDamage d = damageUnder(spellRow(game), rules, rule, power);
  return {d.Base, d.Base + std::max<std::int64_t>(d.Spread, 0)};
}

bool spellDamageExceedsPayload(const SpellRow& row, const rules::Rules& rules,
                               const SpellRule& rule, std::int32_t power) {
  if (!rule.Damaging || !row.wholeColumns || (rule.DamageMin <= 255 && rule.DamageMax <= 255)) {
    return false;
  }
  const SpellDamage d = damageUnder(row, rules, rule, power);
  return d.Base > 255 || d.Spread > 255;
}

std::int64_t spellRange(std::int32_t power, const SpellRule& rule) {
  if (rule.bookInstance) return rule.MaxRange;
  if (rule.MaxRange == 0) return 0;
  return rule.MaxRange + power / (armRowOf(rule).fastRange ? 3 : 30);
}

std::int64_t spellRecordRange(std::int32_t power, const SpellRule& rule) {
  if (rule.bookInstance) return rule.MaxRange;
  if (armRowOf(rule).fastRange) return (rule.MaxRange + power / 3) & 0xFF;
  if (rule.MaxRange != 0) return (rule.MaxRange + power / 30) & 0xFF;
  return 0;
}

std::int64_t spellRangeUnder(const rules::Rules& rules, std::int32_t power, const SpellRule& rule) {
  if (rule.bookInstance || rule.MaxRange == 0) return spellRange(power, rule);
  if (auto bonus = spellTableEntry(rules, 2, rule.ID, power)) {
    return std::min<std::int64_t>(std::int64_t{rule.MaxRange} + *bonus, 255);
  }
  return spellRange(power, rule);
}

std::int64_t spellRecordRangeUnder(const rules::Rules& rules, std::int32_t power,
                                   const SpellRule& rule) {
  if (!rule.bookInstance && (armRowOf(rule).fastRange || rule.MaxRange != 0)) {
    if (auto bonus = spellTableEntry(rules, 2, rule.ID, power)) {
      return std::min<std::int64_t>(std::int64_t{rule.MaxRange} + *bonus, 255);
    }
  }
  return spellRecordRange(power, rule);
}

std::int64_t spellRangeOf(const rules::Rules& rules, std::int32_t power, const SpellRule& rule,
                          bool computed) {
  return computed ? spellRangeUnder(rules, power, rule) : spellRecordRangeUnder(rules, power, rule);
}

std::pair<std::int64_t, std::int64_t> rangeSpan(const World& w, const SpellRule& rule) {
  std::int64_t lowest = 255;
  std::int64_t highest = 0;
  for (std::int32_t p = 0; p <= 255; ++p) {
    const std::int64_t r = spellRangeUnder(w.rules, p, rule);
    lowest = std::min(lowest, r);
    highest = std::max(highest, r);
  }
  return {lowest, highest};
}

std::uint16_t lastingTicks(std::int32_t level, std::int64_t base, std::uint8_t law) {
  if (base < 1) return 0;
  const auto l = static_cast<std::size_t>(std::clamp(level, 0, 255));
  const LastingTable& t = lastingTable(law);
  const U128 v = (U128{16} * static_cast<std::uint64_t>(base) * t.factor[l]) >> t.fraction_bits[l];
  return v > 65535 ? 65535 : static_cast<std::uint16_t>(v);
}

std::uint16_t segmentedTicks(std::int32_t level, std::int64_t base, std::uint8_t law) {
  level = std::min(level, 255);
  if (level <= 100) return lastingTicks(level, base, law);
  const std::int32_t e = (level - 1) / 100;
  return saturate16(std::int64_t{e} * lastingTicks(100, base, law) +
                    lastingTicks(level - 100 * e, base, law));
}

std::uint16_t spellLastingTicks(std::int32_t power, const SpellRule& rule) {
  switch (armRowOf(rule).durationLaw) {
    case 1:
      return segmentedTicks(power, 3, 1);
    case 2:
      return segmentedTicks(power, rule.SpellDuration, 0);
    default:
      return lastingTicks(power, rule.SpellDuration, 0);
  }
}

std::uint16_t spellLastingTicksUnder(const SpellRow& row, const rules::Rules& rules,
                                     const SpellRule& rule, std::int32_t power) {
  const SpellArm& arm = armRowOf(rule);
  const std::optional<std::int32_t> factor = spellTableEntry(rules, 3, rule.ID, power);
  if (!factor || (row.armRows && arm.second.drawnDuration)) {
    if (row.armRows && arm.second.powerDuration) return saturate16(std::int64_t{16} * power);
    return spellLastingTicks(power, rule);
  }
  const std::int64_t base = arm.durationLaw == 1 ? 3 : rule.SpellDuration;
  if (base <= 0) return 0;
  return saturate16(base * *factor * 16 / 1000);
}

std::uint16_t spellRecordDuration(std::int32_t power, const SpellRule& rule) {
  if (rule.SpellDuration > 0) return spellLastingTicks(power, rule);
  if (rule.AreaDuration <= 0) return 0;
  return exact::wrapUint16(std::int64_t{rule.AreaDuration} * 16 + std::int64_t{power} * 16 / 10);
}

std::uint16_t spellRecordDurationUnder(const SpellRow& row, const rules::Rules& rules,
                                       const SpellRule& rule, std::int32_t power) {
  if (rule.SpellDuration <= 0) return spellRecordDuration(power, rule);
  if (row.armRows && armRowOf(rule).second.drawnDuration) {
    return saturate16(std::int64_t{std::max(power, 0)} * 480 / 100);
  }
  return spellLastingTicksUnder(row, rules, rule, power);
}

std::uint16_t spellPointDurationUnder(const SpellRow& row, const rules::Rules& rules,
                                      const SpellRule& rule, std::int32_t power) {
  if (armRowOf(rule).lastingDuration) return spellLastingTicksUnder(row, rules, rule, power);
  if (!rule.Area || !areaArmOf(rule).durationFloor) return rule.EffectDuration;
  return std::max<std::uint16_t>(rule.EffectDuration, 17);
}

std::uint16_t areaLife(std::uint16_t power, const SpellRule& rule) {
  if (areaKind(rule) == 2) {
    const AreaArmRow& a = areaArmOf(rule);
    return static_cast<std::uint16_t>(a.stageDelay + (a.stages != 0 ? 3 * a.stages - 2 : 0));
  }
  const std::int64_t whole = std::int64_t{rule.AreaDuration} * 16;
  return exact::wrapUint16(whole + (whole > 0 ? std::int64_t{power} * 16 / 10 : 0) + 1);
}

std::uint16_t spellDurationOf(const SpellRow& row, const rules::Rules& rules, const SpellRule& rule,
                              std::int32_t power, std::uint8_t kind) {
  switch (kind) {
    case kRecordDuration:
      return spellRecordDurationUnder(row, rules, rule, power);
    case kAreaLifeDuration:
      return areaLife(exact::wrapUint16(power), rule);
    default:
      return spellPointDurationUnder(row, rules, rule, power);
  }
}

std::uint8_t AreaMode(const SpellRule& rule) {
  return rule.Area ? areaKind(rule) : 0;
}

bool DurationTableRule(rules::SpellGame game, const SpellRule& rule) {
  const SpellArm& arm = armRowOf(rule);
  if (!arm.lastingDuration) return false;
  if (!spellRow(game).armRows) return true;
  return !arm.second.drawnDuration;
}

std::int64_t RayLimit(const SpellRule& rule, std::int32_t power) {
  if (rule.Rays != 0) return rule.Rays;
  return std::clamp(power / 20 + 2, 0, 7);
}

SpellCharacteristics SpellCharacteristicsAtPower(rules::SpellGame game, const rules::Rules& rules,
                                                 const SpellRule& rule, std::int32_t power) {
  SpellCharacteristics c;
  c.Range = spellRangeOf(rules, power, rule, false);
  c.Duration = spellDurationOf(spellRow(game), rules, rule, power, kRecordDuration);
  std::tie(c.DamageMin, c.DamageMax) = SpellDamagePair(game, rules, rule, power);
  if (auto m = spellTableEntry(rules, 4, rule.ID, power)) {
    c.Magnitude = *m;
    c.HasMagnitude = true;
  }
  c.Power = power;
  c.ManaCost = rule.ManaCost;
  c.Radius = rule.Radius;
  return c;
}

SpellCharacteristics SpellCharacteristicsFor(rules::SpellGame game, const rules::Rules& rules,
                                             const Entity& unit, const SpellRule& rule) {
  auto [book_rule, in_book] = BookRuleFor(unit, rule);
  const SpellRule& r = in_book ? book_rule : rule;
  std::int32_t level = 0;
  std::int32_t xp = 0;
  if (r.School <= 5) {
    level = unit.Skill[r.School];
    xp = unit.SkillXP[r.School];
  }
  SpellCharacteristics c =
      SpellCharacteristicsAtPower(game, rules, r, spellPowerUnder(rules, level, r, unit.Mind));
  c.SkillLevel = level;
  c.SkillXP = xp;
  return c;
}

std::pair<WeaponSpellCharacteristics, bool> weaponSpellCharacteristics(rules::SpellGame game,
                                                                       const rules::Rules& rules,
                                                                       const SpellRule& rule,
                                                                       std::int32_t power) {
  const SpellArm& arm = armRowOf(rule);
  const bool applies =
      rule.Area || rule.Damaging || rule.Restorative || rule.EffectKind != 0 || arm.applies;
  if (arm.controlSpirit || !applies) return {};
  if (!rule.Damaging && !arm.drain && !arm.stoneCurse) return {};
  if (rule.Damaging && !rule.TargetsUnit && !arm.prismatic) return {};
  WeaponSpellCharacteristics c;
  c.Spell = rule.ID;
  c.Arm = ArmID(rule);
  c.Range = rule.MaxRange;
  if (rule.Damaging || arm.drain) {
    std::tie(c.DamageMin, c.DamageMax) = SpellDamagePair(game, rules, rule, power);
    c.HasDamage = true;
  }
  if (arm.stoneCurse) {
    c.Duration = spellDurationOf(spellRow(game), rules, rule, power, kPointDuration);
    c.HasDuration = true;
    c.MaxDuration = saturate16(std::int64_t{std::max(power, 0)} * 240 / 100);
  }
  if (arm.prismatic) c.Rays = static_cast<std::uint8_t>(RayLimit(rule, power));
  return {c, true};
}

std::pair<WeaponSpellCharacteristics, bool> WeaponSpellCharacteristicsFor(
    rules::SpellGame game, const rules::Rules& rules, const Entity& unit,
    std::span<const SpellRule> spells) {
  if (unit.WeaponSpell == 0 || unit.MaxMana < 1) return {};
  for (const auto& rule : spells) {
    if (rule.ID == unit.WeaponSpell) {
      return weaponSpellCharacteristics(game, rules, rule, unit.WeaponSpellLevel);
    }
  }
  return {};
}

WeaponDamage WeaponSpellDamageFor(rules::SpellGame game, const rules::Rules& rules,
                                  const Entity& unit, std::span<const SpellRule> spells) {
  auto [c, ok] = WeaponSpellCharacteristicsFor(game, rules, unit, spells);
  if (!ok || !c.HasDamage) return {};
  return {c.DamageMin, c.DamageMax - c.DamageMin, true};
}

WeaponDamage WeaponSpellDamage(const World& w, EntityID unit) {
  const std::int64_t i = indexOfEntity(w.entities, unit);
  if (i < 0) return {};
  return WeaponSpellDamageFor(w.game.spellGame, w.rules, w.entities[static_cast<std::size_t>(i)],
                              w.spells);
}

}  // namespace vellmark::sim
