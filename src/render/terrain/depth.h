// The back-to-front order of everything on the map: structure tiles and statics merged once
// into the plane order, then each frame the units and sacks merged into it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "render/terrain/placement.h"

namespace vellmark::terrain {

struct PlaneRef {
  bool Structure = false;  // else a static placement
  std::int64_t Index = 0;
  friend bool operator==(const PlaneRef&, const PlaneRef&) = default;
};

enum class PlaneKind : std::uint8_t { Static = 0, Structure = 1, Unit = 2, Sack = 3 };

struct DepthRef {
  PlaneKind Kind = PlaneKind::Static;
  std::int64_t Index = 0;
  friend bool operator==(const DepthRef&, const DepthRef&) = default;
};

// Structures as built (by row, right to left within a row), statics row by row.
std::vector<PlaneRef> PlaneOrder(std::span<const StructurePlacement> structures,
                                 std::span<const StaticPlacement> statics);
// Reuses the scratch list's storage when it is large enough.
std::vector<DepthRef> DepthOrder(std::vector<DepthRef> scratch, std::span<const PlaneRef> plane,
                                 std::span<const StructurePlacement> structures,
                                 std::span<const StaticPlacement> statics,
                                 std::span<const StaticPlacement> units,
                                 std::span<const StaticPlacement> sacks);

}  // namespace vellmark::terrain
