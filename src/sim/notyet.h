// The worded refusal of a service whose topic is not built yet, for the empty-data paths: a
// world holding none of the topic's state passes through them, one that holds some is refused.
#pragma once

#include <string_view>

#include "errs/errs.h"

namespace vellmark::sim::detail {

// The kind of every such refusal, for callers that go on without the service.
inline constexpr errs::Kind ErrNotAvailable{"sim: a service is not available yet"};

// "sim: <what> is not available yet", of kind ErrNotAvailable.
Error notAvailable(std::string_view what);

}  // namespace vellmark::sim::detail
