// Automatic casts: once a tick each free unit may cast its automatic spell or a heal at a target
// it picks itself, or, failing both, a support spell. A unit that decides to cast issues the
// same book-cast order a player's cast at a unit would.
#include "sim/autocast.h"

#include <algorithm>
#include <limits>

#include "exact/exact.h"
#include "sim/attack.h"
#include "sim/castadmission.h"
#include "sim/casting.h"
#include "sim/effectlist.h"
#include "sim/effectpass.h"
#include "sim/effects.h"
#include "sim/engagement.h"
#include "sim/grouppass.h"
#include "sim/lifestate.h"
#include "sim/manualcast.h"
#include "sim/orders.h"
#include "sim/players.h"
#include "sim/ray.h"
#include "sim/retreat.h"
#include "sim/scripts.h"
#include "sim/sightmemo.h"
#include "sim/spellarms.h"
#include "sim/spelleffect.h"
#include "sim/spellformula.h"
#include "sim/structureuse.h"
#include "sim/tables.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kStateEngage = 3;
constexpr std::uint8_t kStateSupport = 23;
constexpr std::uint8_t kCastAtUnit = 6;

bool hostile(const World& w, const Entity& a, const Entity& b) {
  return w.relations.Hostile(a.Owner, b.Owner);
}

bool allied(const World& w, const Entity& a, const Entity& b) {
  return w.relations.Locked(a.Owner, b.Owner);
}

std::int64_t cellDistance(const Entity& a, const Entity& b) {
  return std::max(std::llabs(std::int64_t{a.X} - b.X), std::llabs(std::int64_t{a.Y} - b.Y));
}

bool walksToPoint(const Entity& e) {
  return e.HasTarget && !e.HasAttackTarget;
}

bool attacksStructure(const Entity& e) {
  return (e.HasAttackTarget && e.AttackTargetKind == 1) ||
         (e.HasPendingAttackTarget && e.PendingAttackTargetKind == 1);
}

// A unit of player 1 in the engage state that attacks a unit keeps its spells for that unit.
bool holdsPlayerTarget(const Entity& e) {
  return e.Owner == 1 && e.ActorState == kStateEngage &&
         ((e.HasAttackTarget && e.AttackTargetKind == 0) ||
          (e.HasPendingAttackTarget && e.PendingAttackTargetKind == 0));
}

bool fleesHostiles(const World& w, std::size_t unit) {
  return w.entities[unit].ActorState == kRetreatState && retreatHostiles(w, unit).living;
}

// A search's best target: class, distance, key and identity, lower better by the row's order.
struct Choice {
  std::int32_t q = 0;
  std::int64_t d = 0;
  std::int64_t r = 0;
  EntityID id = 0;
};

bool better(const SpellRule& row, const Choice& a, const Choice& b) {
  if (row.Restorative) {
    if (a.q != b.q) return a.q < b.q;
    if (a.d != b.d) return a.d < b.d;
    if (a.r != b.r) return a.r < b.r;
    return a.id < b.id;
  }
  if (row.Defensive && !row.Damaging) {
    if (a.q != b.q) return a.q < b.q;
    if (a.d != b.d) return a.d < b.d;
    return a.id < b.id;
  }
  if (a.d != b.d) return a.d < b.d;
  return a.id < b.id;
}

}  // namespace

Status stepAutoCasts(World& w, const UnitSet& skip) {
  const std::optional<ActivityMask> mask =
      w.game.activityMask ? kes2ActivityMask(w) : std::optional<ActivityMask>{};
  for (std::size_t i = 0, n = w.entities.size(); i < n && i < w.entities.size(); ++i) {
    Entity& e = w.entities[i];
    if (e.CommandGroup == 0 && mask && !mask->contains({e.Owner, e.Group})) continue;
    if (e.AutoSpell != 0) {
      if (const SpellRule* row = firstSpellRow(w.spells, e.AutoSpell);
          row != nullptr && armRowOf(*row).manualOnly) {
        e.AutoSpell = 0;
      }
    }
    if (skip.contains(e.ID) || !autoCastMoment(w, i)) continue;
    VM_CHECK(autoCast(w, i));
  }
  return {};
}

void ageCastRecovery(World& w, const UnitSet& cast) {
  for (auto& e : w.entities) {
    if (e.CastWait > 0 && Alive(e) && !cast.contains(e.ID)) --e.CastWait;
  }
}

bool autoCastMoment(const World& w, std::size_t unit) {
  const Entity& e = w.entities[unit];
  if (e.HasPendingAttackTarget || walksToPoint(e)) return false;
  const OrderState s = orderState(w, e);
  return s.book == 0 && !s.castWait && s.scroll == 0 && e.PendingOrder.Kind != 4 &&
         e.PendingOrder.Kind != 5 && !s.moving && !s.attacking;
}

Status autoCast(World& w, std::size_t unit) {
  {
    const Entity& e = w.entities[unit];
    if (e.MaxMana <= 0 || structureUseIndex(w, e.ID).found) return {};
  }
  if (w.entities[unit].ActorState != kStateSupport) {
    for (const SpellRule& row : autoCastOrder(w, unit)) {
      VM_TRY(const std::optional<EntityID> target, autoCastTarget(w, unit, row));
      if (!target) continue;
      const Command c{.Kind = kCastAtUnit,
                      .Entity = w.entities[unit].ID,
                      .X = static_cast<std::int32_t>(*target),
                      .Y = row.ID};
      VM_TRY(const bool cast, castOrder(w, unit, c));
      if (cast) return {};
    }
  }
  const Entity& e = w.entities[unit];
  if (e.KnownSpells == 0 || fleesHostiles(w, unit) || walksToPoint(e) || attacksStructure(e)) {
    return {};
  }
  VM_TRY(const bool allowed, supportAllowed(w, unit));
  if (!allowed) return {};
  return supportCast(w, unit);
}

std::vector<SpellRule> autoCastOrder(const World& w, std::size_t unit) {
  const Entity& e = w.entities[unit];
  if (fleesHostiles(w, unit) || (e.AutoSpell == 0 && e.KnownSpells == 0)) return {};
  std::optional<SpellRule> automatic;
  if (e.AutoSpell != 0) {
    const auto [row, accepted] = bookSpell(w, e.AutoSpell, e);
    if (accepted && !armRowOf(row).manualOnly) automatic = row;
  }
  if (automatic && automatic->Restorative) return {*automatic};
  const bool first = automatic && engaged(w, unit);
  std::vector<SpellRule> out;
  if (first) out.push_back(*automatic);
  const auto [heal, usable] = unarmedHeal(w, unit);
  const bool policy_heals = e.Owner < std::uint32_t{kPlayerSlots} && w.autoHealing[e.Owner].Present;
  const bool supports_instead =
      computerControlledUnit(w, e) && w.game.computerSupport.minimumMana != 0 && !policy_heals;
  if (usable && !supports_instead && !walksToPoint(e) && !attacksStructure(e) &&
      !inCombat(w, unit)) {
    out.push_back(heal);
  }
  if (automatic && !first) out.push_back(*automatic);
  return out;
}

Result<std::optional<EntityID>> autoCastTarget(const World& w, std::size_t unit,
                                               const SpellRule& row) {
  const Entity& e = w.entities[unit];
  SpellRule rule = row;
  if (e.Book.State != 0) {
    const auto [book_row, accepted] = BookRuleFor(e, row);
    if (!accepted) return std::optional<EntityID>{};
    rule = book_row;
  }
  const std::int32_t power = castPower(w, e, rule);
  const std::int64_t range = spellRangeOf(w.rules, power, rule, true);
  const auto reach = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      range, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  return autoCastTargetWithin(w, unit, reach, power, rule);
}

Result<std::optional<EntityID>> autoCastTargetWithin(const World& w, std::size_t unit,
                                                     std::int32_t range, std::int32_t power,
                                                     const SpellRule& row) {
  const Entity& c = w.entities[unit];
  const SpellArm& arm = armRowOf(row);
  const std::uint16_t arm_id = ArmID(row);
  AutoSightCache cache;
  std::optional<Choice> best;
  for (std::size_t j = 0; j < w.entities.size(); ++j) {
    const Entity& t = w.entities[j];
    if (t.OffMap || !autoCastArmAdmits(w, arm_id, t)) continue;
    if (!withinCastReach(w, c, t, range, true)) continue;
    VM_TRY(const bool targetable, spellTargetable(w, j, row));
    if (!targetable || prismaticBodyPrimary(t, row)) continue;
    // Only an area can catch the caster's own side.
    if (row.Area) {
      VM_TRY(const bool unsafe, unsafeUnorderedArea(w, unit, j, row));
      if (unsafe) continue;
    }
    Choice k{.d = cellDistance(c, t), .id = t.ID};
    if (arm.controlSpirit) {
      if (Alive(t) || t.Decay != 2) continue;
    } else if (row.Defensive && !row.Restorative && !row.Damaging) {
      if (t.Owner != c.Owner && !allied(w, c, t)) continue;
      if (!autoCastImproves(w, j, power, row)) continue;
      k.q = t.Owner == c.Owner ? 0 : 1;
    } else if (row.Damaging || (!row.Restorative && !row.Defensive)) {
      if (j == unit || !hostile(w, c, t)) continue;
      if (holdsPlayerTarget(c) && t.ID != c.AttackTarget) continue;
    } else {
      if (t.Owner != c.Owner && hostile(w, c, t) && !row.HealHostile) continue;
      if (t.MaxHP <= 0 || t.HP >= t.MaxHP || computerHealRefuses(w, c, t)) continue;
      k.q = t.Owner == c.Owner ? 0 : allied(w, c, t) ? 1 : hostile(w, c, t) ? 3 : 2;
      k.r = std::int64_t{t.HP} - t.MaxHP;
    }
    if (!autoChoiceSees(w, unit, j, cache)) continue;
    if (!best || better(row, k, *best)) best = k;
  }
  if (!best) return std::optional<EntityID>{};
  return std::optional<EntityID>{best->id};
}

bool autoCastImproves(const World& w, std::size_t target, std::int32_t power,
                      const SpellRule& row) {
  const PointEffect pe = pointEffect(w, static_cast<std::int64_t>(target), power, row);
  if (pe.Kind == 0 || pe.Duration == 0 || (pe.Mode & 7) == 0) return false;
  const Entity& t = w.entities[target];
  const auto [at, found] = effectIndex(w, static_cast<std::uint32_t>(t.ID), row.ID);
  if (!found) return true;
  const AttachedEffect& held = w.attached[at];
  if (std::int64_t{pe.Duration} >= std::int64_t{held.Remaining} * 10) return true;
  if ((pe.Mode & 2) != 0) return false;
  Entity copy = t;
  if (!effectLanding(held.Kind, exact::wrapInt32(-std::int64_t{held.Magnitude}), copy).applied) {
    return false;
  }
  const EffectChange gain = effectLanding(pe.Kind, pe.Magnitude, copy);
  return gain.applied && gain.change > held.Magnitude;
}

bool computerHealRefuses(const World& w, const Entity& caster, const Entity& target) {
  if (!w.game.computerHealOwnSide || !computerControlledUnit(w, caster)) return false;
  if (caster.Owner == target.Owner) return false;
  return !(allied(w, caster, target) && !hostile(w, caster, target));
}

bool autoChoiceSees(const World& w, std::size_t caster, std::size_t target, AutoSightCache& cache) {
  const Entity& c = w.entities[caster];
  const bool own_side = w.game.autoCastSight == 1;
  if (!cache.set) {
    if (own_side) {
      // Every caster of a side asks for the same side's sight.
      ObserverSet s{.owner = c.Owner};
      for (std::size_t i = 0; i < w.entities.size(); ++i) {
        const Entity& e = w.entities[i];
        if (Alive(e) && (e.Owner == c.Owner || ownOrAllied(w, c, e))) s.members.push_back(i);
      }
      s.stamp = rememberedMembersSight(w, s.members);
      cache.set = std::move(s);
    } else {
      cache.set = observersFrom(w, c.Owner, {caster});
    }
  }
  return perceives(w, Perception{.rule = static_cast<SightClass>(own_side ? 1 : 4),
                                 .viewer = static_cast<std::int64_t>(caster),
                                 .observers = &*cache.set,
                                 .target = static_cast<std::int64_t>(target)});
}

bool inCombat(const World& w, std::size_t unit) {
  if (castHoldsKind(w, unit, 3)) return true;
  const Entity& e = w.entities[unit];
  if (!w.game.noHealArmReach && playerControlledSlot(w, e.Owner)) {
    return holdsPlayerTarget(e) || victimInReach(w, unit) || hostileInReach(w, unit);
  }
  return engaged(w, unit);
}

bool engaged(const World& w, std::size_t unit) {
  const Entity& e = w.entities[unit];
  if (e.HasAttackTarget) return true;
  for (std::size_t j = 0; j < w.entities.size(); ++j) {
    const Entity& o = w.entities[j];
    if (j == unit || !Alive(o) || !o.HasAttackTarget || o.AttackTargetKind != 0) continue;
    if (o.AttackTarget == e.ID && hostile(w, e, o)) return true;
  }
  return false;
}

bool victimInReach(const World& w, std::size_t unit) {
  const Entity& e = w.entities[unit];
  if (!e.HasAttackTarget || e.AttackTargetKind != 0) return false;
  const std::int64_t t = indexOfEntity(w.entities, e.AttackTarget);
  if (t < 0) return false;
  return strikeDistance(e, w.entities[static_cast<std::size_t>(t)]) <= std::int32_t{e.Reach};
}

bool hostileInReach(const World& w, std::size_t unit) {
  const Entity& e = w.entities[unit];
  const std::uint32_t group = e.CommandGroup != 0 ? e.CommandGroup : e.Group;
  Rows members = groupLivingMembers(w, e.Owner, group);
  if (members.empty()) members = {unit};
  const Rows candidates = groupCandidates(w, e.Owner, group, members, 0);
  return std::any_of(candidates.begin(), candidates.end(), [&](std::size_t c) {
    return c != unit && candidateCost(w, unit, c, 3) < kNoEngagement;
  });
}

Result<bool> supportAllowed(const World& w, std::size_t unit) {
  const Entity& e = w.entities[unit];
  if (!w.game.noHealArmReach && playerControlledSlot(w, e.Owner)) return !inCombat(w, unit);
  if (!e.HasAttackTarget) return true;
  VM_TRY(const std::int32_t range, attackRange(w, unit));
  return range < 2;
}

Result<std::int32_t> attackRange(const World& w, std::size_t unit) {
  const Entity& e = w.entities[unit];
  const std::int32_t reach = e.Reach;
  if (e.AutoSpell == 0 || e.Book.State == 1) return reach;
  if (e.AutoSpell >= 32 || (e.KnownSpells >> e.AutoSpell & 1U) == 0) return reach;
  if (AutoCastLevelOfSpell(w, e.AutoSpell) != 0) return reach;
  const auto [row, accepted] = bookSpell(w, e.AutoSpell, e);
  if (!accepted || e.Mana < row.ManaCost) return reach;
  const std::int64_t range = spellRangeOf(w.rules, castPower(w, e, row), row, true);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      range, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace vellmark::sim
