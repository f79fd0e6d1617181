// Group commands of players and the engine: new command groups, stances, patrols, group moves
// and the formation march that spreads a destination over a group's members.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;
struct Entity;

// A cell clamped into the map: below 0 (or on a side of 0) gives 0, beyond it the last cell.
struct MapCell {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
MapCell clampToMap(const World& w, std::int64_t x, std::int64_t y);

// Each unit patrols between its cell and (x, y) in a new command group of order 0.
Status commandPatrol(World& w, std::span<const std::size_t> rows, std::int32_t x, std::int32_t y);
// The formation march of the units to (x, y), through the group of the first unit when the
// table holds formations.
Status issueGroupDestination(World& w, std::span<const std::size_t> rows, std::int32_t x,
                             std::int32_t y);
// The formation march within the group at `group` of the table (none: no group).
Status issueSavedGroupDestination(World& w, std::optional<std::size_t> group,
                                  std::span<const std::size_t> rows, std::int32_t x,
                                  std::int32_t y);

// The formation mode of a player slot: 0 none, 1 formation, 2 only while gathered.
std::uint8_t FormationMode(const World& w, std::uint32_t slot);
bool modeInFormation(std::uint8_t mode, std::span<const Entity> units,
                     std::span<const std::size_t> rows, std::int32_t cx, std::int32_t cy);
// The slowest of the units' own speeds, at most 250.
std::uint8_t groupMinSpeed(std::span<const Entity> units, std::span<const std::size_t> rows);

}  // namespace vellmark::sim
