// The world's own spell effects in the step and the checks the byte form asks of them.
#include <algorithm>

#include "sim/areaeffects.h"
#include "sim/effectpass.h"
#include "sim/fireball.h"
#include "sim/notyet.h"
#include "sim/projectiles.h"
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

Status stepSavedWorldEffects(World& w, CastObservation* observer) {
  VM_CHECK(stepWorldSpellEffects(w, observer));
  VM_CHECK(releaseDueBursts(w));
  stepProjectileDrivers(w);
  clearRetiredWorldEffectCarriers(w);
  return {};
}

}  // namespace vellmark::sim
