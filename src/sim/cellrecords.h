// Game-form cell records of a world: the record of every cell that holds something (a unit, a
// building part, a sack, a spell layer, a cell tail), the cell's bytes in the game's planes
// recomputed from it, records made and dropped as things arrive and leave, and units' slots
// moved from cell to cell.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "errs/errs.h"
#include "sim/cells.h"
#include "sim/ids.h"
#include "sim/savedcells.h"

namespace vellmark::sim {

struct World;
struct Structure;
struct SavedStructure;

// Removes the key's record with its current record, tail and structure cell, and mirrors the
// cell to the grid; the planes' bytes are the caller's.
void dropSavedCellRecord(World& w, std::uint16_t key);
// The record of a key, or null.
SavedActorCell* savedCellAt(World& w, std::uint16_t key);

// The record's payload with bytes 44..49 taken from the cell's tail when it has one.
std::array<std::uint8_t, 52> savedCellPayload(const World& w, const SavedActorCell& c);
struct SavedCellBuilding {
  const Structure* structure = nullptr;
  const SavedStructure* saved = nullptr;
};
// The first saved structure with this source key that names a structure of the world.
SavedCellBuilding savedCellBuilding(const World& w, std::uint32_t key);
// "cell recomputation has an unresolved Building key", or empty.
std::string_view savedCellRecomputeIssue(const World& w, const SavedActorCell& c);
// The cell's cost: its baseline, the building's class, times 4 per spell layer, in 8 bits.
std::uint8_t savedCellCost(const World& w, const SavedActorCell& c);

// Rewrites the cell's cost, static and dynamic bytes from its record; an issue leaves them.
std::string_view recomputeSavedCellIssue(World& w, std::uint16_t key);
// With planes the recomputation above, else the engine's area cost of the cell.
void recomputeCrossedCell(World& w, std::uint16_t key);
void syncSavedStructureCell(World& w, const SavedActorCell& c);
// Mirrors a cell tail into the record of its cell, making the record when needed.
void syncSavedCellTail(World& w, std::uint16_t key, const std::array<std::uint8_t, 6>& bytes);
std::string_view createSavedCellIssue(World& w, std::uint16_t key);
bool deleteSavedCellIfEmpty(World& w, std::uint16_t key);

// Takes the unit's slots over its footprint at (x, y). An issue, or a slot held already,
// undoes the cells taken in this call and is reported.
std::string_view occupyCellSlots(World& w, std::size_t row, std::int32_t x, std::int32_t y,
                                 std::uint32_t slot_key, bool casts);
// Gives up the unit's slots over its footprint at (x, y); whether any was released.
bool releaseCellSlots(World& w, std::size_t row, std::int32_t x, std::int32_t y);
// Moves the unit's slots from one cell to another; the issue of the occupation, or empty.
std::string_view recomputeCrossing(World& w, std::int32_t from_x, std::int32_t from_y,
                                   std::int32_t to_x, std::int32_t to_y, EntityID id);
// The slots of the units present at mission start; refused in words when one cannot take them.
Status occupyMissionStartCells(World& w);

// The plane side of game-form motions.
std::string_view planeMotionBoundaryIssue(const World& w, std::size_t row, std::uint16_t key);
bool movePlaneMotionSlots(World& w, std::size_t row, std::uint16_t key);
void refreshPlaneMotionReservations(World& w, std::size_t row,
                                    std::span<const std::uint16_t> cells);

// A world without planes whose records hold nothing but slot keys.
bool HoldsSlotTable(const World& w);
// The records holding a unit, bare but for their slots and the slot keys, in the game's slot
// form; the world's records stay as they are.
std::vector<SavedActorCell> loadedSlotTable(const World& w);

}  // namespace vellmark::sim
