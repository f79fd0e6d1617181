// Structures cut into placed 32 x 32 tiles: fixed-size buildings with the overhang above their
// footprint, nine-tile bridges, and each tick's animation and ruin frames.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "render/terrain/art.h"
#include "render/terrain/composite.h"
#include "render/terrain/placement.h"
#include "render/terrain/statics.h"

namespace vellmark::terrain {

struct StructurePlacementCounts {
  std::int64_t Drawn = 0, NoClass = 0, Undrawable = 0, VariableSize = 0;
  friend bool operator==(const StructurePlacementCounts&,
                         const StructurePlacementCounts&) = default;
};
struct StructureCellCounts {
  std::int64_t Strips = 0, Frames = 0, Overhang = 0, Outside = 0;
  friend bool operator==(const StructureCellCounts&, const StructureCellCounts&) = default;
};
struct StructureCounts {
  StructurePlacementCounts Placements;
  StructureCellCounts Cells;
  std::array<std::string, 2> CensusLines() const;
};

struct StructureBuild {
  std::vector<StructurePlacement> Placements;  // by row, right to left within a row
  std::vector<std::int64_t> Animated;
  StructureCounts Counts;
};

// Tiles in the base image of a class.
std::int64_t GridCells(const StructureClass& c);
StructureBuild StructurePlacements(const StructureSet* set, const Lift& lift, std::int64_t originY,
                                   const Grid& grid);
std::int64_t SelectStructureFrame(const StructureClass* c, std::int64_t gridIndex,
                                  std::uint32_t tick, bool animate, bool destroyed);
const std::vector<StructurePlacement>& AnimateStructureStates(
    std::vector<StructurePlacement>& scratch, const std::vector<StructurePlacement>& base,
    std::span<const std::int64_t> animated, std::uint32_t tick, bool animate, bool allRuined,
    const std::map<std::uint32_t, bool>& ruined);
std::vector<std::int64_t> VariableSizeIDs(const StructureSet* set);

}  // namespace vellmark::terrain
