// The player's retreat: units in the retreat state wait, with a progress code, until what holds
// them ends (a blow, a cast, a walk in transit, a stone curse); each tick the retreat executor
// consumes that wait, and a free unit is sent to the flee cell found for it, or picks a fight
// again when no hostile is near.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "errs/errs.h"
#include "sim/withdrawal.h"

namespace vellmark::sim {

struct World;
struct Command;

// The actor state of a retreating unit.
inline constexpr std::uint8_t kRetreatState = 22;
// A retreat order covers at most this many commands of its batch.
inline constexpr std::size_t kRetreatBatch = 253;

// The retreat order of the batch that starts at `first`: every command of its kind and group
// is marked handled.
Status retreatOrder(World& w, const std::vector<Command>& commands, std::size_t first,
                    std::vector<char>& handled);
Status armRetreat(World& w, std::size_t row);
bool retreatProgressBusy(const World& w, std::size_t row);
struct RetreatHostiles {
  Hostiles rows;
  bool living = false;
};
RetreatHostiles retreatHostiles(const World& w, std::size_t row);
void ensureRetreatContinuation(World& w, std::size_t row);
// Whether the executor acts for the unit; `fallback` answers for a unit no rule covers.
bool executorActive(const World& w, std::size_t row, bool fallback);
Status dispatchRetreatPending(World& w, std::size_t row);
Status retreatFailureTail(World& w, std::size_t row);
bool consumeRetreatProgress(World& w, std::size_t row);
Result<bool> stepRetreatExecutor(World& w, std::size_t row);
// Per unit, whether the executor ran (empty when none did): such a unit skips this tick's attack
// step, and its movement step when it has a victim.
Result<std::vector<char>> stepRetreatExecutors(World& w);
// Whether a cast holds the unit at the waiting level a retreat checks.
bool castHoldsWaiting(const World& w, std::size_t row);
// None, or the first fault of the actor traversal or of a unit's retreat continuation.
std::optional<Error> tacticalFault(const World& w);

}  // namespace vellmark::sim
