// Weapon spells: a unit with mana releases its weapon's spell in place of a blow; one without
// mana carries the spell as a rider that lands on the victim after each blow. The power is
// always the holder's weapon-spell level; no mana is paid and the attack cycle keeps the clocks.
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "sim/castadmission.h"
#include "sim/castevents.h"
#include "sim/casting.h"
#include "sim/castspell.h"
#include "sim/lifestate.h"
#include "sim/scripts.h"
#include "sim/spelldeliveries.h"
#include "sim/spelleffect.h"
#include "sim/spellformula.h"
#include "sim/tables.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

// The weapon spell came from a worn item.
constexpr WeaponSpellSource kWeaponSpellFromItem = 1;

// A spell taken from a worn item lives while the weapon slot's item still carries its record.
bool firstGameLive(const World& w, const Entity& unit) {
  if (unit.WeaponSpellSource != kWeaponSpellFromItem) return true;
  const std::int64_t row = indexOfEntity(w.entities, unit.ID);
  if (row < 0) return true;
  const auto r = static_cast<std::size_t>(row);
  return r < w.equipment.size() && w.equipment[r][0].SourceEquipment.Spell.Present;
}

bool alwaysLive(const World&, const Entity&) {
  return true;
}

using LiveRule = bool (*)(const World&, const Entity&);
constexpr std::array<LiveRule, 2> kLiveRules{firstGameLive, alwaysLive};

bool weaponSpellLive(const World& w, const Entity& unit) {
  const std::size_t rule = w.game.weaponSpell < kLiveRules.size() ? w.game.weaponSpell : 0;
  return kLiveRules[rule](w, unit);
}

bool carriesRider(const SpellRule& rule) {
  const AreaArmRow* row = areaArmRow(ArmID(rule));
  return row != nullptr && row->rider;
}

// The marks and the cast event of a weapon spell that landed; the victim is marked unless the
// spell is delivered or raises a spirit.
void markLanded(World& w, std::size_t holder, std::size_t victim, CastObservation* observer,
                const SpellRule& rule, bool mark_victim) {
  spellMark(w.entities[holder], rule.ID);
  if (mark_victim) spellMark(w.entities[victim], rule.ID);
  record(w, observer, holder, victim, true, rule);
}

}  // namespace

Result<std::optional<SpellRule>> weaponSpell(const World& w, std::size_t unit) {
  const Entity& e = w.entities[unit];
  if (!weaponSpellLive(w, e) || e.WeaponSpell == 0 || e.MaxMana < 1) {
    return std::optional<SpellRule>{};
  }
  const auto [rule, found] = w.Spell(e.WeaponSpell);
  if (!found) return std::optional<SpellRule>{};
  return std::optional<SpellRule>{rule};
}

Status releaseWeaponSpell(World& w, std::size_t holder, std::size_t victim,
                          CastObservation* observer, const SpellRule& rule) {
  VM_TRY(const bool targetable, spellTargetable(w, victim, rule));
  if (!targetable || victim == holder) return {};
  const SpellArm& arm = armRowOf(rule);
  if (arm.prismatic && !Living(w.entities[victim])) return {};
  const std::int32_t power = w.entities[holder].WeaponSpellLevel;
  if (arm.prismatic) {
    VM_TRY(std::vector<CellPoint> hit, applyPrismaticItem(w, holder, victim, power, true, rule));
    if (hit.empty()) return {};
    markLanded(w, holder, victim, observer, rule, rule.Delivery != 2);
    if (observer != nullptr) observer->casts.back().Victims = std::move(hit);
    return {};
  }
  VM_TRY(const bool landed, weaponSpellApply(w, holder, victim, power, observer, rule));
  if (landed) {
    markLanded(w, holder, victim, observer, rule, rule.Delivery != 2 && !arm.controlSpirit);
  }
  return {};
}

Status weaponRiderApply(World& w, std::size_t holder, std::size_t victim, bool force,
                        CastObservation* observer) {
  const Entity& h = w.entities[holder];
  if (h.WeaponSpell == 0 || h.MaxMana > 0) return {};
  const auto [rule, found] = w.Spell(h.WeaponSpell);
  if (!found || !weaponSpellLive(w, h)) return {};
  if (!force && !carriesRider(rule)) return {};
  VM_TRY(const bool landed,
         weaponSpellApply(w, holder, victim, h.WeaponSpellLevel, observer, rule));
  if (landed) {
    const bool mark_victim = rule.Delivery != 2 && !armRowOf(rule).controlSpirit;
    markLanded(w, holder, victim, observer, rule, mark_victim);
  }
  return {};
}

Result<bool> weaponSpellApply(World& w, std::size_t holder, std::size_t victim, std::int32_t power,
                              CastObservation* observer, const SpellRule& rule) {
  SpellRule item = rule;
  // A spell from an item: the second game's petrification lasts half as long.
  item.itemCast = true;
  const SpellArm& arm = armRowOf(item);
  if (arm.prismatic || !ruleApplies(item)) return false;
  if (arm.controlSpirit) return queueControlSpirit(w, holder, victim);
  if (item.Area) {
    const Entity& v = w.entities[victim];
    const std::int32_t half = (std::max<std::int32_t>(v.TokenSize, 1) - 1) / 2;
    const std::int32_t aim_x = v.X + half;
    const std::int32_t aim_y = v.Y + half;
    VM_TRY(const CastRefusal refusal, areaLandingRefusal(w, power, aim_x, aim_y, item));
    if (!refusal.Admits()) return false;
    const Entity& h = w.entities[holder];
    return landAreaAimed(w, v.ID, power, h.ID, h.X, h.Y, aim_x, aim_y, h.Facing, observer, item);
  }
  const auto from = static_cast<std::int64_t>(holder);
  const auto to = static_cast<std::int64_t>(victim);
  if (!pointEffectRefusal(w, from, to, power, item).Admits()) return false;
  return ordinaryEffect(w, from, to, power, item);
}

}  // namespace vellmark::sim
