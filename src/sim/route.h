// Route searches of the world: the canonical search (routing mode 0) and the dispatcher.
#pragma once

#include <cstdint>
#include <vector>

#include "data/terrainmap.h"
#include "sim/scratch.h"
#include "sim/world.h"

namespace vellmark::sim {

// The path-finding settings of the world, or the defaults.
data::PathFinding pathFinding(const World& w);

// Budget class of a long search: 3 for a large unit, 2 for a computer-controlled one, else 1.
int farBudgetFor(const World& w, std::size_t row);

// A route from the unit at `row` toward (target_x, target_y) into `out`; see the search
// arguments in route.cpp. On return the scratch's `missed` is set when the target itself was
// not reached, and `sub` names the cell the search settled for.
bool canonicalRoute(const World& w, RouteScratch& s, std::size_t row, bool with_occupancy,
                    std::int64_t radius, int kind, int settle, std::int32_t target_x,
                    std::int32_t target_y, std::vector<Cell>& out);

// The world's route search: the canonical search unless the routing mode is 1.
bool searchRoute(const World& w, RouteScratch& s, std::size_t row, bool with_occupancy,
                 std::int64_t radius, int kind, int settle, std::int32_t target_x,
                 std::int32_t target_y, std::vector<Cell>& out);

// How many searches this thread has run; the benchmark reports it.
std::uint64_t routeSearchCount();

}  // namespace vellmark::sim
