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

}  // namespace vellmark::sim
