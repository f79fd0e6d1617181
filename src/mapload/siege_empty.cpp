// Siege hires take their actor definitions from spawn blocks, which are not built yet.
#include "errs/errs.h"
#include "mapload/siege.h"

namespace vellmark::mapload {

Result<SiegeDefinition> siegeDefinition(const data::Table*, const PartyMember&) {
  return errs::fail("mapload: siege hire definitions are not available yet");
}

}  // namespace vellmark::mapload
