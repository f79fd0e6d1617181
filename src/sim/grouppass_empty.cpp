// Outposts and the engage casts of mages before they are built: a world holding no outpost and
// a unit knowing no spell pass through.
#include "sim/grouppass.h"
#include "sim/groups.h"
#include "sim/notyet.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::notAvailable;

Status outpostPass(World& w) {
  if (!(w.outposts == Outposts{})) return errs::fail(notAvailable("the outpost pass"));
  return {};
}

// A unit that knows no spell has nothing to cast.
Result<bool> mageEngageCast(World& w, std::size_t unit, EntityID) {
  const Entity& e = w.entities[unit];
  if (e.KnownSpells == 0 && e.Book == Spellbook{}) return false;
  return errs::fail(notAvailable("engage casts of mages"));
}

}  // namespace vellmark::sim
