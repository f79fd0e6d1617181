// Spell effects before the effect topic is built: a world without effects, flights or area
// costs passes through.
#include "sim/effectpass.h"
#include "sim/notyet.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::notAvailable;

Status stepSavedWorldEffects(World& w, CastObservation*) {
  if (w.savedWorldEffects) return errs::fail(notAvailable("stepping game-form world effects"));
  return {};
}

Status stepAttachedEffects(World& w) {
  if (!w.attached.empty()) return errs::fail(notAvailable("stepping attached effects"));
  return {};
}

Status prepareFlightRuns(World& w) {
  if (!(w.flightInputs == FlightInputs{})) return errs::fail(notAvailable("flight runs"));
  return {};
}

Status produceFlights(World& w, CastObservation*) {
  if (!(w.flightInputs == FlightInputs{}) || !w.savedProjectiles.empty()) {
    return errs::fail(notAvailable("producing flights"));
  }
  return {};
}

Status observeAdmissionFans(World& w, CastObservation*) {
  if (!w.deliveries.empty()) return errs::fail(notAvailable("observing spell deliveries"));
  return {};
}

Result<bool> unsafeUnorderedArea(const World&, std::size_t, std::size_t, const SpellRule&) {
  return errs::fail(notAvailable("weapon spell areas"));
}

}  // namespace vellmark::sim
