// Spell deliveries and unit effects before the spell effects topic is built: every call is
// refused with a worded error, so a cast that needs them fails instead of landing half.
#include "sim/notyet.h"
#include "sim/spelldeliveries.h"
#include "sim/spells.h"
#include "sim/tick.h"

namespace vellmark::sim {

using detail::notAvailable;

Result<bool> queuePointDelivery(World&, std::int64_t, std::size_t, std::int32_t, const SpellRule&) {
  return errs::fail(notAvailable("spell deliveries"));
}

Result<bool> attachEffect(World&, EntityID, EntityID, std::uint8_t, std::int32_t, std::uint16_t,
                          std::uint8_t, const SpellRule&) {
  return errs::fail(notAvailable("attaching spell effects"));
}

Result<bool> applyEffectDelta(World&, std::size_t, std::uint8_t, std::int32_t, const SpellRule&) {
  return errs::fail(notAvailable("one-time spell effects"));
}

Result<CastRefusal> areaLandingRefusal(const World&, std::int32_t, std::int32_t, std::int32_t,
                                       const SpellRule& rule) {
  if (!rule.Area) return CastRefusal{};
  return errs::fail(notAvailable("area spell landings"));
}

Result<bool> landArea(World&, std::int32_t, EntityID, bool, std::int32_t, std::int32_t,
                      std::int32_t, std::int32_t, CastObservation*, const SpellRule&) {
  return errs::fail(notAvailable("area spell landings"));
}

Result<bool> landAreaAimed(World&, EntityID, std::int32_t, EntityID, std::int32_t, std::int32_t,
                           std::int32_t, std::int32_t, std::uint8_t, CastObservation*,
                           const SpellRule&) {
  return errs::fail(notAvailable("area spell landings"));
}

Result<std::vector<CellPoint>> applyPrismaticItem(World&, std::size_t, std::size_t, std::int32_t,
                                                  bool, const SpellRule&) {
  return errs::fail(notAvailable("prismatic rays"));
}

}  // namespace vellmark::sim
