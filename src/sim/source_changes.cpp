// Changes of a source-backed unit go through its game-form record: item effects, potions, skill
// experience and spell effects change the record as it stands now, which is then published into
// the unit and derived again.
#include <algorithm>
#include <array>

#include "exact/exact.h"
#include "sim/effectlist.h"
#include "sim/items_ops.h"
#include "sim/lifestate.h"
#include "sim/skills.h"
#include "sim/source.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

constexpr std::uint8_t kHumanRecord = 2;
constexpr std::uint8_t kLastItemEffect = 49;
constexpr std::int32_t kStatCeiling = 100;
constexpr std::int32_t kRunawaySpeed = 24;
constexpr std::int32_t kSkillCeilingUntabled = 100;
constexpr std::int32_t kLastBookSpell = 29;

std::int32_t word(std::uint16_t v) {
  return static_cast<std::int16_t>(v);
}

void addWord(std::uint16_t& field, std::int64_t d) {
  field = exact::wrapUint16(field + d);
}

void addByte(std::uint8_t& field, std::int64_t d) {
  field = exact::wrapUint8(field + d);
}

// A modifier speed above the game's own range is dropped before any change.
void dropRunawaySpeed(SourceActor& r) {
  if (word(r.Modifier.Speed) > kRunawaySpeed) r.Modifier.Speed = 0;
}

// Item effect kinds 2 to 5 and potion kinds 2 to 5 name these stats, in this order.
constexpr std::array<std::size_t, 4> kStatOfKind = {kSourceBody, kSourceMind, kSourceReaction,
                                                    kSourceSpirit};

// Applies effect kind `k` with change `d` to the record; false when the kind is refused.
bool applyKind(World& w, std::size_t row, SourceActor& r, std::uint8_t k, std::uint8_t mode,
               std::uint32_t operand, std::int32_t d) {
  data::HumanModifier& m = r.Modifier;
  const bool human = r.Class == kHumanRecord;
  auto& s = r.Stats;
  switch (k) {
    case 1:
      return false;
    case 2:
    case 3:
    case 4:
    case 5: {
      const std::size_t stat = kStatOfKind[k - 2];
      addWord(s[stat], d);
      if ((mode & 8) == 0) {
        m.StatCap[stat] = exact::wrapInt8(std::int64_t{m.StatCap[stat]} + d);
      }
      if (word(s[stat]) > kStatCeiling) s[stat] = kStatCeiling;
      return true;
    }
    case 6: {
      const std::int16_t h = exact::wrapInt16(std::int64_t{word(s[kSourceHealth])} + d);
      s[kSourceHealth] = exact::wrapUint16(std::min<std::int32_t>(word(s[kSourceHealthMax]), h));
      return true;
    }
    case 7:
      addWord(s[kSourceHealth], d);
      addWord(m.HealthMax, d);
      return true;
    case 8:
      addWord(m.HealthRegeneration, d);
      return true;
    case 9: {
      const std::int16_t v = exact::wrapInt16(std::int64_t{word(s[kSourceMana])} + d);
      s[kSourceMana] = exact::wrapUint16(std::min<std::int32_t>(word(s[kSourceManaMax]), v));
      return true;
    }
    case 10:
      if (!r.Fighter) {
        addWord(s[kSourceMana], d);
        addWord(m.ManaMax, d);
      }
      return true;
    case 11:
      if (!r.Fighter) addWord(m.ManaRegeneration, d);
      return true;
    case 12:
      addWord(m.Attack.ToHit, d);
      return true;
    case 13:
    case 43:
    case 49:
      addByte(m.Attack.DamageBase, d);
      return true;
    case 14:
      addByte(m.Attack.DamageSpread, d);
      return true;
    case 15:
      if (human) {
        addWord(m.Defence.Defence, d);
      } else {
        const std::int16_t v = exact::wrapInt16(std::int64_t{word(r.Defence.Defence)} + d);
        r.Defence.Defence = static_cast<std::uint16_t>(std::max<std::int16_t>(v, 0));
      }
      return true;
    case 16:
      if (human) {
        addWord(m.Defence.Absorption, d);
        if (word(m.Defence.Absorption) < 0) m.Defence.Absorption = 0;
      } else {
        addWord(r.Defence.Absorption, d);
      }
      return true;
    case 17:
      addWord(human ? m.Speed : s[kSourceSpeed], d);
      return true;
    case 18:
      addByte(r.MoverSpeed, d);
      return true;
    case 19:
      addWord(human ? m.Sight : r.Sight, std::int64_t{d} * 256);
      return true;
    case 42: {
      if (!r.HasSpellbook) return true;
      const bool known = std::any_of(w.spells.begin(), w.spells.end(),
                                     [&](const SpellRule& rule) { return rule.ID == d; });
      if (d < 1 || d > kLastBookSpell || !known) return false;
      LearnBookSpell(w.entities[row], static_cast<std::uint16_t>(d), w.spells);
      return true;
    }
    default:
      break;
  }
  if (k >= 20 && k <= 25) {
    std::uint16_t& p = m.Defence.Protection[k - 20];
    addWord(p, d);
    if (word(p) < 0) p = 0;
  } else if (k >= 26 && k <= 31) {
    if (r.Fighter) addWord(m.Attack.Skill[k - 26], d);
  } else if (k >= 32 && k <= 37) {
    if (!r.Fighter) addWord(m.Attack.Skill[k - 32], d);
  } else if (k >= 44 && k <= 48) {
    // The elemental bonus is the operand's two low bytes as they stand, never multiplied.
    m.Attack.ElementalBase = static_cast<std::uint8_t>(operand);
    m.Attack.ElementalSpread = static_cast<std::uint8_t>(operand >> 8);
    m.Attack.ElementalKind = static_cast<std::uint8_t>(k - 43);
  }
  return true;
}

// A loss of health the world's damage observation records, with the unit before and after.
void observeSourceLoss(World& w, const Entity& before, const Entity& after) {
  if (w.damageObservation == nullptr || before.MaxHP <= 0) return;
  if (before.HP < kBlowCutoff && !before.Undying) return;
  if (after.HP < before.HP) w.damageObservation->events.push_back({before.ID, before.HP, after.HP});
}

// The skill ceiling: the rules' cap with a skill table, else 100.
std::int32_t skillCeiling(const rules::Rules& rules) {
  const std::int32_t cap = rules.SkillCap();
  return cap == 0 ? kSkillCeilingUntabled : cap;
}

// The item effect kind each spell effect kind lands as.
constexpr std::array<std::uint8_t, 14> kItemKindOfSpellEffect = {0,  6,  17, 19, 16, 21, 22,
                                                                 23, 24, 39, 40, 38, 8,  11};

}  // namespace

bool sourceItemEffect(World& w, std::size_t row, std::uint8_t kind, std::uint8_t mode,
                      std::uint32_t operand, std::int32_t multiplier) {
  const Entity before = w.entities[row];
  SourceActor r = SourceNow(before);
  if (r.Class == 0 || kind > kLastItemEffect) return false;
  const std::int32_t value =
      effectValue(ItemEffect{.Kind = kind, .Mode = mode, .Operand = operand});
  const std::int32_t d = exact::mulWrap32(multiplier, value);
  dropRunawaySpeed(r);
  if (!applyKind(w, row, r, kind, mode, operand, d)) return false;
  Entity& e = w.entities[row];
  if (e.CurrentProfileBasis == 1) e.CurrentProfileBasis = 2;
  publishSource(w, row, r);
  if (!deriveSource(w, row)) return false;
  if (kind == kEffectHealth && d < 0) observeSourceLoss(w, before, w.entities[row]);
  return true;
}

bool sourceEquipmentEffects(World& w, std::size_t row, std::int32_t multiplier,
                            std::span<const ItemEffect> effects) {
  for (const ItemEffect& fx : effects) {
    if (!sourceItemEffect(w, row, fx.Kind, fx.Mode, fx.Operand, multiplier)) return false;
  }
  return true;
}

bool sourcePotion(World& w, std::size_t row, std::uint16_t kind, std::int32_t amount) {
  const Entity& e = w.entities[row];
  SourceActor r = SourceNow(e);
  if (r.Class != kHumanRecord || !w.sourceDerive) return false;
  dropRunawaySpeed(r);
  auto& s = r.Stats;
  if (kind >= 2 && kind <= 5) {
    const std::size_t stat = kStatOfKind[kind - 2];
    std::int64_t cap = kStatCeiling;
    if (w.rules.ClassStatCaps()) {
      cap = w.rules.StatCapBase(!r.Fighter, r.TypeID == 34 || r.TypeID == 36)[stat];
    }
    const std::int64_t now = word(s[stat]);
    const std::int64_t room =
        std::max<std::int64_t>(0, std::min({cap - now, std::int64_t{kStatCeiling}, 100 - now}));
    s[stat] = exact::wrapUint16(now + std::min<std::int64_t>(amount, room));
  } else if (kind == kEffectHealth) {
    s[kSourceHealth] =
        exact::wrapUint16(std::min<std::int64_t>(e.MaxHP, std::int64_t{e.HP} + amount));
  } else if (kind == kEffectMana) {
    if (!r.Fighter) {
      s[kSourceMana] =
          exact::wrapUint16(std::min<std::int64_t>(e.MaxMana, std::int64_t{e.Mana} + amount));
    }
  } else {
    return false;
  }
  return deriveHumanRecord(w, row, r);
}

bool sourceSkillAward(World& w, std::size_t row, std::int32_t skill, std::int32_t amount) {
  const auto i = static_cast<std::size_t>(skill);
  Entity& e = w.entities[row];
  SourceActor r = SourceNow(e);
  const std::int32_t level = word(r.Base.Skill[i]);
  r.SkillXP[i] = exact::wrapUint32(std::int64_t{r.SkillXP[i]} + amount);
  r.Experience = exact::wrapUint32(std::int64_t{r.Experience} + amount);
  if (skillRaises(w, static_cast<std::int32_t>(r.SkillXP[i]), level)) {
    r.Base.Skill[i] = exact::wrapUint16(level + 1);
    return deriveHumanRecord(w, row, r);
  }
  const std::int32_t ceiling = skillCeiling(w.rules);
  for (std::size_t j = 1; j <= 5; ++j) {
    const std::int32_t sum =
        exact::wrapInt16(std::int64_t{word(r.Base.Skill[j])} + word(r.Modifier.Attack.Skill[j]));
    const std::int32_t v = std::clamp(sum, 0, std::max(ceiling, 0));
    r.Attack.Skill[j] = static_cast<std::uint16_t>(v);
    e.Skill[j] = v;
  }
  e.ActorLoad.Source = r;
  e.ToHit = word(r.Attack.ToHit);
  e.DamageBase = r.Attack.DamageBase;
  liftEffectiveSkills(e, w.rules);
  e.SkillXP[i] = static_cast<std::int32_t>(r.SkillXP[i]);
  return false;
}

Result<EffectChange> sourceEffectIn(World& w, std::size_t row, std::uint8_t kind,
                                    std::int32_t magnitude, bool on_copy) {
  if (kind >= kItemKindOfSpellEffect.size()) return EffectChange{};
  if (kind == 0) return EffectChange{0, deriveSource(w, row)};
  const std::uint8_t item_kind = kItemKindOfSpellEffect[kind];
  const Entity& e = w.entities[row];
  if (kind == 1 && magnitude > 0 && !Alive(e)) {
    return EffectChange{0, true};
  }
  if (!on_copy) {
    if (!sourceItemEffect(w, row, item_kind, 0, static_cast<std::uint32_t>(magnitude), 1)) {
      return EffectChange{};
    }
    return EffectChange{magnitude, true};
  }
  SourceMutation m = sourceMutationCopy(w, row);
  if (!sourceItemEffect(m.world(), row, item_kind, 0, static_cast<std::uint32_t>(magnitude), 1)) {
    return EffectChange{};
  }
  m.commit(w);
  return EffectChange{magnitude, true};
}

}  // namespace vellmark::sim
