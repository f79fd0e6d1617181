// Target choice: measuring and ranking the candidate victims of a unit.
#pragma once

#include <cstdint>

namespace vellmark::sim {

struct Entity;

// The distance in cells between the edges of two units' bodies, at least 1.
std::int32_t targetEdgeDistance(const Entity& a, const Entity& b);

}  // namespace vellmark::sim
