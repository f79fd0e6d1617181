// The game-form group table before its topic is built: a world never builds one.
#include "sim/groups.h"
#include "sim/notyet.h"
#include "sim/world.h"

namespace vellmark::sim {

Result<SavedGroupState> constructedGroups(const World&, bool) {
  return errs::fail(detail::notAvailable("building the game-form group table"));
}

// Nothing is built as constructed yet, so a table a world holds came from elsewhere.
bool groupsAsConstructed(const World&) {
  return false;
}

// A world without a game-form group table keeps no groups for created units.
Status groupCreatedActor(World& w, std::size_t, std::int32_t, std::int32_t, std::uint32_t,
                         const SavedGroupReference&, bool) {
  if (w.savedGroups) return errs::fail(detail::notAvailable("game-form groups of created units"));
  return {};
}

}  // namespace vellmark::sim
