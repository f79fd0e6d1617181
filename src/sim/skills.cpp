#include "sim/skills.h"

#include <algorithm>

#include "exact/exact.h"
#include "sim/casting.h"
#include "sim/experience.h"
#include "sim/profile.h"
#include "sim/savedstate.h"
#include "sim/source.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

// The rules' skill cap; 100 without a table or with a cap of 0.
std::int32_t skillCap(const rules::Rules& r) {
  const std::int32_t c = r.SkillCap();
  return c == 0 ? rules::kDefaultSkillCap : c;
}

// Raise rows: the first game rises past T(L), the second at T(L + 1).
bool raisesUnder(SkillRaiseRule raise, const rules::Rules& r, std::int64_t xp, std::int32_t level) {
  if (raise == 1) return xp >= r.SkillXP(level + 1);
  return xp > r.SkillXP(level);
}

std::int32_t heldLevelUnder(SkillRaiseRule raise, const rules::Rules& r, std::int32_t xp) {
  const std::int32_t cap = skillCap(r);
  std::int32_t level = 0;
  while (level < cap && raisesUnder(raise, r, xp, level)) ++level;
  return level;
}

bool humanKind(std::int32_t type) {
  return type >= 33 && type <= 63;
}

std::array<std::int32_t, 6> wornBonuses(const World& w, std::size_t unit) {
  std::array<std::int32_t, 6> b{};
  for (std::int32_t s = 0; s < 6; ++s) b[static_cast<std::size_t>(s)] = wornSkillBonus(w, unit, s);
  return b;
}

// The relation byte of (row, column); a slot of 0 or 50 and above reads 0.
std::uint8_t relationOf(const World& w, std::uint32_t row, std::uint32_t column) {
  const auto limit = static_cast<std::uint32_t>(kPlayerSlots);
  if (row == 0 || column == 0 || row >= limit || column >= limit) return 0;
  return w.relations.Byte(row, column);
}

// The victim leaves the unit's award as it is, or refuses it.
bool victimRefuses(const World& w, const Entity& e, const Entity& v) {
  const SkillAwardProfile& p = w.game.skillAward;
  if (w.game.suppressedRewards && v.SuppressRewards && e.Humanoid) return true;
  if (Dead(v)) return false;
  if (e.Owner == v.Owner) return true;
  if (p.ownedAttacker && e.Owner == 0) return true;
  const std::uint8_t r =
      p.victimRow ? relationOf(w, v.Owner, e.Owner) : relationOf(w, e.Owner, v.Owner);
  return (r & kRelationLocked) != 0;
}

}  // namespace

bool skillRaises(const World& w, std::int64_t xp, std::int32_t level) {
  return raisesUnder(w.game.skillAward.raise, w.rules, xp, level);
}

std::int64_t binaryMindGain(std::int64_t amount, std::int32_t mind) {
  const double m = exact::wrapInt16(mind);
  const double a = static_cast<double>(amount);
  const double q = m / 30.0;
  const double s = q + 0.25;
  return exact::truncateOr<std::int64_t>(a * s, 0);
}

std::int64_t mindGain(std::uint8_t row, std::int64_t amount, std::int32_t mind) {
  // Row 0 is the second game's integer rule.
  if (row == 0) return (4 * std::int64_t{mind} + 30) * amount / 120;
  return binaryMindGain(amount, mind);
}

std::int32_t heldLevel(const World& w, std::int32_t xp) {
  return heldLevelUnder(w.game.skillAward.raise, w.rules, xp);
}

std::int32_t HeldSkillLevel(std::uint8_t game, const rules::Rules& rules, std::int32_t xp) {
  return heldLevelUnder(newGameProfile(game).skillAward.raise, rules, xp);
}

bool SetSkillLevels(World& world, EntityID id, const std::array<std::int32_t, 6>& levels) {
  const std::int64_t row = indexOfEntity(world.entities, id);
  if (row < 0 || world.entities[static_cast<std::size_t>(row)].ActorLoad.Source.Class != 0) {
    return false;
  }
  const auto unit = static_cast<std::size_t>(row);
  // The book refresh may refuse: it runs on a copy.
  World w = world;
  w.entities[unit].Skill = levels;
  if (!RefreshBook(w, unit) || !refreshSavedBookRoots(w)) return false;
  world = std::move(w);
  return true;
}

bool RepairNativeSkillLevels(World& w, EntityID id, const std::array<std::int32_t, 6>& levels) {
  const std::int64_t row = indexOfEntity(w.entities, id);
  if (row < 0) return false;
  const Entity& e = w.entities[static_cast<std::size_t>(row)];
  if (e.ActorLoad.Source.Class != 0) return false;
  const std::int32_t ceiling = std::max(skillCap(w.rules), 255);
  std::array<std::int32_t, 6> repaired = e.Skill;
  for (std::size_t s = 1; s < 6; ++s) {
    repaired[s] = std::max(e.Skill[s], std::min(levels[s], ceiling));
  }
  // The unit is changed only once the book has taken the new levels.
  World copy = w;
  Entity& c = copy.entities[static_cast<std::size_t>(row)];
  if (c.XPSlot >= 1 && c.XPSlot <= 5) {
    const std::int64_t before = c.Skill[c.XPSlot], after = repaired[c.XPSlot];
    c.ToHit = exact::wrapInt32(std::int64_t{c.ToHit} + 3 * (after - before));
    c.DamageBase = exact::wrapInt32(std::int64_t{c.DamageBase} + after / 5 - before / 5);
  }
  if (!SetSkillLevels(copy, id, repaired)) return false;
  w = std::move(copy);
  return true;
}

std::int32_t wornSkillBonus(const World& w, std::size_t unit, std::int32_t slot) {
  if (unit >= w.equipment.size() || slot < 0 || slot > 5) return 0;
  const std::uint8_t kind =
      static_cast<std::uint8_t>((countsAsMage(w.entities[unit]) ? 32 : 26) + slot);
  std::int64_t bonus = 0;
  for (const ItemInstance& item : w.equipment[unit]) {
    for (const ItemEffect& fx : item.Effects) {
      if (fx.Kind != kind) continue;
      if (fx.Mode == 0 || fx.Mode == 8) {
        bonus += static_cast<std::int32_t>(fx.Operand);
      } else {
        bonus += exact::wrapInt16(fx.Operand & 0xFFFF);
      }
    }
  }
  return exact::wrapInt32(bonus);
}

std::array<std::int32_t, 6> TrainedSkills(const Entity& e,
                                          const std::array<std::int32_t, 6>& bonus) {
  if (e.NativeTraining.Present) return e.NativeTraining.Levels;
  std::array<std::int32_t, 6> levels{};
  for (std::size_t i = 0; i < 6; ++i) {
    const std::int32_t d = exact::wrapInt32(std::int64_t{e.Skill[i]} - bonus[i]);
    levels[i] = i == 0 ? d : std::max(d, 0);
  }
  return levels;
}

Result<std::int32_t> trainedSkill(const World& w, std::size_t unit, std::int32_t slot) {
  const Entity& e = w.entities[unit];
  // A human's trained levels are the skill words of its record's base block.
  if (e.ActorLoad.Source.Class == 2) {
    return exact::wrapInt16(e.ActorLoad.Source.Base.Skill[static_cast<std::size_t>(slot)]);
  }
  return TrainedSkills(e, wornBonuses(w, unit))[static_cast<std::size_t>(slot)];
}

void writeTrainedSkill(World& w, std::size_t unit, std::int32_t slot, std::int32_t level) {
  const std::array<std::int32_t, 6> bonus = wornBonuses(w, unit);
  Entity& e = w.entities[unit];
  if (!e.NativeTraining.Present) {
    e.NativeTraining.Levels = TrainedSkills(e, bonus);
    e.NativeTraining.Present = true;
  }
  const auto s = static_cast<std::size_t>(slot);
  e.NativeTraining.Levels[s] = level;
  if (slot > 0 && e.NativeBasis.BasePresent) {
    e.NativeBasis.Base[2 * s + 2] = static_cast<std::uint8_t>(level & 0xFF);
    e.NativeBasis.Base[2 * s + 3] = static_cast<std::uint8_t>((level >> 8) & 0xFF);
    e.NativeBasis.BaseKnown |= (1u << (2 * s + 2)) | (1u << (2 * s + 3));
  }
  e.Skill[s] = w.rules.EffectiveSkill(level, bonus[s]);
}

bool NativeTrainingNeedsProducer(const World& w, std::size_t unit) {
  if (unit >= w.entities.size()) return false;
  if (w.game.nativeObjects && !w.savedObjects) return false;
  const Entity& e = w.entities[unit];
  if (e.ActorLoad.Source.Class != 0 || !e.NativeTraining.Present) return false;
  for (std::int32_t s = 1; s <= 5; ++s) {
    const auto i = static_cast<std::size_t>(s);
    const std::int32_t want =
        w.rules.EffectiveSkill(e.NativeTraining.Levels[i], wornSkillBonus(w, unit, s));
    if (e.Skill[i] != want) return true;
  }
  return false;
}

Result<bool> awardSkill(World& w, std::size_t unit, std::int32_t school, std::int64_t amount,
                        std::optional<std::size_t> victim) {
  const SkillAwardProfile& p = w.game.skillAward;
  // 1.
  {
    const Entity& e = w.entities[unit];
    if (!e.GainsXP || !humanKind(e.TypeID)) return false;
    // 2.
    if (victim && victimRefuses(w, e, w.entities[*victim])) return false;
  }
  // 3.
  const Entity& e = w.entities[unit];
  std::int32_t slot = school;
  if (countsAsMage(e)) {
    if (school < 1 || school > 5) return false;
  } else {
    if (school != 0 || e.XPSlot == 0) return false;
    slot = e.XPSlot;
  }
  if (slot > 5) return false;
  // 4.
  const bool human_record = e.ActorLoad.Source.Class == 2;
  if (human_record && !sourceDeriveReady(w, unit)) return false;
  if (NativeTrainingNeedsProducer(w, unit)) return false;
  // 5.
  VM_TRY(std::int32_t level, trainedSkill(w, unit, slot));
  if (level >= skillCap(w.rules)) return false;
  // 6.
  std::int64_t v = mindGain(p.mind, amount, e.Mind);
  // 7.
  if (victim && p.victimKinds > 0) {
    const std::uint32_t kind = w.entities[*victim].KindWord;
    const VictimKindList& list = e.victimKinds;
    for (std::size_t i = 0; i < list.n && i < kVictimKinds; ++i) {
      if (list.entries[i].Kind != kind) continue;
      const std::uint32_t q = static_cast<std::uint32_t>(exact::wrapUint32(v * 10)) /
                              (std::uint32_t{list.entries[i].count} + 10);
      v = static_cast<std::int32_t>(q);
      break;
    }
  }
  // 8.
  if (p.offMainDivisor >= 1 && slot != p.freeSkill && slot != e.MainSkill) {
    v = (v + p.offMainDivisor - 1) / p.offMainDivisor;
  }
  // 9.
  v = std::min<std::int64_t>(v, std::int64_t{w.rules.SkillXP(level + 1)} - w.rules.SkillXP(level));
  // 10.
  if (human_record) {
    return sourceSkillAward(w, unit, slot, exact::wrapInt32(v));
  }
  // 11.
  Entity& m = w.entities[unit];
  const auto s = static_cast<std::size_t>(slot);
  m.SkillXP[s] = exact::wrapInt32(std::int64_t{m.SkillXP[s]} + v);
  NativeActorBasis& n = m.NativeBasis;
  if (n.ScalarsPresent && (n.ScalarKnown & (1u << 13)) != 0) {
    n.Scalars[13] = exact::wrapInt32(std::int64_t{n.Scalars[13]} + v);
  }
  // 12.
  if (!skillRaises(w, m.SkillXP[s], level)) return false;
  writeTrainedSkill(w, unit, slot, level + 1);
  VM_CHECK(RefreshBook(w, unit));
  if (w.savedObjects) VM_CHECK(refreshSavedBookRoots(w));
  return true;
}

}  // namespace vellmark::sim
