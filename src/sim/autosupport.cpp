// Support casting under the players' autocast settings, and the automatic-healing policies: a
// unit with nothing to cast on its own heals itself or a hurt unit of its side, shields itself,
// or lays a protective spell on a unit of its side.
#include <algorithm>

#include "exact/exact.h"
#include "sim/autocast.h"
#include "sim/castadmission.h"
#include "sim/casting.h"
#include "sim/creaturecasts.h"
#include "sim/effectpass.h"
#include "sim/lifestate.h"
#include "sim/manualcast.h"
#include "sim/players.h"
#include "sim/source.h"
#include "sim/spellarms.h"
#include "sim/spellformula.h"
#include "sim/tables.h"
#include "sim/tick.h"
#include "sim/withdrawal.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kLevelOne = 8;
constexpr std::uint8_t kCastAtUnit = 6;

// The player's support policy; the computer's comes from the game profile.
constexpr ComputerSupport kPlayerSupport{.minimumMana = 5,
                                         .requiresHeal = false,
                                         .idleOnly = false,
                                         .pick = 0,
                                         .hold = 0,
                                         .yieldsToWithdrawal = false,
                                         .groundSlotOnly = false,
                                         .shield = 0};

bool validLevel(std::uint8_t level) {
  return level == 8 || level == 24 || level == 56;
}

// The first arm of the role among the automatic-cast arms, 0xFFFF for none.
std::uint16_t roleArm(std::uint8_t role) {
  for (const SpellArm& a : packageTables().spellArms) {
    if (a.autoCast.level != 0 && a.autoCast.role == role) return a.arm;
  }
  return kNoSpellArm;
}

// The spell a book casts for an arm: the first table row of that arm, else the arm's number.
std::uint16_t armSpellID(const World& w, std::uint16_t arm) {
  for (const SpellRule& r : w.spells) {
    if (ArmID(r) == arm) return r.ID;
  }
  return arm;
}

bool allied(const World& w, const Entity& a, const Entity& b) {
  return w.relations.Locked(a.Owner, b.Owner);
}

bool hostile(const World& w, const Entity& a, const Entity& b) {
  return w.relations.Hostile(a.Owner, b.Owner);
}

// Whether a non-hostile unit is a candidate for the setting's target bits.
bool affinityAccepts(const World& w, const Entity& c, const Entity& u, std::uint8_t bits) {
  if (w.game.supportAffinity == 0) {
    if (c.Owner == u.Owner) return (bits & 1) != 0;
    if (allied(w, c, u)) return (bits & 2) != 0;
    return (bits & 4) != 0;
  }
  if (autoCastNeutral(w, c, u)) return (bits & 4) != 0;
  if (allied(w, c, u)) return (bits & 2) != 0;
  return c.Owner == u.Owner && (bits & 1) != 0;
}

Result<bool> supportBusy(const World& w, std::size_t unit, const ComputerSupport& policy) {
  if (policy.hold == 1) return inCombat(w, unit);
  return castHoldsKind(w, unit, 3) || w.entities[unit].HasAttackTarget;
}

std::int32_t draw(World& w, std::size_t count) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(count) * w.rng.raw() / 32768);
}

// Pick rule 0: the level-2 and level-3 arms on the candidates in order, then the role-3 arm on
// the caster itself.
Status castLevelArms(World& w, std::size_t caster, std::uint8_t setting,
                     const std::vector<std::size_t>& candidates) {
  const auto& tiers = packageTables().autoCastTiers;
  for (std::size_t level = 1; level < tiers.size(); ++level) {
    const AutoCastTier& tier = tiers[level];
    if ((setting & tier.settingBit) == 0 || w.entities[caster].Mana < tier.leastMana) return {};
    for (std::size_t cand : candidates) {
      for (std::uint16_t arm : tier.arms) {
        if (armRow(arm).autoCast.role == 3 &&
            (cand == caster || autoCastNeutral(w, w.entities[caster], w.entities[cand]))) {
          continue;
        }
        VM_TRY(const bool cast, autoCastAt(w, caster, cand, arm, true));
        if (cast) return {};
      }
    }
  }
  VM_TRY(const bool cast, autoCastAt(w, caster, caster, roleArm(3), true));
  (void)cast;
  return {};
}

}  // namespace

std::uint8_t autoCastLevel(std::uint8_t setting) {
  const std::uint8_t level = setting & 0x38;
  return validLevel(level) ? level : 0;
}

std::uint8_t autoCastTargets(std::uint8_t setting) {
  return setting & 7;
}

std::uint8_t autoCastLevelNumber(std::uint8_t setting) {
  switch (autoCastLevel(setting)) {
    case 8:
      return 1;
    case 24:
      return 2;
    case 56:
      return 3;
    default:
      return 0;
  }
}

std::uint8_t autoCastWithLevel(std::uint8_t setting, std::uint8_t level) {
  const std::uint8_t targets = autoCastTargets(setting);
  return validLevel(level) ? static_cast<std::uint8_t>(targets | level) : targets;
}

std::uint8_t AutoCast(const World& w, std::uint32_t slot) {
  if (AutoCastStored(w, slot)) return w.autoCastSetting[slot];
  return w.game.autoCastDefault == 0 ? 1 : 25;
}

bool AutoCastStored(const World& w, std::uint32_t slot) {
  return slot < std::uint32_t{kPlayerSlots} && autoCastLevel(w.autoCastSetting[slot]) != 0;
}

bool SetAutoCast(World& w, std::uint32_t slot, std::int32_t setting) {
  if (slot > 49 || setting < 0 || setting >= 64) return false;
  const auto s = static_cast<std::uint8_t>(setting);
  const std::uint8_t level = s & 0x38;
  if (level == 0) {
    w.autoCastSetting[slot] = 0;
    return true;
  }
  if (!validLevel(level)) return false;
  w.autoCastSetting[slot] = s;
  return true;
}

std::uint8_t AutoCastLevelOfSpell(const World& w, std::uint16_t spell) {
  switch (armRow(SpellArmOf(w, spell)).autoCast.level) {
    case 1:
      return 8;
    case 2:
      return 24;
    case 3:
      return 56;
    default:
      return 0;
  }
}

Status supportCast(World& w, std::size_t unit) {
  const Entity& e = w.entities[unit];
  std::uint8_t setting = AutoCast(w, e.Owner);
  ComputerSupport policy = kPlayerSupport;
  if (w.game.computerSupport.minimumMana != 0 && computerControlledUnit(w, e)) {
    policy = w.game.computerSupport;
    setting = 15;
  } else if (e.Owner != 1) {
    return {};
  }
  if (e.Mana < policy.minimumMana || (setting & kLevelOne) == 0) return {};
  if (policy.idleOnly) {
    VM_TRY(const bool busy, supportBusy(w, unit, policy));
    if (busy) return {};
  }
  if (policy.yieldsToWithdrawal) {
    VM_TRY(const bool withdraws, withdrawalHolds(w, unit));
    if (withdraws) return {};
  }
  const std::uint16_t heal_arm = roleArm(1);
  const std::uint16_t shield_arm = roleArm(2);
  SpellRule heal;
  if (policy.requiresHeal) {
    const std::uint16_t spell = armSpellID(w, heal_arm);
    const auto [row, accepted] = bookSpell(w, spell, e);
    if (!accepted || !knowsBookSpell(e, spell)) return {};
    heal = row;
  }
  if (e.HP != e.MaxHP) {
    VM_TRY(const bool cast, autoCastAt(w, unit, unit, heal_arm, false));
    if (cast) return {};
  }
  if (policy.shield == 0) {
    VM_TRY(const bool cast, autoCastAt(w, unit, unit, shield_arm, true));
    if (cast) return {};
  }
  std::vector<std::size_t> candidates =
      policy.pick == 0
          ? autoCastCandidates(w, unit, setting, false)
          : areaListOrder(w, unit, autoCastCandidates(w, unit, setting, heal.HealHostile),
                          heal.MaxRange, policy.groundSlotOnly);
  for (std::size_t c : candidates) {
    const Entity& t = w.entities[c];
    if (t.MaxHP <= 0 || std::int64_t{t.HP} / t.MaxHP >= 1) continue;
    VM_TRY(const bool cast, autoCastAt(w, unit, c, heal_arm, false));
    if (cast) return {};
    break;
  }
  if (policy.pick == 0) return castLevelArms(w, unit, setting, candidates);
  if (policy.shield == 1) {
    VM_TRY(const bool cast, autoCastAt(w, unit, unit, shield_arm, true));
    if (cast) return {};
  }
  return supportDraw(w, unit, candidates, policy);
}

Result<bool> autoCastAt(World& w, std::size_t caster, std::size_t target, std::uint16_t arm,
                        bool no_recast) {
  const std::optional<SpellRule> row = autoCastAdmits(w, caster, target, arm);
  if (!row) return false;
  const Entity& t = w.entities[target];
  if (no_recast && effectIndex(w, static_cast<std::uint32_t>(t.ID), row->ID).second) return false;
  // Only an area can catch the caster's own side.
  if (row->Area) {
    VM_TRY(const bool unsafe, unsafeUnorderedArea(w, caster, target, *row));
    if (unsafe) return false;
  }
  const Command c{.Kind = kCastAtUnit,
                  .Entity = w.entities[caster].ID,
                  .X = static_cast<std::int32_t>(t.ID),
                  .Y = row->ID};
  return castOrder(w, caster, c);
}

std::optional<SpellRule> autoCastAdmits(const World& w, std::size_t caster, std::size_t target,
                                        std::uint16_t arm) {
  const Entity& c = w.entities[caster];
  const std::uint16_t spell = armSpellID(w, arm);
  const auto [row, accepted] = bookSpell(w, spell, c);
  if (!accepted || ArmID(row) != arm || !knowsBookSpell(c, spell) || c.Mana < row.ManaCost) {
    return std::nullopt;
  }
  if (!autoCastArmAdmits(w, arm, w.entities[target])) return std::nullopt;
  return row;
}

std::vector<std::size_t> autoCastCandidates(const World& w, std::size_t caster,
                                            std::uint8_t setting, bool include_hostiles) {
  const Entity& c = w.entities[caster];
  const std::uint8_t bits = autoCastTargets(setting);
  AutoSightCache cache;
  std::vector<std::size_t> out;
  for (std::size_t j = 0; j < w.entities.size(); ++j) {
    const Entity& u = w.entities[j];
    if (u.OffMap || u.MaxHP < 1) continue;
    if (!Alive(u)) {
      if (InLife(u, LifeState::Corpse) && !u.Undying) continue;
      if (!restorativeTargetable(u)) continue;
    }
    if (j != caster) {
      if (!hostile(w, c, u)) {
        if (!affinityAccepts(w, c, u, bits)) continue;
      } else if (!include_hostiles) {
        continue;
      }
      if (computerHealRefuses(w, c, u) || !autoChoiceSees(w, caster, j, cache)) continue;
    }
    out.push_back(j);
  }
  return out;
}

bool autoCastNeutral(const World& w, const Entity& a, const Entity& b) {
  if (a.Owner == b.Owner) return false;
  const std::uint8_t r = w.relations.Byte(a.Owner, b.Owner);
  return (r & (kRelationHostile | kRelationLocked)) == 0;
}

std::vector<std::size_t> areaListOrder(const World& w, std::size_t caster,
                                       std::vector<std::size_t> candidates, std::int32_t range,
                                       bool ground_slot_only) {
  const Entity& c = w.entities[caster];
  // Each cell's place in the ring walk: the ring, then the cell's turn within it.
  struct Placed {
    std::int64_t ring;
    std::int64_t turn;
    std::size_t row;
  };
  std::vector<Placed> placed;
  for (std::size_t j : candidates) {
    const Entity& u = w.entities[j];
    const std::int64_t dx = std::int64_t{u.X} - c.X, dy = std::int64_t{u.Y} - c.Y;
    const std::int64_t i = std::max(std::llabs(dx), std::llabs(dy));
    if (i > range || (ground_slot_only && u.Domain == 2)) continue;
    std::int64_t turn = 0;
    if (i > 0) {
      if (dy == i) {
        turn = (dx + i) * 4;
      } else if (dy == -i) {
        turn = (dx + i) * 4 + 1;
      } else {
        turn = (dy + i) * 4 + (dx == i ? 2 : 3);
      }
    }
    placed.push_back({i, turn, j});
  }
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    return a.ring != b.ring ? a.ring < b.ring : a.turn < b.turn;
  });
  std::vector<std::size_t> out;
  out.reserve(placed.size());
  for (const Placed& p : placed) out.push_back(p.row);
  return out;
}

Status supportDraw(World& w, std::size_t caster, const std::vector<std::size_t>& candidates,
                   const ComputerSupport& policy) {
  if (candidates.empty()) return {};
  const std::size_t cand = candidates[static_cast<std::size_t>(draw(w, candidates.size()))];
  {
    const Entity& c = w.entities[caster];
    const Entity& t = w.entities[cand];
    if (t.Owner != c.Owner) return {};
    if (t.HP != t.MaxHP) {
      VM_TRY(const bool cast, autoCastAt(w, caster, cand, roleArm(1), false));
      if (cast) return {};
    }
  }
  const Entity& c = w.entities[caster];
  if (c.Mana != c.MaxMana) return {};
  const std::uint16_t heal_arm = roleArm(1);
  const std::uint16_t shield_arm = roleArm(2);
  std::vector<std::uint16_t> arms;
  for (const SpellRule& r : w.spells) {
    const std::uint16_t arm = ArmID(r);
    if (arm == heal_arm || (arm == shield_arm && policy.shield != 2) || armRow(arm).manualOnly) {
      continue;
    }
    const std::optional<SpellRule> row = autoCastAdmits(w, caster, cand, arm);
    if (row && row->ID == r.ID && row->Defensive) arms.push_back(arm);
  }
  if (arms.empty()) return {};
  const std::uint16_t arm = arms[static_cast<std::size_t>(draw(w, arms.size()))];
  VM_TRY(const bool cast, autoCastAt(w, caster, cand, arm, true));
  (void)cast;
  return {};
}

std::pair<std::uint32_t, bool> AutoHealing(const World& w, std::uint32_t slot) {
  if (slot > 49) return {0, false};
  return {w.autoHealing[slot].Percent, w.autoHealing[slot].Present};
}

bool ImportAutoHealing(World& w, std::uint32_t slot, std::uint32_t percent) {
  if (slot > 49) return false;
  w.autoHealing[slot] = {.Present = true, .Percent = percent};
  return true;
}

Result<bool> SetAutoHealing(World& w, std::uint32_t slot, std::int32_t value) {
  if (slot > 49) return false;
  if (const auto players = CurrentPlayers(w)) {
    std::uint32_t id = 0;
    for (const SavedGroupPlayer& p : *players) {
      if (p.Slot != slot) continue;
      if (id != 0) return false;
      id = p.ID;
    }
    if (id == 0) return false;
  }
  std::uint32_t percent = 0;
  if (value == 0 || value == 1 || value == 2) {
    constexpr std::uint32_t kNamed[3] = {100, 50, 0};
    percent = kNamed[value];
  } else if (value >= 3 && value <= 100) {
    percent = static_cast<std::uint32_t>(value);
  } else if (w.autoHealing[slot].Present) {
    percent = w.autoHealing[slot].Percent;
  } else {
    return false;
  }
  World copy = w;
  copy.autoHealing[slot] = {.Present = true, .Percent = percent};
  for (std::size_t i = 0; i < copy.entities.size(); ++i) {
    Entity& e = copy.entities[i];
    if (e.Owner != slot || e.ActorLoad.Source.Class == 0 || !e.ActorLoad.Source.HasOwner) continue;
    e.ActorLoad.Source.ManaReservePercent = percent;
    if (!deriveSource(copy, i)) return false;
  }
  w = std::move(copy);
  return true;
}

bool globalHealAllowed(const World& w, std::size_t unit) {
  const Entity& e = w.entities[unit];
  const auto [percent, present] = AutoHealing(w, e.Owner);
  if (!present || e.KnownSpells == 0 || e.Mana == 0) return false;
  const SourceActor& source = e.ActorLoad.Source;
  if (source.Class == 0) {
    const std::int64_t low = exact::wrapInt16(e.MaxMana);
    const std::int16_t reserve = exact::wrapInt16(low * percent / 100);
    return e.Mana > reserve;
  }
  return source.HasSpellbook && e.Mana > static_cast<std::int16_t>(source.ManaFloor);
}

std::pair<SpellRule, bool> unarmedHeal(const World& w, std::size_t unit) {
  const Entity& e = w.entities[unit];
  if (AutoHealing(w, e.Owner).second) {
    if (!globalHealAllowed(w, unit)) return {SpellRule{}, false};
    const std::uint16_t spell = armSpellID(w, packageTables().named.heals);
    const auto [row, accepted] = bookSpell(w, spell, e);
    return {row, accepted && row.Restorative};
  }
  const std::optional<SpellRule> row = knownRestorative(w, unit);
  if (!row) return {SpellRule{}, false};
  return {*row, affordsAutoHeal(e, *row)};
}

std::optional<SpellRule> knownRestorative(const World& w, std::size_t unit) {
  const Entity& e = w.entities[unit];
  std::optional<SpellRule> best;
  for (const SpellRule& r : w.spells) {
    if (!r.Restorative || !knowsBookSpell(e, r.ID) || (best && best->ID <= r.ID)) continue;
    const auto [row, accepted] = BookRuleFor(e, r);
    if (accepted) best = row;
  }
  return best;
}

bool affordsAutoHeal(const Entity& unit, const SpellRule& row) {
  return std::int64_t{unit.Mana} - row.ManaCost >= unit.MaxMana / 4;
}

void inheritAutoHealing(World& w, std::size_t unit) {
  Entity& e = w.entities[unit];
  const auto [percent, present] = AutoHealing(w, e.Owner);
  if (!present || e.ActorLoad.Source.Class == 0 || !e.ActorLoad.Source.HasOwner) return;
  e.ActorLoad.Source.ManaReservePercent = percent;
  const std::int64_t floor = std::int64_t{exact::wrapInt16(e.MaxMana)} * percent / 100;
  e.ActorLoad.Source.ManaFloor = exact::wrapUint16(floor);
  if (e.CurrentProfileBasis == 1) e.CurrentProfileBasis = 2;
}

}  // namespace vellmark::sim
