// The records of a unit's movement, orders and clocks that other topics give behaviour.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "errs/errs.h"

#include "sim/ids.h"

namespace vellmark::sim {

struct Entity;

// When the walking code searches again: the short list's age and the searches since the
// last long search, and the listed next step.
struct WalkRefresh {
  std::uint8_t Age = 0;
  std::uint8_t Searches = 0;
  bool Listed = false;
  bool Waited = false;
  std::int32_t NextX = 0;
  std::int32_t NextY = 0;
  friend bool operator==(const WalkRefresh&, const WalkRefresh&) = default;
};

// A unit's game-form stride between two cells.
struct NativeStride {
  bool Present = false;
  std::int32_t FromX = 0;
  std::int32_t FromY = 0;
  std::int32_t ToX = 0;
  std::int32_t ToY = 0;
  std::uint8_t Rate = 0;
  std::int8_t StepX = 0;
  std::int8_t StepY = 0;
  std::uint8_t Direction = 0;
  friend bool operator==(const NativeStride&, const NativeStride&) = default;
};

// The turn as the game draws it: sixteen sprite directions reached over a number of draw steps.
struct TurnState {
  bool Present = false;
  bool Active = false;
  bool DrawComplete = false;
  std::uint8_t Counter = 0;
  std::uint8_t Drawn = 0;
  std::uint8_t DrawTarget = 0;
  std::uint8_t DrawRemaining = 0;
  friend bool operator==(const TurnState&, const TurnState&) = default;
};

// What a unit restored from a game save keeps of the game's own current action: kind 0 none,
// 1 a dead unit's action, 2 a target order read before the first tick, 3 an idle unit's cast
// wait and completion.
struct HeldOrder {
  std::uint8_t Kind = 0;
  EntityID Target = 0;
  std::uint32_t Phase = 0;
  std::uint32_t Countdown = 0;
  std::uint32_t Complete = 0;
  friend bool operator==(const HeldOrder&, const HeldOrder&) = default;
};

struct HeldOrderRecord {
  EntityID ID = 0;
  HeldOrder Order;
  friend bool operator==(const HeldOrderRecord&, const HeldOrderRecord&) = default;
};

// An order that waits for the unit to be free. Kind 0 none, 1 release the attack, 2 pickup walk,
// 3 pickup completion, 4 cast at an actor, 5 cast at a cell, 6 scroll.
struct PendingOrder {
  std::uint8_t Kind = 0;
  // The unit's progress allowed the order to begin.
  bool RowAdmitted = false;
  EntityID Target = 0;
  std::uint16_t Spell = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  // A pickup collects what lies on the cell.
  bool Collect = false;
  bool IsCastRow() const { return Kind == 4 || Kind == 5; }
  friend bool operator==(const PendingOrder&, const PendingOrder&) = default;
};

// What a pursuit keeps between ticks: the victim, the long route's length and end when it was
// planned, the passes since, and where the victim stood then.
struct PursuitSearch {
  bool Held = false;
  EntityID Victim = 0;
  std::uint16_t Count = 0;
  std::uint8_t Passes = 0;
  std::int32_t EndX = 0;
  std::int32_t EndY = 0;
  std::int32_t AimX = 0;
  std::int32_t AimY = 0;
  friend bool operator==(const PursuitSearch&, const PursuitSearch&) = default;
};

// The retained movement context of a human unit.
struct HumanMovement {
  bool Present = false;
  std::int16_t RawSpeed = 0;
  std::int32_t NativeSpeed = 0;
  std::int32_t Load = 0;
  std::int32_t Capacity = 0;
  friend bool operator==(const HumanMovement&, const HumanMovement&) = default;
};

// A retreat that waits for the unit to be free. All zero: no retreat.
struct RetreatContinuation {
  bool Known = false;
  // A flee cell was chosen and waits to be walked to.
  bool Pending = false;
  // The game-form motion refused the walk to the flee cell.
  bool Failure = false;
  // The awaited blow cycle completed.
  bool Complete = false;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  // What the retreat waits for: 0 nothing, 1 the blow cycle, 2 a cast, 3 transit or a
  // game-form motion, 4 the stone curse.
  std::uint8_t Progress = 0;
  // Ticks counted while waiting.
  std::uint8_t Counter = 0;
  friend bool operator==(const RetreatContinuation&, const RetreatContinuation&) = default;
};

// The tick at which a unit's current action ends.
struct ActionClock {
  bool Known = false;
  std::uint32_t End = 0;
  friend bool operator==(const ActionClock&, const ActionClock&) = default;
};

// The cell (x in the low byte, y in the high byte; 0 for none) a unit was last struck from, and
// how often the notice was counted while ageing.
struct AttackNotice {
  std::uint16_t Cell = 0;
  std::uint8_t Scans = 0;
  friend bool operator==(const AttackNotice&, const AttackNotice&) = default;
};

// The kinds of victims a unit killed, oldest first: a kind and how many further kills of it
// followed the first.
struct VictimKind {
  std::uint32_t Kind = 0;
  std::uint16_t count = 0;
  friend bool operator==(const VictimKind&, const VictimKind&) = default;
};
inline constexpr std::size_t kVictimKinds = 5;
struct VictimKindList {
  std::array<VictimKind, kVictimKinds> entries{};
  std::uint8_t n = 0;
  friend bool operator==(const VictimKindList&, const VictimKindList&) = default;
};

// The escort continuation of a unit: none, or the first fault.
std::optional<Error> escortResidueFault(const Entity& e);
std::optional<Error> attackFault(const Entity& e);
std::optional<Error> turnFault(const Entity& e);
std::optional<Error> strideFault(const Entity& e);

}  // namespace vellmark::sim
