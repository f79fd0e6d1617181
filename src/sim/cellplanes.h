// The game's own 256 x 256 cell planes of a world: their construction at mission start, their
// import from a save, their checks, the grid mirror of their static bits and the blocking list
// derived from them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "errs/errs.h"
#include "sim/cells.h"

namespace vellmark::sim {

struct World;

// Planes built from the world over `base` (zeros when absent). A document takes only the blocks'
// bytes; otherwise every map cell inside 256 x 256 takes its grid's blocking bits (bit 0x04 for a
// border or overlay cell), its cost and height, and a known cost.
SavedCellPlanes CellPlanes(const World& w, const std::optional<SavedCellPlanes>& base,
                           std::span<const std::uint8_t> overlay, bool document,
                           std::span<const SavedActorBlock> blocks);
// At mission start (tick 0, no planes yet): the built planes imported, the units' cells occupied,
// the sacks registered and every record recomputed, all or nothing.
Status ConstructSavedCellPlanes(World& w, const std::optional<SavedCellPlanes>& base,
                                std::span<const std::uint8_t> overlay, bool document,
                                std::span<const SavedActorBlock> blocks);
// Installs a save's planes (none: nothing happens), mirroring the tails into records.
Status ImportOriginalCellPlanes(World& w, const std::optional<SavedCellPlanes>& planes);
// A copy of the world's planes, or none.
std::optional<SavedCellPlanes> CopySavedCellPlanes(const World& w);

std::optional<Error> savedCellPlaneFault(const std::optional<SavedCellPlanes>& planes);
// The planes against the tails, the grid and the motion blocks.
std::optional<Error> savedCellPlaneStateFault(const World& w);

// The grid's blocking bits of one cell, and of every map cell inside 256 x 256, from the static
// plane.
void syncNativeSavedPlaneCell(World& w, std::uint16_t key);
void syncNativeSavedPlaneGrid(World& w);

// The blocking bits a live building gives a cell of a world without game planes, for the save
// export: bits 0x05 of both bytes set where the structure holding the cell blocks it, cleared
// where it does not. Without such a structure, or with game planes, the bytes come back as they
// were and not found.
struct BuildingPlaneBytes {
  std::uint8_t Static = 0;
  std::uint8_t Dynamic = 0;
  bool Found = false;
  friend bool operator==(const BuildingPlaneBytes&, const BuildingPlaneBytes&) = default;
};
BuildingPlaneBytes BuildingCellPlanes(const World& w, std::uint16_t key, std::uint8_t static_byte,
                                      std::uint8_t dynamic_byte);

// One block per cell key from 0x0807 to 0xEDED whose dynamic byte is above 15, ascending.
std::vector<SavedActorBlock> planeBlocks(const SavedCellPlanes& p);
// Replaces the motion state's blocks with those of the planes; only with both.
void rebuildBlocks(World& w);

}  // namespace vellmark::sim
