#include "rules/rules.h"

#include <gmpxx.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "exact/exact.h"
#include "gofmt/gofmt.h"

namespace vellmark::rules {

namespace {

constexpr std::int32_t kMaxInt32 = std::numeric_limits<std::int32_t>::max();

// The thresholds grow past 32 bits from this level on, so every higher level is capped.
constexpr std::int32_t kFirstCappedLevel = 153;
constexpr std::int32_t kDefaultTableLevels = 101;

// floor(1000 x (11^n - 10^n) / 10^n) in unbounded integers, capped at the largest int32.
std::int32_t exactThreshold(std::int32_t n) {
  mpz_class d, e;
  mpz_ui_pow_ui(d.get_mpz_t(), 10, static_cast<unsigned long>(n));
  mpz_ui_pow_ui(e.get_mpz_t(), 11, static_cast<unsigned long>(n));
  mpz_class q = (e - d) * 1000 / d;
  if (q > kMaxInt32) return kMaxInt32;
  return static_cast<std::int32_t>(q.get_si());
}

// Levels 0 to 152: the default table (0 to 100) and the levels a raised cap reaches.
const std::vector<std::int32_t>& exactTable() {
  static const std::vector<std::int32_t> table = [] {
    std::vector<std::int32_t> t(kFirstCappedLevel);
    for (std::int32_t n = 1; n < kFirstCappedLevel; ++n) t[n] = exactThreshold(n);
    return t;
  }();
  return table;
}

const std::shared_ptr<const std::vector<std::int32_t>>& defaultTable() {
  static const auto table = std::make_shared<const std::vector<std::int32_t>>(
      exactTable().begin(), exactTable().begin() + kDefaultTableLevels);
  return table;
}

}  // namespace

std::int32_t skillXPAt(std::int32_t level) {
  if (level < 1) return 0;
  // The powers are never computed for these: a level from a save or a mod may be near 2^31.
  if (level >= kFirstCappedLevel) return kMaxInt32;
  return exactTable()[static_cast<std::size_t>(level)];
}

Result<Rules> New(std::int32_t skill_cap, std::int32_t abandon) {
  if (skill_cap < kMinSkillCap || skill_cap > kMaxSkillCap) {
    return errs::fail(gofmt::sprintf("skill_cap %d is outside the declared range %d..%d", skill_cap,
                                     kMinSkillCap, kMaxSkillCap));
  }
  if (static_cast<std::uint32_t>(abandon) > 1) {
    return errs::fail(gofmt::sprintf("abandon %d is outside the declared range 0..1", abandon));
  }
  Rules r;
  r.skillCap = skill_cap;
  r.abandonOff = abandon == 0;
  if (skill_cap == kDefaultSkillCap) {
    r.skillXP = defaultTable();
  } else {
    const auto& t = exactTable();
    r.skillXP =
        std::make_shared<const std::vector<std::int32_t>>(t.begin(), t.begin() + skill_cap + 1);
  }
  return r;
}

Rules Default() {
  static const Rules rules = *New(kDefaultSkillCap, 1);
  return rules;
}

Rules Rules::WithSchoolPoolExperience() const {
  Rules r = *this;
  r.schoolPools = true;
  return r;
}

Rules Rules::WithClassStatCaps() const {
  Rules r = *this;
  r.classStatCaps = true;
  return r;
}

Rules Rules::WithSpellTables(std::shared_ptr<const SpellTables> tables) const {
  Rules r = *this;
  r.spell = std::move(tables);
  return r;
}

std::span<const std::int32_t> Rules::table() const {
  return skillXP ? std::span<const std::int32_t>(*skillXP)
                 : std::span<const std::int32_t>(*defaultTable());
}

std::span<const std::int32_t> Rules::Thresholds() const {
  return skillXP ? std::span<const std::int32_t>(*skillXP) : std::span<const std::int32_t>();
}

std::int32_t Rules::SkillCap() const {
  return skillXP ? skillCap : kDefaultSkillCap;
}

rules::Params Rules::Params() const {
  return {SkillCap(), Abandon() ? 1 : 0};
}

std::int32_t Rules::EffectiveSkillLimit() const {
  return skillXP ? std::max<std::int32_t>(255, skillCap) : 255;
}

std::int32_t Rules::EffectiveSkill(std::int32_t level, std::int32_t bonus) const {
  return effectiveSkill(SkillCap(), level, bonus);
}

std::int32_t effectiveSkill(std::int32_t cap, std::int32_t level, std::int32_t bonus) {
  if (cap == 0) cap = kDefaultSkillCap;
  const std::int16_t s = exact::wrapInt16(static_cast<std::int64_t>(std::min(level, cap)) + bonus);
  return exact::clamp<std::int32_t>(s, 0, std::max<std::int32_t>(255, cap));
}

std::int32_t Rules::SkillXP(std::int32_t level) const {
  const auto t = table();
  if (level < 0) return t.front();
  if (static_cast<std::size_t>(level) >= t.size()) return t.back();
  return t[static_cast<std::size_t>(level)];
}

std::int32_t Rules::SkillXPExtended(std::int32_t level) const {
  const auto t = table();
  if (level >= 0 && static_cast<std::size_t>(level) < t.size()) {
    return t[static_cast<std::size_t>(level)];
  }
  return skillXPAt(level);
}

std::int32_t Rules::SkillLevelFor(std::int32_t xp) const {
  const auto t = table();
  for (std::size_t i = t.size(); i-- > 0;) {
    if (t[i] <= xp) return static_cast<std::int32_t>(i);
  }
  return 0;
}

std::int32_t Rules::ClampSkill(std::int32_t value) const {
  if (value < 0) return 0;
  return std::min(value, SkillCap());
}

std::int32_t Rules::PoolExperience(const std::array<std::int32_t, 6>& xp) const {
  std::int64_t sum = 0;
  for (std::size_t i = schoolPools ? 1 : 0; i < xp.size(); ++i) sum += xp[i];
  if (sum > kMaxInt32) return kMaxInt32;
  // Six int32 values cannot sum below the int32 range by more than 3 bits; the game keeps
  // the low 32 bits of such a sum.
  return exact::wrapInt32(sum);
}

std::int32_t Rules::StoredPoolExperience(std::int32_t stored,
                                         const std::array<std::int32_t, 6>& xp) const {
  return schoolPools ? PoolExperience(xp) : stored;
}

std::array<std::int32_t, 4> Rules::StatCapBase(bool mage, bool female) const {
  if (!classStatCaps) return {50, 50, 50, 50};
  static constexpr std::array<std::int32_t, 4> caps[4] = {
      {52, 50, 48, 46},  // male fighter
      {50, 52, 46, 48},  // female fighter
      {48, 46, 52, 50},  // male mage
      {46, 48, 50, 52},  // female mage
  };
  return caps[(mage ? 2 : 0) | (female ? 1 : 0)];
}

bool Rules::IsDefault() const {
  return SkillCap() == kDefaultSkillCap && spell == nullptr && Abandon();
}

bool Rules::Equal(const Rules& other) const {
  if (SkillCap() != other.SkillCap() || Abandon() != other.Abandon()) return false;
  if (spell == nullptr || other.spell == nullptr) return spell == other.spell;
  static const std::vector<std::int32_t> none;
  for (int f = 0; f < kSpellFormulas; ++f) {
    for (int s = 0; s < kSpellTableRows; ++s) {
      const auto& a = (*spell)[f][s];
      const auto& b = (*other.spell)[f][s];
      if ((a ? *a : none) != (b ? *b : none)) return false;
    }
  }
  return true;
}

Result<std::int64_t> schoolFTOL(double v) {
  auto r = exact::truncate<std::int64_t>(v);
  if (!r) return errs::fail("school training arithmetic exceeds the proven signed-qword domain");
  return *r;
}

Result<std::int32_t> SchoolPrice(std::int32_t level) {
  VM_TRY(const std::int64_t price, schoolFTOL(std::pow(1.1, level) * 200.0));
  return exact::wrapInt32(price);
}

Result<std::int32_t> SchoolTrainedXP(std::int32_t level) {
  VM_TRY(const std::int64_t xp, schoolFTOL((std::pow(1.1, level) - 1.0) * 1000.0));
  return exact::wrapInt32(exact::addWrap64(xp, 1));
}

}  // namespace vellmark::rules
