// Restoring a group table imported from a game save with the engine's own record of its groups:
// their identities, who made them, the groups that stood only for an actor root and the absent
// players.
#pragma once

#include <cstdint>
#include <span>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;

struct GroupContinuation {
  std::uint32_t Group = 0;  // the group's identity in the imported table
  std::uint32_t ID = 0;     // the identity it takes
  bool Authored = false;
  bool RootOnly = false;  // dropped
  std::uint32_t KeylessOwner = 0;
  bool Uncontained = false;
};

std::uint32_t GroupHighWater(const World& w);
// Applies the continuations, one a group in the order the groups are to have; all or nothing.
Status RestoreGroupContinuations(World& w, std::span<const GroupContinuation> continuations,
                                 std::uint32_t high_water,
                                 std::span<const std::uint32_t> absent_players);
// Drops the player registry and the formations the record says are absent; all or nothing.
Status RestoreGroupCarrierPresence(World& w, bool players, bool formations);

}  // namespace vellmark::sim
