// Buildings of the second game that cast by themselves, and their byte-form section.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "errs/errs.h"
#include "sim/spells.h"

namespace vellmark::sim {

struct World;

// Hands the map's casters to the world: active in a game whose buildings cast, else kept as
// authored data that never acts.
void DeclareBuildingCasters(World& w, std::vector<BuildingCaster> casters);
// A copy of the active casters.
std::vector<BuildingCaster> BuildingCasters(const World& w);
bool BuildsCasters(const World& w);

// Section 135: the active casters.
Result<std::vector<std::uint8_t>> appendBuildingCasters(const World& w,
                                                        std::vector<std::uint8_t> form);
Status unmarshalBuildingCasters(World& w, std::span<const std::uint8_t> form, bool proven);

}  // namespace vellmark::sim
