// The worded refusal of a service whose topic is not built yet, for the empty-data paths: a
// world holding none of the topic's state passes through them, one that holds some is refused.
#pragma once

#include <string>
#include <string_view>

#include "errs/errs.h"

namespace vellmark::sim::detail {

inline Error notAvailable(std::string_view what) {
  return Error("sim: " + std::string(what) + " is not available yet");
}

}  // namespace vellmark::sim::detail
