// Commands on the game-form group table: new command groups for player and engine orders,
// patrols, the script's group orders, selector resolution, and the engagement continuation of one
// unit's order record.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct Entity;
struct SavedGroup;
struct SavedActorOrder;
struct OriginalDeadRecord;
struct ScriptInstant;

// Marks the unit as engaged and brings its order record in line.
Status publishEngagementOrder(World& w, std::size_t row);

// The group a selector names: the one with the greatest rank, or none. A chosen group with a
// member the world does not hold is an error.
Result<std::optional<std::size_t>> resolveSavedGroups(const World& w, std::uint32_t selector);
// The rows of the group's bound, present, living members that stand on the map.
std::vector<std::size_t> savedOnMap(const World& w, const SavedGroup& g);
// The row of each member of the group in member order, -1 for one the unit list no longer holds.
std::vector<std::int64_t> savedMemberRows(const World& w, const SavedGroup& g);

// The lowest group number new command groups may take: one above every group a script names.
std::uint32_t commandFloor(const World& w);
// A selector no group uses, from the command floor up; 0 when none is left.
std::uint32_t freeSavedSelector(const World& w);
// Gives the group its identity and container, first deleting the container's first empty group
// when asked; false when identities are exhausted.
bool allocSavedGroup(World& w, SavedGroup& g, std::uint32_t container, bool reuse_empty);
// The container of a new command group of the units, 0 for none.
std::uint32_t savedCommandContainer(const World& w, std::span<const std::size_t> rows);
// Inserts the group after the groups of its container (or at the end).
void appendSavedCommandGroup(World& w, SavedGroup g);
// Puts the units into one new command group under the order at (x, y); false when none could
// be made (no units, no free selector or identity).
bool newSavedCommandGroup(World& w, std::span<const std::size_t> rows, std::uint8_t kind,
                          std::int32_t x, std::int32_t y, bool reset, std::uint32_t container,
                          bool reuse_empty);
// Gives the unit to the player in a command group of its own and stands it; false, with nothing
// changed, when no group can be made.
Result<bool> handOverSaved(World& w, std::size_t row, std::uint32_t slot);
// Refreshes every unit's group selector from the group its binding names or holds it.
void syncSourceGroupSelectors(World& w);
// Each unit patrols between its cell and (x, y), clamped into the map.
Status setSavedPatrol(World& w, std::span<const std::size_t> rows, std::int32_t x, std::int32_t y);
// Stops the living members of the group the selector resolves to; their rows.
Result<std::vector<std::size_t>> stopSavedGroupMembers(World& w, std::uint32_t selector);
// A script's group order other than roaming.
Status cmdSavedGroupOrder(World& w, const ScriptInstant& in);

// The live unit a game identity stands for: exactly one among the units and the original dead.
std::optional<EntityID> savedSourceActor(std::uint32_t identity, std::span<const Entity> units,
                                         std::span<const OriginalDeadRecord> dead);
// The target of an engagement order record, when it holds.
std::optional<EntityID> savedEngagementTarget(const World& w, const SavedActorOrder& o);
// Engages the unit's order target, or stands it down.
Status savedEngage(World& w, std::size_t row);

}  // namespace vellmark::sim
