#include "sim/blow.h"

#include <algorithm>
#include <limits>

#include "exact/exact.h"
#include "sim/attack.h"
#include "sim/casting.h"
#include "sim/combat.h"
#include "sim/death.h"
#include "sim/experience.h"
#include "sim/movement_services.h"
#include "sim/perception.h"
#include "sim/skills.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

// The spell-arm numbers whose attached effects force the largest and the smallest blow.
constexpr std::uint16_t kMaximumBlowArm = 23;
constexpr std::uint16_t kMinimumBlowArm = 27;

// Whether a spread is drawn: always (row 0) or only when it is not 0 (row 1).
bool drawsSpread(const BlowProfile& rule, std::int32_t spread) {
  return rule.zeroSpread == 0 || spread != 0;
}

std::optional<std::int32_t> armMagnitude(const World& w, std::size_t unit, std::uint16_t arm) {
  const auto spell = armSpell(w, arm);
  if (!spell) return std::nullopt;
  return attachedMagnitude(w, w.entities[unit].ID, *spell);
}

// Reduction by a percentage, rounded as the game rounds: (v * (100 - p) + 75) / 100.
std::int64_t reduced(std::int64_t v, std::int64_t percent) {
  return (v * (100 - percent) + 75) / 100;
}

// The victim's reduction of the main damage, chosen by the attacker's experience slot.
std::int64_t mainReduction(const Entity& a, const Entity& v) {
  if (a.XPSlot == 0) {
    if (v.ActorLoad.Source.Class != 0) return v.ActorLoad.Source.Defence.Resistance[0];
    const NativeActorBasis& n = v.NativeBasis;
    if (n.DefencePresent && (n.DefenceKnown & (1u << 16)) != 0) return n.Defence[16];
    return 0;
  }
  if (a.XPSlot <= 5) return v.Resistance[a.XPSlot - 1];
  return 0;
}

bool relationSide(std::uint32_t owner) {
  return owner != 0 && owner < std::uint32_t{kPlayerSlots};
}

// Side `from` turns hostile to side `to`, unless the byte is already hostile or locked.
void turnHostile(World& w, std::uint32_t from, std::uint32_t to) {
  if (!relationSide(from) || !relationSide(to)) return;
  if (w.relations.cells.empty()) w.relations.cells.assign(kRelationBytes, 0);
  const std::uint8_t b = w.relations.Byte(from, to);
  if ((b & (kRelationHostile | kRelationLocked)) != 0) return;
  w.relations.Set(from, to, static_cast<std::uint8_t>(b | kRelationHostile));
}

constexpr ReverseFlip kBlowReverse[2] = {reverseHostileOnBlow, reverseHostileOnAreaGate};

}  // namespace

ReverseFlip blowReverse(const World& w) {
  return kBlowReverse[w.game.blowRelation == 1 ? 1 : 0];
}

void flipOnBlowWith(World& w, std::size_t a, std::size_t v, std::uint8_t mode,
                    ReverseFlip reverse) {
  if (a >= w.entities.size() || v >= w.entities.size()) return;
  if (w.entities[a].Owner == 0 || w.entities[v].Owner == 0) return;
  rememberAttacker(w, a, v);
  turnHostile(w, w.entities[a].Owner, w.entities[v].Owner);
  if (mode == 1) {
    reverse(w, a, v);
  } else {
    turnHostile(w, w.entities[v].Owner, w.entities[a].Owner);
  }
}

void reverseHostileOnBlow(World& w, std::size_t a, std::size_t v) {
  turnHostile(w, w.entities[v].Owner, w.entities[a].Owner);
}

void reverseHostileOnAreaGate(World& w, std::size_t a, std::size_t v) {
  const std::uint32_t ao = w.entities[a].Owner;
  const std::uint32_t vo = w.entities[v].Owner;
  if (!relationSide(ao) || !relationSide(vo)) return;
  if ((w.relations.Byte(vo, ao) & (kRelationHostile | kRelationLocked)) != 0) return;
  Entity& e = w.entities[v];
  const std::int32_t h = e.AreaHitCount;
  const bool corpse = e.HP <= -10 && !e.Undying;
  if (h > 10 || e.HP < e.MaxHP / 2 || corpse) turnHostile(w, vo, ao);
  w.entities[v].AreaHitCount = exact::addWrap32(h, 1);
}

std::int32_t spreadFirstBlowValue(World& w, const BlowProfile&, std::size_t a) {
  const std::int32_t base = w.entities[a].DamageBase;
  const std::int32_t spread = w.entities[a].DamageSpread;
  const std::int32_t s = w.rng.uniform(spread);
  if (auto m = armMagnitude(w, a, kMaximumBlowArm); m && w.rng.uniform(100) < *m) {
    return exact::addWrap32(base, spread);
  }
  if (auto m = armMagnitude(w, a, kMinimumBlowArm); m && w.rng.uniform(100) < *m) return base;
  return exact::addWrap32(base, s);
}

std::int32_t effectsFirstBlowValue(World& w, const BlowProfile& rule, std::size_t a) {
  const std::int32_t base = w.entities[a].DamageBase;
  const std::int32_t spread = w.entities[a].DamageSpread;
  bool most = false;
  bool least = false;
  if (auto m = armMagnitude(w, a, kMaximumBlowArm)) most = w.rng.uniform(100) < *m;
  if (auto m = armMagnitude(w, a, kMinimumBlowArm)) least = w.rng.uniform(100) < *m;
  if (most) return exact::addWrap32(base, spread);
  if (least) return base;
  if (drawsSpread(rule, spread)) return exact::addWrap32(base, w.rng.uniform(spread));
  return base;
}

bool paidBeforeBlow(const World& w, const Entity& before) {
  if (Dead(before)) return false;
  if (!w.game.skillAward.standingVictim) return true;
  return before.HP > 0;
}

std::int64_t xpGain(std::int64_t amount, std::int32_t mind) {
  return mindGain(0, amount, mind);
}

Status payExperience(World& w, std::size_t a, std::size_t v, std::int64_t damage, bool paid) {
  if (damage <= 0 || !paid) return {};
  if (w.game.skillAward.victimPay == 1 && !computerControlledUnit(w, v)) return {};
  const Entity& e = w.entities[v];
  const std::int64_t worth = victimWorth(e);
  const std::int64_t award = worth * damage / (2 * std::int64_t{e.MaxHP}) + 1;
  VM_TRY(bool rose, awardSkill(w, a, 0, award, v));
  (void)rose;
  return {};
}

Status resolveBlow(World& w, std::size_t a, std::size_t v, CastObservation* observer) {
  const BlowProfile& rule = w.game.blow;
  {
    const Entity& A = w.entities[a];
    const Entity& V = w.entities[v];
    if (std::int32_t{A.Reach} < strikeDistance(A, V) || V.MaxHP < 1) return {};
  }
  using FirstValue = std::int32_t (*)(World&, const BlowProfile&, std::size_t);
  constexpr FirstValue kFirstValues[2] = {spreadFirstBlowValue, effectsFirstBlowValue};
  const std::int32_t base = kFirstValues[rule.draw == 1 ? 1 : 0](w, rule, a);
  const std::int32_t o = w.rng.uniform(200);
  const Entity before = w.entities[v];
  const Entity& A = w.entities[a];
  const bool rolled = std::int64_t{before.Defence} < std::int64_t{o} + A.ToHit - 100;
  const bool hit = A.AlwaysHits || rolled || o >= 190;
  const bool no_base = A.DamageBase == 0 && A.DamageSpread == 0;
  const bool has_secondary = A.SecondaryDamage.Base != 0 || A.SecondaryDamage.Spread != 0;
  const bool has_second = A.SecondBase != 0 || A.SecondSpread != 0;
  const bool landed = hit || (no_base && has_secondary);
  const std::int32_t slot = A.XPSlot;
  flipOnBlowWith(w, a, v, 0, blowReverse(w));
  if (!landed && !has_second) {
    resolveDamageAttribution(w, a, v, slot);
    reportPhysicalBlow(w, v, before);
    return weaponRiderApply(w, a, v, false, observer);
  }
  std::int64_t total = 0;
  if (landed) {
    std::int64_t b = base;
    if (!A.AlwaysHits && (b >= 1 || !rule.absorbsPositiveOnly)) b -= before.Absorption;
    total = std::max<std::int64_t>(b, 0);
    if (b > 0) total = reduced(total, mainReduction(A, before));
  }
  if (has_second) {
    std::int64_t d = A.SecondBase;
    if (drawsSpread(rule, A.SecondSpread)) d += w.rng.uniform(A.SecondSpread);
    const std::int64_t e = reduced(d, w.entities[v].Protection[1]);
    if (e > 0) total += e;
  }
  const Entity& A2 = w.entities[a];
  if (has_secondary && landed && (rolled || no_base)) {
    const SecondaryDamage& s = A2.SecondaryDamage;
    std::int64_t d = s.Base;
    if (drawsSpread(rule, s.Spread)) d += w.rng.uniform(s.Spread);
    const Entity& V = w.entities[v];
    std::int64_t f = V.Protection[std::min<std::size_t>(s.Selector, 4)];
    if (V.CurrentProfileBasis != 1 && !rule.signedProtection)
      f = std::clamp<std::int64_t>(f, 0, 100);
    const std::int64_t g = reduced(d, f);
    if (g > 0) total += g;
  }
  if (total <= 0) {
    resolveDamageAttribution(w, a, v, slot);
    reportPhysicalBlow(w, v, w.entities[v]);
    return weaponRiderApply(w, a, v, false, observer);
  }
  const Entity struck = w.entities[v];
  const bool paid = paidBeforeBlow(w, before);
  {
    Entity& V = w.entities[v];
    std::int64_t n = std::int64_t{V.HP} - total;
    constexpr std::int64_t kFloor = std::numeric_limits<std::int32_t>::min();
    if (n < kFloor) {
      n = V.Undying ? -32768 : kFloor;
    } else if (V.Undying && n < -32768) {
      n = -32768;
    }
    V.HP = static_cast<std::int32_t>(n);
    if (V.ActorLoad.Source.Class != 0) V.ActorLoad.Source.Stats[8] = exact::wrapUint16(V.HP);
  }
  reportPhysicalBlow(w, v, struck);
  VM_CHECK(clearFelled(w, v));
  resolveDamageAttribution(w, a, v, slot);
  const Entity& V = w.entities[v];
  if (V.HP < kBlowCutoff && !V.Undying) {
    if (rule.riderPastCutoff) return weaponRiderApply(w, a, v, false, observer);
    return {};
  }
  VM_CHECK(weaponRiderApply(w, a, v, V.Undying || V.HP > 0, observer));
  if (w.entities[v].HP >= kBlowCutoff) return payExperience(w, a, v, total, paid);
  return {};
}

}  // namespace vellmark::sim
