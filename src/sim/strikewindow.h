// Strike windows: the game-form order of a struck unit remembers who struck it, when, and a cell
// away from the attacker; missed approaches stamp the window's clock; loaded saves hand their
// strikes over. Also the one way to drop whatever cast a unit is busy with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct SavedStrike;
struct SavedActorOrder;

// Bytes of a game-form order record: the alarm set when the unit is struck, and the order code
// under which missed approaches are stamped.
inline constexpr std::size_t kAlarmByte = 84;
inline constexpr std::uint8_t kStampedApproachCode = 5;
// The group kind (AI byte 32) whose units keep strike windows.
inline constexpr std::uint8_t kWindowedGroup = 18;

// The stamp a strike gives a command: Stamp when stamped, else kNoStamp.
inline constexpr std::uint16_t kNoStamp = 65500;
std::uint16_t CommandStamp(const SavedStrike& s);

// The strike as a loaded save hands it over.
struct LoadedStrike {
  EntityID Entity = 0;
  EntityID Attacker = 0;
  bool Struck = false;
  std::uint16_t Stamp = kNoStamp;
  std::uint8_t Alarm = 0;
  std::uint8_t Scans = 0;
  std::uint16_t Notice = 0;
  std::uint32_t Clock = 0;
  std::uint16_t Away = 0;
  std::int32_t AreaHits = 0;
  friend bool operator==(const LoadedStrike&, const LoadedStrike&) = default;
};

// The victim's order remembers the blow: attacker, tick, and the cell ten cells further along
// the line from the attacker through the victim, kept on the map.
void recordBlow(World& w, std::size_t attacker, std::size_t victim, SavedActorOrder& order);
// A pursuit whose search missed its target, from the reached cell to the target's, stamps the
// strike window of a unit of a windowed group while the target lies beyond its range.
Status stampMissedApproach(World& w, std::size_t unit, std::int32_t sx, std::int32_t sy,
                           std::int32_t tx, std::int32_t ty);
Status ImportLoadedStrikes(World& w, std::span<const LoadedStrike> strikes);

// Drops the unit's scroll reading and book cast and its cast wait.
Status clearActorCast(World& w, std::size_t unit);

}  // namespace vellmark::sim
