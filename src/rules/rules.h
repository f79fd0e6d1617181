// The game rules that a player or a mod may change and that every derivation of a character
// reads: the skill cap and its experience thresholds, the abandon switch, the spell formula
// tables, the two per-game switches, and the prices and experience of school training.
// A Rules value never changes once made; every change makes a new value.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "errs/errs.h"

namespace vellmark::rules {

// The game whose spell rules apply: 0 the first game, 1 the second.
using SpellGame = std::uint8_t;

inline constexpr std::int32_t kMinSkillCap = 1;
inline constexpr std::int32_t kMaxSkillCap = 150;
inline constexpr std::int32_t kDefaultSkillCap = 100;

// The spell formula tables a mod may install: for each of the five formulas, one list per spell
// number (index 0 unused); a list may be absent.
inline constexpr int kSpellFormulas = 5;
inline constexpr int kSpellTableRows = 30;
using SpellTables =
    std::array<std::array<std::optional<std::vector<std::int32_t>>, kSpellTableRows>,
               kSpellFormulas>;

// The two numbers a start-up script sees.
struct Params {
  std::int32_t SkillCap = 0;
  std::int32_t Abandon = 0;
  friend bool operator==(const Params&, const Params&) = default;
};

class Rules {
 public:
  // The all-zero record; it behaves exactly like Default().
  Rules() = default;

  // Rules with school pool experience: slot 0 of the skill experiences leaves the pool.
  Rules WithSchoolPoolExperience() const;
  // Rules with class stat caps: a stat clamp of 100 and the per-class base caps.
  Rules WithClassStatCaps() const;
  // Rules with checked spell formula tables installed (none removes them).
  Rules WithSpellTables(std::shared_ptr<const SpellTables> tables) const;

  std::int32_t SkillCap() const;
  bool Abandon() const { return !abandonOff; }
  rules::Params Params() const;
  bool ClassStatCaps() const { return classStatCaps; }
  bool SchoolPools() const { return schoolPools; }
  std::int32_t StatClamp() const { return classStatCaps ? 100 : 50; }
  std::int32_t EffectiveSkillLimit() const;
  // min(level, cap) + bonus, wrapped to 16 bits, clamped to 0..max(255, cap).
  std::int32_t EffectiveSkill(std::int32_t level, std::int32_t bonus) const;
  // The level's threshold; levels outside the table read its first or last entry.
  std::int32_t SkillXP(std::int32_t level) const;
  // The level's threshold, computed for levels outside the table.
  std::int32_t SkillXPExtended(std::int32_t level) const;
  // The highest level whose threshold is at most xp; 0 when none.
  std::int32_t SkillLevelFor(std::int32_t xp) const;
  std::int32_t ClampSkill(std::int32_t value) const;
  std::int32_t PoolExperience(const std::array<std::int32_t, 6>& xp) const;
  std::int32_t StoredPoolExperience(std::int32_t stored,
                                    const std::array<std::int32_t, 6>& xp) const;
  // Base caps of Body, Reaction, Mind and Spirit for a class.
  std::array<std::int32_t, 4> StatCapBase(bool mage, bool female) const;
  bool IsDefault() const;
  // Same cap, abandon switch and spell tables; the per-game switches are not compared.
  bool Equal(const Rules& other) const;

  // The installed spell tables, or null.
  const SpellTables* Spell() const { return spell.get(); }
  // The experience thresholds of levels 0 to the cap; empty in the all-zero record.
  std::span<const std::int32_t> Thresholds() const;

 private:
  friend Result<Rules> New(std::int32_t skill_cap, std::int32_t abandon);

  std::span<const std::int32_t> table() const;

  std::int32_t skillCap = 0;
  bool abandonOff = false;
  std::shared_ptr<const std::vector<std::int32_t>> skillXP;
  std::shared_ptr<const SpellTables> spell;
  bool schoolPools = false;
  bool classStatCaps = false;
};

// Rules with a skill cap of 1..150 and an abandon number of 0 or 1.
Result<Rules> New(std::int32_t skill_cap, std::int32_t abandon);
// New(100, 1).
Rules Default();

// min(level, cap) + bonus, wrapped to 16 bits, clamped to 0..max(255, cap); a cap of 0
// counts as 100.
std::int32_t effectiveSkill(std::int32_t cap, std::int32_t level, std::int32_t bonus);

// The experience threshold of any level: floor(1000 x (1.1^n - 1)) computed exactly, at most
// 2147483647, and 0 below level 1.
std::int32_t skillXPAt(std::int32_t level);

// The gold price of training a skill one level up from `level`.
Result<std::int32_t> SchoolPrice(std::int32_t level);
// The experience a skill holds once trained to `level`.
Result<std::int32_t> SchoolTrainedXP(std::int32_t level);
// The game's conversion of a double to an integer in school arithmetic: toward zero, and
// refused outside the signed 64-bit range.
Result<std::int64_t> schoolFTOL(double v);

}  // namespace vellmark::rules
