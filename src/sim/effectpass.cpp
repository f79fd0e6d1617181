// The world's own spell effects in the step: the walk over the area effects and the checks the
// byte form asks of them.
#include <algorithm>

#include "sim/areaeffects.h"
#include "sim/effectpass.h"
#include "sim/notyet.h"
#include "sim/spellformula.h"
#include "sim/tables.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::notAvailable;

bool areaHitCountsAsBlow(const World& w, const SpellRule& rule) {
  const AreaArmRow& row = areaArmOrEmpty(ArmID(rule));
  if (w.game.blowRelation == 1) return row.blow || !row.sparing;
  return row.blow;
}

std::optional<Error> savedWorldEffectsFault(const World&) {
  // The record carries no drivers yet, so there is nothing in it to disagree.
  return std::nullopt;
}

Status stepWorldSpellEffects(World& w, CastObservation* observer) {
  if (!w.effectOrder.empty() || w.savedSpellGraph || !w.deliveries.empty()) {
    return errs::fail(notAvailable("the world-effect order"));
  }
  if (w.effects.empty()) return {};
  w.effectWalking = true;
  const std::size_t n = w.effects.size();
  std::vector<bool> ended(n, false);
  Status st;
  for (std::size_t i = 0; i < n && st; ++i) {
    auto lives = tickCellEffect(w, i, observer);
    if (!lives) {
      st = errs::fail(std::move(lives.error()));
    } else {
      ended[i] = !*lives;
    }
  }
  w.effectWalking = false;
  if (!st) return st;
  std::vector<CellEffect> kept;
  kept.reserve(w.effects.size());
  for (std::size_t i = 0; i < w.effects.size(); ++i) {
    if (i >= n || !ended[i]) kept.push_back(std::move(w.effects[i]));
  }
  w.effects = std::move(kept);
  return {};
}

Status stepSavedWorldEffects(World& w, CastObservation* observer) {
  if (w.savedWorldEffects) return errs::fail(notAvailable("stepping game-form world effects"));
  return stepWorldSpellEffects(w, observer);
}

}  // namespace vellmark::sim
