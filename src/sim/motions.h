// Game-form actor motions: the game's own movement records of units loaded mid-move from a
// save, the cell records that say which unit holds which cell, the lookups the simulation asks
// about them, and the occupancy they add.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/cells.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct RouteScratch;

// The motion's 16-bit mover words, little-endian.
std::uint16_t moverWord(const SavedActorMotion& m, std::size_t at);
void putMoverWord(SavedActorMotion& m, std::size_t at, std::uint16_t v);
// A turn is pending: the desired facing differs from the facing, or a turn is in progress.
bool moverTurnPending(const SavedActorMotion& m);
// The fine position is the cell's centre.
bool motionCentred(const SavedActorMotion& m);

// The unit's motion, or null.
const SavedActorMotion* motionFor(const World& w, EntityID id);
SavedActorMotion* motionFor(World& w, EntityID id);
// The cell record of a cell key, or null.
const SavedActorCell* motionCell(const World& w, std::uint16_t key);

// A game-form turn that may run: a current motion standing at its cell's centre, not crossing,
// whose facing differs from the desired one or whose turn is in progress.
bool savedTurnQueued(const SavedActorMotion* m);
// For other packages: whether the unit's game-form motion still moves it.
bool ActorMotionActive(const World& w, EntityID id);
struct FinePosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool found = false;
};
FinePosition ActorFinePosition(const World& w, EntityID id);

// Copies for the save export.
struct SavedMotionExport {
  std::vector<SavedActorMotion> motions;
  std::vector<SavedActorCell> cells;
  std::vector<SavedActorBlock> blocks;
  bool present = false;
};
SavedMotionExport SavedActorMotions(const World& w);
// "actor <id>: <issue>" for each motion with an issue, in list order.
std::vector<std::string> SavedActorMotionIssues(const World& w);
std::optional<SavedActorMotionState> cloneActorMotions(
    const std::optional<SavedActorMotionState>& state);

// A native order arrived: the motion no longer continues its route, and stops driving the unit
// unless a crossing is under way.
void noteActorMotionOrder(World& w, EntityID id);
// Whether a cell slot counts: a key, and when bound a current motion of its unit.
bool currentMotionSlot(const World& w, std::uint32_t key, EntityID id, bool bound);
// Whether a crossing motion reserves the cell through its step or stride-origin cell.
bool motionReserves(const World& w, const SavedActorMotion& m, std::int32_t x, std::int32_t y);
// The layer-explicit form of the cell ownership test.
bool motionOwnsLayerCell(const World& w, EntityID id, bool air, std::int32_t x, std::int32_t y);
// One tick of a queued game-form turn, run in the mover record with the unit's turn fields
// following it; false when no turn was queued.
bool advanceSavedTurn(World& w, std::size_t row, SavedActorMotion& m);
// Whether the engine's stride reproduces the motion's game-form stride.
bool NativeStrideCompatible(const SavedActorMotion& m);
// Why the unit may not cross into the cell now, or empty; `s` holds this tick's exact counts.
std::string_view motionBoundaryIssue(const World& w, const RouteScratch& s, std::size_t row,
                                     std::uint16_t cell);
// Moves the unit's cell slots to its footprint at the cell; true when an old slot was released.
bool moveMotionSlots(World& w, std::size_t row, std::uint16_t cell);
// Recomputes the layer bit of the blocks under the listed cells' footprints.
void refreshMotionBlocks(World& w, std::size_t row, std::span<const std::uint16_t> cells);
// Hands the motion's remaining route (dynamic, else static, without leading entries at the unit's
// cell) to the engine when it starts within two cells of the unit; false when there is none.
bool beginSavedRouteContinuation(World& w, std::size_t row, SavedActorMotion& m);
// The unit's key in the game's cell records: its identity when every bound slot agrees, the
// slots' common key when the identity is 0, and 0 on any disagreement or for a missing unit.
std::uint32_t motionActorKey(const World& w, EntityID id);

}  // namespace vellmark::sim
