// The engage cast of a computer mage: instead of closing in for a blow, a mage of an engaging
// group draws one of the book spells it knows and can pay for, and starts, arms or queues it at
// its target.
#include <cstdint>
#include <vector>

#include "sim/bookcasts.h"
#include "sim/castadmission.h"
#include "sim/casting.h"
#include "sim/creatureaim.h"
#include "sim/creaturecasts.h"
#include "sim/grouppass.h"
#include "sim/players.h"
#include "sim/spells.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

// The spell a mage falls back to when nothing else fits, in the game that allows it.
constexpr std::uint16_t kFallbackSpell = 28;
constexpr std::uint16_t kLastEngageSpell = 28;
// A clever mage (this mind or more) holds back in this many passes out of 100.
constexpr std::int32_t kHoldBackMind = 60;
constexpr std::int64_t kHoldBackPercent = 30;

// The book spells the mage may throw at an enemy, in table order.
std::vector<std::uint16_t> engageCandidates(const World& w, const Entity& e) {
  std::vector<std::uint16_t> out;
  for (const SpellRule& row : w.spells) {
    if (row.ID < 1 || row.ID > kLastEngageSpell) continue;
    const auto [rule, ok] = BookRuleFor(e, row);
    if (!ok || rule.Defensive || !bookAffords(e, rule)) continue;
    if (!knowsBookSpell(e, row.ID) || !ruleApplies(rule)) continue;
    out.push_back(static_cast<std::uint16_t>(row.ID));
  }
  return out;
}

// A mage that does not cast lets go of an approach it no longer owns.
Result<bool> declineCast(World& w, std::size_t unit, const CastRequest& request) {
  VM_TRY(const bool owned, castOwned(w, request));
  if (!owned) {
    VM_CHECK(dropCastApproach(w, unit));
  }
  return false;
}

}  // namespace

Result<bool> mageEngageCast(World& w, std::size_t unit, EntityID target) {
  {
    const Entity& e = w.entities[unit];
    if (!computerControlledUnit(w, e) || e.MaxMana <= 0) return false;
  }
  CastRequest request{.Kind = castByMage,
                      .Caster = static_cast<std::int64_t>(unit),
                      .Target = target,
                      .Victim = target};
  if (castRecoveryRefuses(w, request)) return false;
  if (w.entities[unit].Mind >= kHoldBackMind &&
      std::int64_t{w.rng.raw()} * 100 / 32768 < kHoldBackPercent) {
    return declineCast(w, unit, request);
  }

  const Entity& e = w.entities[unit];
  const std::vector<std::uint16_t> candidates = engageCandidates(w, e);
  std::uint16_t spell = 0;
  if (!candidates.empty()) {
    const std::int64_t n = static_cast<std::int64_t>(candidates.size());
    spell = candidates[static_cast<std::size_t>(n * w.rng.raw() / 32768)];
  } else if (!w.game.bookWalkNoFallback && knowsBookSpell(e, kFallbackSpell)) {
    spell = kFallbackSpell;
  } else {
    return declineCast(w, unit, request);
  }

  request.Spell = spell;
  VM_TRY(const bool owned, castOwned(w, request));
  if (owned) return false;
  VM_CHECK(dropCastApproach(w, unit));
  const CastAim aim = victimAimOperands(w, target);
  if (!aim.Ok) return false;
  request.Target = aim.Target;
  request.X = aim.X;
  request.Y = aim.Y;
  request.AtCell = aim.AtCell;

  VM_TRY(CastRefusal refusal, castRefusal(w, false, request));
  if (refusal.Admits()) {
    return startEngageCast(w, unit, target, aim.Target, aim.X, aim.Y, aim.AtCell, spell);
  }
  if (refusal.Kind == CastRefusalKind::TargetOutOfRange ||
      refusal.Kind == CastRefusalKind::CellOutOfRange) {
    VM_TRY(refusal, castRefusal(w, true, request));
  }
  if (refusal.Admits() || castStrikeWaits(w, refusal, request)) {
    return armCreatureCast(w, unit, target, aim.Target, aim.X, aim.Y, aim.AtCell, spell);
  }
  if (refusal.Kind != CastRefusalKind::InsufficientMana) return false;
  const std::int64_t t = indexOfEntity(w.entities, target);
  if (t < 0) return false;
  const Entity& victim = w.entities[static_cast<std::size_t>(t)];
  const BookCast cast{.Caster = w.entities[unit].ID,
                      .Target = target,
                      .Spell = spell,
                      .X = victim.X,
                      .Y = victim.Y,
                      .Retained = true};
  standForCreatureCast(w, unit);
  return queueBookCast(w, cast);
}

}  // namespace vellmark::sim
