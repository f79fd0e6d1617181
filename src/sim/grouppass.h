// The group AI as the tick uses it: group orders, the engagement pass, outposts and the
// second game's activity mask.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct Command;
struct CastObservation;
struct GroupTrace;
struct SavedActorOrder;
struct SavedGroup;

// The units of one group order, batched from the command list, and the order's operands.
Status applyGroupOrder(World& w, const Command& c, std::span<const std::size_t> units);
Status engagementPassTraced(World& w, CastObservation* observer, GroupTrace* trace);
Status outpostPass(World& w);
// The (owner, group) pairs active this tick; none means every unit is active.
using ActivityMask = std::set<std::pair<std::uint32_t, std::uint32_t>>;
std::optional<ActivityMask> kes2ActivityMask(const World& w);
// A mage's engaging cast at the target; true when a cast was started, armed or queued.
Result<bool> mageEngageCast(World& w, std::size_t unit, EntityID target);
// Issues a game-form group command to the listed units.
Status commandSavedGroup(World& w, std::span<const std::size_t> units, std::uint8_t order,
                         std::int32_t column, std::int32_t row);
// Puts the units into a new command group under the order at (x, y).
Status commandGroup(World& w, std::span<const std::size_t> units, std::uint8_t order,
                    std::int32_t x, std::int32_t y);
// The text of the first reason that holds the group from its decision this pass, or empty.
Result<std::string> savedPrimaryIssue(const World& w, const SavedGroup& g);
// Brings the unit's game-form order in line with the unit.
Status syncSavedActorCommand(World& w, std::size_t row);
// Sets the player's formation mode (0, 1, 2).
Status setCommandFormation(World& w, std::uint32_t slot, std::uint8_t mode);
// Records the unit's post in its game-form actor order.
Status syncSavedPost(World& w, std::size_t row);
// The unit's game-form actor order, created when missing; none in a world without a game-form
// group table.
Result<SavedActorOrder*> ensureSavedOrder(World& w, std::size_t row);

}  // namespace vellmark::sim
