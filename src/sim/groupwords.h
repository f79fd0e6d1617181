// The engine-owned words of a game-form group's AI block, the guard-route rules and the roam
// roll: every write of a group's words goes through setGroupWords.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace vellmark::sim {

struct Entity;
struct GameProfile;
struct Rng;
struct SavedGroup;
struct World;

struct GroupWordUpdate {
  std::uint16_t mask = 0;
  std::uint8_t centroidMode = 0;
  std::uint8_t noticeMode = 0;
  std::uint8_t radiusMode = 0;
  bool encodeOrder = false;
  bool splitGoal = false;
  bool bumpRoam = false;
  std::uint8_t order = 0;
  std::uint8_t active = 0;
  std::uint8_t roamCounter = 0;
  std::uint8_t notice = 0;
  std::uint8_t speed = 0;
  std::uint8_t radiusFloor = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

namespace words {
inline constexpr std::uint16_t kOrder = 0x01;
inline constexpr std::uint16_t kActive = 0x02;
inline constexpr std::uint16_t kGoal = 0x04;
inline constexpr std::uint16_t kRoam = 0x08;
inline constexpr std::uint16_t kCentroid = 0x10;
inline constexpr std::uint16_t kHome = 0x20;
inline constexpr std::uint16_t kNotice = 0x40;
inline constexpr std::uint16_t kRadius = 0x80;
inline constexpr std::uint16_t kSpeed = 0x200;
inline constexpr std::uint16_t kAlwaysActive = 0x400;
}  // namespace words

// Applies the update to the group at `group` of the world's table, over the member rows.
void setGroupWords(World& w, std::size_t group, std::span<const std::size_t> rows,
                   const GroupWordUpdate& u);
// The same on a group outside a world's table, over the given units and profile.
void applyGroupWords(const GameProfile& game, std::span<const Entity> units, Rng& rng,
                     SavedGroup& g, std::span<const std::size_t> rows, const GroupWordUpdate& u);
// The radius latch of the group's notice circle.
void latchWords(World& w, std::size_t group);
void latchGroupWords(SavedGroup& g, Rng& rng);

// A stored order code as the pass reads it, and an order code as the group words store it.
std::uint8_t decodeGroupOrder(const World& w, std::uint8_t stored);
std::uint8_t encodeGroupOrder(const World& w, std::uint8_t order);
std::uint8_t encodeOrder(const GameProfile& game, std::uint8_t order);
// Whether a unit stands with nothing to do (the second game's rule; never in the first).
bool targetlessIdle(const World& w, std::size_t row);
// Whether the unit's arm is a human player's (the first game's rule; never in the second).
bool humanArmControlled(const World& w, const Entity& e);

struct CentroidCell {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
// The rows' centroid: mode 1 the 16-bit mean cell, mode 2 the mean in 1/256 of a cell (16 bits),
// any other mode the cell holding the mean point. None for a count that would divide by zero.
std::optional<CentroidCell> groupCentroid(std::span<const Entity> units,
                                          std::span<const std::size_t> rows, std::uint8_t mode);
struct GroupSpread {
  std::uint8_t spread = 0;
  std::uint8_t scan = 0;
  std::uint8_t reach = 0;
};
GroupSpread groupSpread(std::span<const Entity> units, std::span<const std::size_t> rows,
                        std::int32_t x, std::int32_t y);
std::uint8_t noticeBase(std::span<const Entity> units, std::span<const std::size_t> rows,
                        std::int32_t x, std::int32_t y);
std::uint8_t centroidNotice(std::span<const Entity> units, std::span<const std::size_t> rows);

struct RoamCell {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint8_t counter = 0;
  bool ok = false;
};
// Whether a roam roll is due: every member within 9 cells of the goal, or the counter above 50.
bool roamRollDue(const World& w, std::int32_t x, std::int32_t y, std::span<const std::size_t> rows,
                 std::uint8_t counter);
// Whether any of the eight 20-cell steps from (x, y) lands inside the roaming band.
bool roamStepAdmissible(const World& w, std::int32_t x, std::int32_t y);
RoamCell rollRoamCell(World& w, std::int32_t x, std::int32_t y, std::span<const std::size_t> rows,
                      std::uint8_t counter);

}  // namespace vellmark::sim
