// The JSON form of a recorded draw call, for diagnostics: every field under its own name,
// colours as {"R","G","B","A"}, points as {"X","Y"}, the glyph inline; Scale left out when 0.
#pragma once

#include <string>

#include "render/text/capture.h"

namespace vellmark::text {

std::string DrawCallJSON(const DrawCall& call);

}  // namespace vellmark::text
