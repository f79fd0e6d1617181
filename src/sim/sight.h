// Sight: what a unit sees, marched ring by ring over a 41 x 41 window around it. One march gives
// the AI sight planes (what units and sides can see, for decisions) and the fog planes (what a
// player's units reveal, for the display).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vellmark::sim {

struct World;
struct Entity;

inline constexpr std::int32_t kSightSide = 41;
inline constexpr std::int32_t kSightHalf = 20;
inline constexpr std::size_t kSightCells = 41 * 41;
// Ring 20 lies in the window but is never marched.
inline constexpr std::int32_t kSightRings = 19;

// The window offset (dx, dy) in -20..20 as an index.
constexpr std::size_t sightIndex(std::int32_t dx, std::int32_t dy) {
  return static_cast<std::size_t>((dy + kSightHalf) * kSightSide + (dx + kSightHalf));
}

// Per window offset: the step back toward the centre (to the offset whose budget it inherits)
// and the length of one step along the ray, in 1/2^scale cell.
struct SightWindowTables {
  std::array<std::int8_t, kSightCells> stepX{};
  std::array<std::int8_t, kSightCells> stepY{};
  std::array<std::int32_t, kSightCells> cost{};
};

// The tables of a scale (1..8).
SightWindowTables buildSightTables(std::int32_t scale);

// The budgets of one march; above zero is seen.
using SightBudgets = std::array<std::int32_t, kSightCells>;

// A plane of one byte per map cell, row-major; non-zero is seen.
using SightPlane = std::vector<std::uint8_t>;

// Which cells a march may see through.
using SightAdmits = bool (*)(const World& w, std::size_t cell, std::int32_t x, std::int32_t y);

struct SightProfile {
  const SightWindowTables* tables = nullptr;
  std::int32_t scale = 7;
  SightAdmits admits = nullptr;
  // Take the scale and tables from the world's scan shift instead.
  bool usesScanShift = false;
};

// AI sight: cells outside the map's border ring, at the world's scan scale.
const SightProfile& aiSight();
// Fog sight: cells at least 7 from the left and top edges and 8 from the right and bottom.
const SightProfile& fogSight();

// Marches from (x, y) with a starting budget in 8.8 fixed-point cells into `window` (cleared
// first) and, when `mark` is given, marks the seen cells of the plane 1.
void marchInto(const World& w, const SightProfile& p, SightPlane* mark, SightBudgets& window,
               std::int32_t x, std::int32_t y, std::int32_t budget);

// The union of the marches of the listed units (indices) at their scan ranges.
SightPlane groupSight(const World& w, const SightProfile& p, std::span<const std::size_t> units);
// The AI sight plane of the listed units, with their attack notices stamped on it.
SightPlane membersSight(const World& w, std::span<const std::size_t> units, bool bump_notices);
// The AI sight plane of one unit; all zero for an index outside the list or a unit not alive.
SightPlane actorSight(const World& w, std::size_t unit);

// The unit's sight for fog, in 8.8 fixed point.
std::uint16_t SightWord(const Entity& e, bool humanoid);
// Stamps the unit's fog into the plane when it belongs to `player`.
void fogStamp(const World& w, SightPlane& plane, std::uint32_t player, const Entity& e);
// The fog plane of all units of a player, and of those of them listed by identity.
SightPlane Sight(const World& w, std::uint32_t player);
SightPlane SightOf(const World& w, std::uint32_t player, std::span<const std::uint32_t> ids);
// The fog test of the save export: a player reveals exactly its own units.
constexpr bool RevealsOwner(std::uint32_t viewer, std::uint32_t owner) {
  return viewer == owner;
}

}  // namespace vellmark::sim
