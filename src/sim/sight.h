// Sight: the sight window tables that marching, target candidates, group sight and fog stamping
// read.
#pragma once

#include <cstdint>
#include <vector>

namespace vellmark::sim {

// A sight window of one radius: 41 x 41 cells around a unit, each a step in x and y and a cost.
struct SightCell {
  std::int8_t dx = 0;
  std::int8_t dy = 0;
  std::int32_t cost = 0;
};
struct SightWindow {
  std::vector<SightCell> cells;  // 41 * 41 when built
};

// The sight window tables of a radius (1..8).
SightWindow buildSightTables(std::int32_t radius);

}  // namespace vellmark::sim
