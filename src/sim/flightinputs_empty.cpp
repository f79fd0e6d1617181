// Flight inputs before flights are built: a mission that has some is refused in words.
#include "sim/flightinputs.h"
#include "sim/notyet.h"

namespace vellmark::sim {

Status SetFlightInputs(World&, const data::FlightInputs&) {
  return errs::fail(detail::notAvailable("setting flight inputs"));
}

}  // namespace vellmark::sim
