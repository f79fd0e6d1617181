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

}  // namespace vellmark::sim
