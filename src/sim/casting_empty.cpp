// Spell casting before the casting topic is built: a world without casts passes through.
#include <algorithm>

#include "sim/casting.h"
#include "sim/escorts.h"
#include "sim/notyet.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::notAvailable;

Status drainControlSpirit(World&) {
  return {};
}

Result<bool> queueControlSpirit(World&, std::size_t, std::size_t) {
  return errs::fail(notAvailable("queued raises"));
}

Status dropRetainedCast(World& w, std::size_t unit) {
  const BookCast* b = bookCastOf(w, w.entities[unit].ID);
  if (b == nullptr || !b->Retained) return {};
  return errs::fail(notAvailable("retained casts"));
}

}  // namespace vellmark::sim
