// The first game's terrain movement costs and route-search budgets from world/data/map.reg,
// over the engine's defaults, with the two settings the route search cannot take refused.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "errs/errs.h"

namespace vellmark::data {

// The route search's budgets.
struct PathFinding {
  std::int32_t StaticScanAhead = 5;
  std::int32_t DynamicScanAhead = 3;
  std::int32_t StaticRefreshRate = 16;
  std::int32_t DynamicRefreshRate = 32;
  std::int32_t SpeedMultiplier = 8;
  std::int32_t DynamicByStaticLookup = 3;
  std::int32_t StaticIsntNeeded = 5;

  friend bool operator==(const PathFinding&, const PathFinding&) = default;
};

struct Scanning {
  std::int32_t ScanShift = 7;

  friend bool operator==(const Scanning&, const Scanning&) = default;
};

struct MapRegistry {
  // Entry 0 is never read from the registry; 1 to 10 are land, grass, flowers, sand, cracked
  // earth, stones, savanna, mountain, water and road.
  std::array<std::uint8_t, 11> Costs = {255, 8, 8, 9, 14, 6, 12, 11, 16, 8, 6};
  PathFinding Path;
  Scanning Scan;

  friend bool operator==(const MapRegistry&, const MapRegistry&) = default;
};

// The costs and budgets of a map registry's bytes; what it lacks keeps the defaults.
Result<MapRegistry> OriginalMapRegistry(std::span<const std::uint8_t> bytes);

}  // namespace vellmark::data
