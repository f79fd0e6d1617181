// Target choice: measuring and ranking the candidate victims of a unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "errs/errs.h"
#include "sim/profile.h"

namespace vellmark::sim {

struct Entity;
struct World;

// The distance in cells between the edges of two units' bodies, at least 1.
std::int32_t targetEdgeDistance(const Entity& a, const Entity& b);

// The candidate (an index) the chooser takes by `ranking`, or -1: 0 the engagement cost in
// `mode`, 1 the facing difference, 2 and 4 the edge distance within attack range then facing,
// 3 the edge distance with flyers first, 5 the first candidate an attack order sticks to.
Result<std::int64_t> chooseTarget(World& w, std::size_t chooser,
                                  std::span<const std::size_t> candidates, std::uint8_t mode,
                                  TargetRanking ranking);

}  // namespace vellmark::sim
