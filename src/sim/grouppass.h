// The group AI as the tick uses it: group orders, the engagement pass, outposts and the
// second game's activity mask.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct Command;
struct CastObservation;
struct GroupTrace;

// The units of one group order, batched from the command list, and the order's operands.
Status applyGroupOrder(World& w, const Command& c, std::span<const std::size_t> units);
Status engagementPassTraced(World& w, CastObservation* observer, GroupTrace* trace);
Status outpostPass(World& w);
// The (owner, group) pairs active this tick; none means every unit is active.
using ActivityMask = std::set<std::pair<std::uint32_t, std::uint32_t>>;
std::optional<ActivityMask> kes2ActivityMask(const World& w);
// Issues a game-form group command to the listed units.
Status commandSavedGroup(World& w, std::span<const std::size_t> units, std::uint8_t order,
                         std::int32_t column, std::int32_t row);
// Brings the unit's game-form order in line with the unit.
Status syncSavedActorCommand(World& w, std::size_t row);

}  // namespace vellmark::sim
