// The route scratch: the label plane and lists of the searches and the per-cell occupancy
// counts, pooled per thread so that a steady tick allocates nothing and takes no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/world.h"

namespace vellmark::sim {

struct RouteScratch {
  std::vector<std::uint64_t> plane;    // label + 1 per cell; 0 = not reached
  std::vector<std::uint32_t> touched;  // plane entries written since the last reset
  std::vector<Cell> frontier;
  std::vector<Cell> next;
  std::vector<std::int32_t> occ;  // ground layer, then air layer
  std::int64_t cells = 0;
  // The world's motion epoch when the occupancy was counted.
  std::uint64_t motionEpoch = 0;
  bool missed = false;
  Cell sub;
  std::vector<Cell> route;  // the last search's route; reused to keep the tick allocation-free
};

using ScratchHandle = std::unique_ptr<RouteScratch>;

// A scratch of `cells` cells from this thread's pool (reset), or a new one. Its occupancy is
// left for the caller to fill.
ScratchHandle takeScratch(std::int64_t cells);
// Returns a scratch to this thread's pool.
void releaseRouteScratch(ScratchHandle s);

}  // namespace vellmark::sim
