// Spell casting before the casting topic is built: a world without casts passes through.
#include <algorithm>

#include "sim/casting.h"
#include "sim/escorts.h"
#include "sim/notyet.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::notAvailable;

const ScrollCast* unqueuedScrollOf(const World& w, EntityID caster) {
  auto it = std::lower_bound(w.scrollCasts.begin(), w.scrollCasts.end(), caster,
                             [](const ScrollCast& s, EntityID id) { return s.Caster < id; });
  return it != w.scrollCasts.end() && it->Caster == caster && !it->Queued ? &*it : nullptr;
}

Result<UnitSet> stepScrollCasts(World& w, CastObservation*, const UnitSet&) {
  if (!w.scrollCasts.empty()) return errs::fail(notAvailable("stepping scroll casts"));
  return UnitSet{};
}

Status drainControlSpirit(World&) {
  return {};
}

Result<bool> queueControlSpirit(World&, std::size_t, std::size_t) {
  return errs::fail(notAvailable("queued raises"));
}

Result<bool> beginScroll(World&, std::size_t, const Command&) {
  return errs::fail(notAvailable("reading a scroll"));
}

Status dropRetainedCast(World& w, std::size_t unit) {
  const BookCast* b = bookCastOf(w, w.entities[unit].ID);
  if (b == nullptr || !b->Retained) return {};
  return errs::fail(notAvailable("retained casts"));
}

Result<bool> cancelScroll(World& w, std::size_t index) {
  const EntityID id = w.entities[index].ID;
  if (std::any_of(w.scrollCasts.begin(), w.scrollCasts.end(),
                  [&](const ScrollCast& s) { return s.Caster == id; })) {
    return errs::fail(notAvailable("cancelling a scroll"));
  }
  return true;
}

}  // namespace vellmark::sim
