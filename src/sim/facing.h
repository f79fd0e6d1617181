// Turning toward units, structures and cells, the idle look-around, and the start facings of
// a mission's units.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "sim/world.h"

namespace vellmark::sim {

struct FinePoint;
// The fine point of a unit's footprint centre.
FinePoint moverFinePoint(const Entity& e);
std::int32_t headingBetween(const World& w, std::size_t a, std::size_t b);
std::int32_t structureHeading(const World& w, std::size_t row, const Structure& s);

bool turnToActor(World& w, std::size_t row, std::size_t other);
bool turnToStructure(World& w, std::size_t row, const Structure& s);
bool turnToCell(World& w, std::size_t row, std::int32_t x, std::int32_t y);
bool turnToCastAim(World& w, std::size_t row, EntityID target, bool at_cell, std::int32_t x,
                   std::int32_t y);

// The random look-around of a unit standing idle.
void stepIdleTurn(World& w, std::size_t row);

// A draw of 0..128 for a unit's start facing.
std::int32_t constructorFacingDraw(Rng& g, EntityID id);
// Sets the start facings of a new mission's units: a draw per unit (and per unit the border
// withdrawal removed, at `extra` positions), or the map's facing index where it gives one.
void ConstructPlacementFacings(World* w, Rng* g, const std::vector<std::size_t>& extra,
                               const std::map<EntityID, std::uint8_t>& facings);

}  // namespace vellmark::sim
