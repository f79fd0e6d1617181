// Spell deliveries and unit effects before the spell effects topic is built: every call is
// refused with a worded error, so a cast that needs them fails instead of landing half.
#include "sim/notyet.h"
#include "sim/spelldeliveries.h"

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

}  // namespace vellmark::sim

#include "sim/spelleffect.h"
#include "sim/world.h"

namespace vellmark::sim {

// Kill credit by spell belongs to combat's kill credits; a hit without a caster credits nobody.
Status pointAttribution(World& w, std::int64_t caster, std::int64_t, const SpellRule&) {
  if (caster < 0 || caster >= static_cast<std::int64_t>(w.entities.size())) return {};
  return errs::fail(detail::notAvailable("kill credit by spell"));
}

Status areaAttribution(World& w, std::int64_t caster, std::int64_t, const SpellRule&) {
  if (caster < 0 || caster >= static_cast<std::int64_t>(w.entities.size())) return {};
  return errs::fail(detail::notAvailable("kill credit by area spell"));
}

}  // namespace vellmark::sim
