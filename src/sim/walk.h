// Walking units: the movement pass of the tick, move goals, single cell steps and step rates.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "data/terrainmap.h"
#include "sim/occupancy.h"
#include "sim/scratch.h"
#include "sim/world.h"

namespace vellmark::sim {

// One chance for every unit to move: finish a stride, pursue, use a structure or walk toward
// its move goal. The tick hands in the scratch it took with tickRouteScratch.
Status movementPass(World& w, RouteScratch& s);

void attachMoveOrder(World& w, std::size_t row, std::int32_t x, std::int32_t y, bool pickup);
void clearOrder(World& w, std::size_t row);
bool restAt(World& w, RouteScratch& s, std::size_t row);
// The next waypoint of the long route, when its first cells are open and it is near.
std::optional<Cell> subGoal(const World& w, const RouteScratch& s, std::size_t row);

struct RouteGoal {
  std::int64_t index = 0;
  bool at_end = false;
};
// Which cell of a route to aim the next short search at.
RouteGoal routeEndGoal(const data::PathFinding& path, std::int32_t x, std::int32_t y,
                       const std::vector<Cell>& route);
std::int64_t walkGoalIndex(const World& w, const Entity& e, const std::vector<Cell>& route);

enum StepAnswer : int { StepTurning = 0, StepBlocked = 1, StepTaken = 2 };
// Tries one step into an adjacent cell.
int advanceStep(World& w, RouteScratch& s, std::size_t row, std::int32_t x, std::int32_t y,
                bool keep_facing);
// Settles a stride in flight after its transit was decremented.
void payStride(World& w, RouteScratch& s, std::size_t row);

struct Rate {
  std::int32_t rate = 0;
  std::int32_t ticks = 0;
};
Rate stepRate(World& w, std::int32_t from_x, std::int32_t from_y, std::int32_t to_x,
              std::int32_t to_y, bool cost_flag, std::size_t row);
struct StepRateAnswer {
  std::int32_t rate = 0;
  std::int32_t ticks = 0;
  bool adjacent = false;
  bool ok = false;
};
StepRateAnswer StepRate(World& w, EntityID id, std::int32_t x, std::int32_t y);
std::uint8_t GroupRateTerm(const World& w, EntityID id);
struct SpeedAnswer {
  std::int32_t speed = 0;
  bool ok = false;
};
SpeedAnswer RateSpeed(const World& w, EntityID id);
std::int32_t aloneSpeed(const Entity& e);
bool rated(const Entity& e);
void clearTransit(Entity& e);

// The fine point of a unit: its stride's point while one is under way, else its cell centre.
struct FinePoint;
FinePoint unitFinePoint(const Entity& e);
// Heading from the unit's fine point to the centre of a cell, in the eight directions.
std::uint8_t stepHeading(const Entity& e, std::int32_t x, std::int32_t y);
bool turnToStep(World& w, std::size_t row, std::int32_t x, std::int32_t y);

}  // namespace vellmark::sim
