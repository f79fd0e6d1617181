// Sprites placed on the map in world pixels of the flat map: statics, units and sacks in one
// record, structure tiles in another. Builders of these lists never fail: they count and skip
// what they cannot place.
#pragma once

#include <cstdint>

#include "render/terrain/art.h"

namespace vellmark::terrain {

struct Point {
  std::int64_t X = 0;
  std::int64_t Y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Order among the sprites of one row: the view gives living units 1, dead units -1, sacks 0.
using DepthTie = std::int8_t;

struct StaticPlacement {
  Point Cell;     // column, row the sprite stands on
  Point TopLeft;  // world pixel of the frame's top-left corner
  Point Anchor;   // from TopLeft to the sprite's ground point
  const StaticFrame* Frame = nullptr;
  const StaticClass* Class = nullptr;  // absent for units and sacks
  bool Mirror = false;
  terrain::DepthTie DepthTie = 0;
};

struct StructurePlacement {
  std::uint32_t StructureID = 0;
  Point Cell;
  Point TopLeft;
  std::int64_t GridIndex = 0;
  const StructureClass* Class = nullptr;
  const StaticFrame* Frame = nullptr;
};

}  // namespace vellmark::terrain
