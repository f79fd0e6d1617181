// Game-form cells before their topic is built: a world without game-form cell planes passes
// through, one with them is refused.
#include "sim/notyet.h"
#include "sim/savedcells.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::notAvailable;

Status createSavedCell(World& w, std::uint16_t) {
  if (w.savedCellPlanes) return errs::fail(notAvailable("creating game-form cells"));
  return {};
}

Status recomputeSavedCell(World& w, std::uint16_t) {
  if (w.savedCellPlanes) return errs::fail(notAvailable("recomputing game-form cells"));
  return {};
}

Result<bool> deleteEmptySavedCell(World& w, std::uint16_t) {
  if (w.savedCellPlanes) return errs::fail(notAvailable("deleting game-form cells"));
  return false;
}

std::string savedCellRecomputeIssue(const World& w, std::uint16_t) {
  if (w.savedCellPlanes) return notAvailable("recomputing game-form cells").message();
  return {};
}

}  // namespace vellmark::sim
