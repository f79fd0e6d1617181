// Building visits and structure use: which structures can be used at all, units visiting
// buildings (they leave the map and the step report names the visit) and coming out again, the
// games' rules for a shop used without a visit, and the mission's build rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "sim/world.h"

namespace vellmark::sim {

void SetBuildingVisits(World& w, bool visits, std::span<const EntityID> visitors);
bool VisitsBuildings(const World& w);

// The first building row of the profile for the kind, or null: visit class 0, town 0.
const BuildingKind* buildingKindOf(const GameProfile& g, std::uint16_t kind);

// Whether the structure can be used at all.
bool StructureUsable(const World& w, Structure s);

// Takes the unit into the building; the step report, when one is gathered, names the visit.
void enterBuilding(World& w, std::size_t row, VisitClass visit_class, const Structure& s);

// The profile's rule for a shop used without a visit; true when it handled the use.
bool useShop(World& w, std::size_t row, const Structure& s);

void SetBuildRules(World& w, bool hero_body_raise, int death_sack_cap,
                   std::optional<data::PathFinding> path, std::optional<data::Scanning> scan);
BuildRules BuildRulesOf(const World& w);

}  // namespace vellmark::sim
