// Presence on the map: taking a unit off the map and putting it back, placing a unit at a cell
// (the one placement used when a unit is created, leaves a building, returns or is summoned) and
// searching for a free cell near a wanted one.
//
// While a slot table is in force (game-form cell planes, or cell records holding nothing but
// slot keys and no game-form motion), units entering and leaving the map take and give up their
// game-form cell slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/world.h"

namespace vellmark::sim {

// Whether a slot table is in force.
bool cellSlotsKept(const World& w);
// The unit's slots given up at its cell, and taken there (the occupation's issue, or empty).
void leavePresenceCells(World& w, std::size_t row);
std::string_view enterPresenceCells(World& w, std::size_t row);

// An explicit traversal that lists the on-map actors in identity order says no more than an
// absent one: when the traversal was absent before a change, it is made absent again, so that the
// byte form, which writes the order only when it differs, stays as it was.
void settleTraversal(World& w, bool was_implicit);

// False when the unit is off the map already.
bool takeOffMap(World& w, std::size_t row);
// False when the unit is on the map or no place was found: two attempts at its own cell, then
// placeNear around it.
bool returnToMap(World& w, std::size_t row);
// Random attempts with spread 3 around the cell, then the 3 x 3 square.
bool placeNear(World& w, std::size_t row, std::int32_t x, std::int32_t y);
// Puts the unit with its footprint at the cell, on the map and in the traversal order.
bool placeAt(World& w, std::size_t row, std::int32_t x, std::int32_t y);
// Up to d*d/2+2 drawn cells around (x, y), each offset uniform(d) - d/2.
bool tryAttempts(World& w, std::size_t row, std::int32_t x, std::int32_t y, std::int32_t spread);
// Every cell of the square of half-side spread/2, columns outer, rows inner.
bool trySquare(World& w, std::size_t row, std::int32_t x, std::int32_t y, std::int32_t spread);
// Appends the unit to the actor traversal, bringing it onto the map when asked; a traversal that
// then lists the on-map actors in identity order stays implicit.
void enterTraversal(World& w, std::size_t row, bool onto_map);
// The rows of a script group's members, in the order of its resolved group: -1 for a member that
// has left the unit list; empty when the group does not resolve.
std::vector<std::int64_t> groupMembers(const World& w, std::uint32_t group);
// Whether the unit could stand at the cell.
bool placeFree(const World& w, std::size_t row, std::int32_t x, std::int32_t y);

// The cell of the map nearest (x, y) by squared distance at which the unit could stand; rows
// top to bottom, columns left to right, the first of equally near cells winning.
std::optional<Cell> nearestOpenCell(const World& w, std::size_t row, std::int32_t x,
                                    std::int32_t y);

}  // namespace vellmark::sim
