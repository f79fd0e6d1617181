// The map's scenery as placed sprites: one placement per static object cell, standing on the
// cell centre, and their animated copies each tick around fixed ground points.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "render/terrain/art.h"
#include "render/terrain/composite.h"
#include "render/terrain/placement.h"

namespace vellmark::terrain {

struct StaticCounts {
  std::int64_t Placed = 0;
  std::int64_t NoClass = 0;
  std::int64_t NoFrame = 0;
  std::int64_t Animated = 0;
  friend bool operator==(const StaticCounts&, const StaticCounts&) = default;
};

// The height in pixels a sprite on a cell is raised by; absent for the flat view.
using Lift = std::function<std::int64_t(std::int64_t column, std::int64_t row)>;
using CellTest = std::function<bool(std::int64_t column, std::int64_t row)>;

struct StaticBuild {
  std::vector<StaticPlacement> Placements;
  StaticCounts Counts;
  std::vector<std::int64_t> Animated;  // positions in Placements
};

// Frame-anchor rule shared by statics, units and shadows: the class's ground point moved by
// half the difference between the frame's size and the nominal size.
Point FrameAnchor(std::int64_t width, std::int64_t height, std::int64_t centerX,
                  std::int64_t centerY, const StaticFrame& f);

StaticBuild StaticPlacements(const StaticSet* set, const Lift& lift, std::int64_t originY,
                             bool animateAll, const Grid& grid);
bool ObjectCycleOpen(std::int64_t column, std::int64_t row, std::int64_t timelineLength, bool force,
                     const Grid& grid);
// The placements for this tick: the base list itself when nothing visible animates, else the
// scratch list refilled.
const std::vector<StaticPlacement>& animateStatics(std::vector<StaticPlacement>& scratch,
                                                   const std::vector<StaticPlacement>& base,
                                                   std::span<const std::int64_t> animated,
                                                   std::uint32_t tick, bool animate,
                                                   const CellTest& visible);
void animateStatic(StaticPlacement& p, std::uint32_t tick, bool useIndex, bool useTimeline);

}  // namespace vellmark::terrain
