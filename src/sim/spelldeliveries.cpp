// Spell deliveries: a cast in flight from its caster to a unit or a cell, its flight time, its
// payload in the game's save form, its landing and the report of prismatic fans.
#include "sim/spelldeliveries.h"

#include <algorithm>

#include "exact/exact.h"
#include "sim/areaeffects.h"
#include "sim/castevents.h"
#include "sim/effectorder.h"
#include "sim/effectpass.h"
#include "sim/effectpayload.h"
#include "sim/motions.h"
#include "sim/projectiles.h"
#include "sim/ray.h"
#include "sim/scripts.h"
#include "sim/skills.h"
#include "sim/spelleffect.h"
#include "sim/spellformula.h"
#include "sim/spells.h"
#include "sim/stride.h"
#include "sim/summons.h"
#include "sim/tables.h"
#include "sim/tick.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

constexpr std::uint8_t kDeliveryRef = 4;

bool inList(const World& w, std::int64_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < w.entities.size();
}

struct Fine {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

Fine finePointOf(const World& w, const Entity& e) {
  const auto [x, y] = savedProjectileTargetPoint(w, e);
  return {x, y};
}

Fine cellCentre(std::int32_t x, std::int32_t y) {
  return {256 * std::int64_t{x} + 128, 256 * std::int64_t{y} + 128};
}

bool flies(const World& w, const SpellRule& rule) {
  if (w.game.flight == 0) return armRow(rule.ID).speedFlight;
  return armRowOf(rule).form == 0;
}

std::uint8_t lowByte(std::int64_t v) {
  return exact::wrapUint8(v);
}

}  // namespace

std::uint16_t spellDeliveryTicks(std::int32_t from_x, std::int32_t from_y, std::int32_t to_x,
                                 std::int32_t to_y, const SpellRule& rule) {
  if (armRowOf(rule).form != 0) return 10;
  if (rule.EffectSpeed < 1) return 0;
  const std::int64_t dx = std::abs(std::int64_t{to_x} - from_x);
  const std::int64_t dy = std::abs(std::int64_t{to_y} - from_y);
  return exact::wrapUint16(std::max(dx, dy) * 256 / rule.EffectSpeed);
}

std::uint16_t spellDeliveryRemaining(const World& w, const SpellDelivery& d) {
  if (!flies(w, d.Rule) || d.Rule.EffectSpeed <= 0) {
    return spellDeliveryTicks(d.FromX, d.FromY, d.X, d.Y, d.Rule);
  }
  Fine from = cellCentre(d.FromX, d.FromY);
  const std::int64_t c = d.HasCaster ? indexOfEntity(w.entities, d.Caster) : -1;
  if (c >= 0) from = finePointOf(w, w.entities[static_cast<std::size_t>(c)]);
  Fine to = cellCentre(d.X, d.Y);
  const std::int64_t a = d.aim.Has ? indexOfEntity(w.entities, d.aim.Target) : -1;
  if (a >= 0) {
    const Entity& e = w.entities[static_cast<std::size_t>(a)];
    to = finePointOf(w, e);
    if (e.TokenSize > 1) {
      const std::int64_t shift = (std::int64_t{e.TokenSize} - 1) * 128 - 1;
      to = {exact::wrapUint16(shift + to.x), exact::wrapUint16(shift + to.y)};
    }
  }
  const auto dx = static_cast<std::uint64_t>(std::abs(to.x - from.x));
  const auto dy = static_cast<std::uint64_t>(std::abs(to.y - from.y));
  const std::uint64_t ticks =
      exact::isqrt(dx * dx + dy * dy) / static_cast<std::uint64_t>(d.Rule.EffectSpeed);
  return static_cast<std::uint16_t>(std::min<std::uint64_t>(ticks, 65535));
}

SavedEffect directDamagePayload(std::uint16_t spell, std::int64_t low, std::int64_t spread,
                                std::uint8_t school) {
  SavedEffect p{.Class = kDirectDamageClass, .E0C = lowByte(spell)};
  p.DirectDamage[19] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(low, 0, 255));
  p.DirectDamage[20] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(spread, 0, 255));
  p.DirectDamage[21] = school;
  return p;
}

SavedEffect preparedSpellPayload(const World& w, std::int32_t power, std::int64_t target,
                                 const SpellRule& rule) {
  if (rule.Damaging) {
    const SpellDamage d = damageUnder(worldSpellRow(w), w.rules, rule, power);
    return directDamagePayload(rule.ID, d.Base, d.Spread, rule.School);
  }
  SavedEffect p;
  p.E0C = lowByte(rule.ID);
  p.Class = kPlainEffectClass;
  const PointEffect e = pointEffect(w, target, power, rule);
  p.E3C = gameEffectCode(e.Kind);
  p.E3D = e.Mode;
  p.E40 = e.Mode != 0 ? (std::uint32_t{e.Duration} << 16) | exact::wrapUint16(e.Magnitude)
                      : static_cast<std::uint32_t>(e.Magnitude);
  return p;
}

SpellDelivery queueSpellDelivery(World& w, SpellDelivery d) {
  d.BirthTick = w.tick;
  d.Remaining = spellDeliveryRemaining(w, d);
  d.aim = {};
  SpellRule& r = d.Rule;
  if (r.bookInstance) r.Defensive = r.bookDefensive == 1;
  r.bookInstance = false;
  r.bookDefensive = 0;
  r.itemCast = false;
  // Landing the copy must not queue it again.
  r.Delivery = 1;
  const bool unpayable =
      r.Damaging && worldSpellRow(w).wholeColumns && (r.DamageMin > 255 || r.DamageMax > 255);
  d.Payload.reset();
  if (!unpayable) {
    d.Payload = preparedSpellPayload(w, d.Power, indexOfEntity(w.entities, d.Target), r);
  }
  keepEffectOrderBeforeAdding(w);
  w.deliveries.push_back(d);
  noteAddedEffect(w, kDeliveryRef, w.deliveries.size() - 1);
  return d;
}

Result<bool> queuePointDelivery(World& w, std::int64_t caster, std::size_t target,
                                std::int32_t power, const SpellRule& rule) {
  if (target >= w.entities.size()) return false;
  VM_TRY(const bool targetable, spellTargetable(w, target, rule));
  if (!targetable) return false;
  const Entity& t = w.entities[target];
  SpellDelivery d{.Target = t.ID, .X = t.X, .Y = t.Y, .Rule = rule, .Power = power};
  if (inList(w, caster)) {
    const Entity& c = w.entities[static_cast<std::size_t>(caster)];
    d.Caster = c.ID;
    d.HasCaster = true;
    d.FromX = c.X;
    d.FromY = c.Y;
  }
  queueSpellDelivery(w, std::move(d));
  return true;
}

Result<std::vector<CellPoint>> preparePrismatic(World& w, std::int64_t caster, std::size_t target,
                                                std::int32_t power, bool no_skill,
                                                const SpellRule& rule) {
  std::vector<CellPoint> out;
  if (target >= w.entities.size() || prismaticBodyPrimary(w.entities[target], rule)) return out;
  for (std::size_t v : prismaticVictims(w, caster, target, power, rule)) {
    VM_TRY(const bool queued, queuePointDelivery(w, caster, v, power, rule));
    if (!queued) continue;
    out.push_back({w.entities[v].X, w.entities[v].Y});
    if (inList(w, caster) && !no_skill) {
      VM_TRY(const bool rose, awardSkill(w, static_cast<std::size_t>(caster), rule.School,
                                         (std::int64_t{rule.ManaCost} + 1) / 2, std::nullopt));
      (void)rose;
    }
  }
  return out;
}

Status applySpellDelivery(World& w, CastObservation* observer, const SpellDelivery& d) {
  const SpellRule& rule = d.Rule;
  if (d.AtCell) {
    std::optional<AreaSaveState> state = d.Current;
    if (d.ConstructSacrifice && d.Current) {
      AreaSaveState s = *d.Current;
      s.Payload = preparedSpellPayload(w, d.Power, -1, rule);
      const std::int64_t c = d.HasCaster ? indexOfEntity(w.entities, d.Caster) : -1;
      if (c >= 0) {
        const Entity& e = w.entities[static_cast<std::size_t>(c)];
        const std::int64_t hm = std::int64_t{exact::wrapInt16(e.HP)} + exact::wrapInt16(e.Mana);
        const std::int64_t lo = std::min<std::int64_t>(hm, 255);
        const std::int64_t hi = std::min<std::int64_t>(
            std::min<std::int64_t>(hm + exact::wrapUint16(d.Power), 512) - lo, 255);
        if (lowByte(lo) != 0 || lowByte(hi) != 0) {
          SavedEffect p{.Class = kDirectDamageClass, .E0C = lowByte(rule.ID)};
          p.DirectDamage[19] = lowByte(lo);
          p.DirectDamage[20] = lowByte(hi);
          p.DirectDamage[21] = rule.School;
          s.Payload = p;
        }
      }
      const std::optional<SavedEffect>& held = d.Current->Payload;
      const bool placeholder =
          held && held->Class == kPlainEffectClass && held->E0C == lowByte(rule.ID);
      state = placeholder ? std::nullopt : std::optional<AreaSaveState>(std::move(s));
    }
    const AreaLanding a{.power = d.Power,
                        .caster = d.Caster,
                        .hasCaster = d.HasCaster,
                        .fromX = d.FromX,
                        .fromY = d.FromY,
                        .x = d.X,
                        .y = d.Y,
                        .facing = d.Facing,
                        .fixedFacing = d.FixedFacing,
                        .state = std::move(state)};
    VM_TRY(const bool landed, landAreaWith(w, a, observer, rule));
    (void)landed;
    return {};
  }
  const std::int64_t t = indexOfEntity(w.entities, d.Target);
  if (t < 0) return {};
  VM_TRY(const bool targetable, spellTargetable(w, static_cast<std::size_t>(t), rule));
  if (!targetable) return {};
  const std::int64_t c = d.HasCaster ? indexOfEntity(w.entities, d.Caster) : -1;
  if (SavedAreaPayloadSupported(d.Payload)) return applyFrozenPoint(w, c, t, d.Payload, rule);
  const auto ids = summonIDs(w, c, t, rule);
  VM_TRY(const bool landed, ordinaryEffect(w, c, t, d.Power, rule));
  if (!landed) return {};
  const auto [c2, t2] = summonIndices(w, ids, c, t);
  (void)c2;
  if (inList(w, t2)) {
    Entity& e = w.entities[static_cast<std::size_t>(t2)];
    e.SpellFX = 4;
    e.SpellFXSpell = rule.ID <= 255 ? static_cast<std::uint8_t>(rule.ID) : 0;
  }
  return {};
}

std::size_t PendingSpellDeliveries(const World& w) {
  return w.deliveries.size();
}

Status observeAdmissionFans(World& w, CastObservation* observer) {
  if (observer == nullptr) return {};
  const std::size_t n = w.deliveries.size();
  for (std::size_t i = 0; i < n; ++i) {
    const SpellDelivery& head = w.deliveries[i];
    if (!head.FanHead || head.BirthTick != w.tick) continue;
    const std::int64_t c = indexOfEntity(w.entities, head.Caster);
    const std::int64_t t = indexOfEntity(w.entities, head.Target);
    if (c < 0 || t < 0) continue;
    std::vector<CellPoint> fan;
    if (armRowOf(head.Rule).prismatic) {
      fan.push_back({head.X, head.Y});
      for (std::size_t k = i + 1; k < n; ++k) {
        const SpellDelivery& d = w.deliveries[k];
        if (d.BirthTick != head.BirthTick || d.Caster != head.Caster || d.FanHead ||
            !armRowOf(d.Rule).prismatic) {
          break;
        }
        fan.push_back({d.X, d.Y});
      }
    }
    recordFrom(w, observer, static_cast<std::size_t>(c), static_cast<std::size_t>(t), false,
               head.FromX, head.FromY, head.Rule);
    if (!fan.empty()) observer->casts.back().Victims = std::move(fan);
  }
  return {};
}

}  // namespace vellmark::sim
