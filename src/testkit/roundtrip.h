// Whether a world's byte form reads back into a world that writes the same bytes.
#pragma once

#include <string>

#include "sim/world.h"

namespace vellmark::testkit {

// Empty when the world writes, its form reads back over a copy of it, and the copy writes the
// same bytes; otherwise the step that failed and why.
std::string roundTripFault(const sim::World& w);

}  // namespace vellmark::testkit
