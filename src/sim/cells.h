// Per-cell records beside the world's planes: game-form cell planes, cell tails, motions.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;

inline constexpr int kSavedPlaneSide = 256;
inline constexpr int kSavedPlaneCells = kSavedPlaneSide * kSavedPlaneSide;

// The game's own 256 x 256 cell planes, indexed by column | row << 8.
struct SavedCellPlanes {
  std::vector<std::uint8_t> Cost = std::vector<std::uint8_t>(kSavedPlaneCells);
  std::vector<std::uint8_t> Static = std::vector<std::uint8_t>(kSavedPlaneCells);
  std::vector<std::uint8_t> Dynamic = std::vector<std::uint8_t>(kSavedPlaneCells);
  std::vector<std::uint8_t> Height = std::vector<std::uint8_t>(kSavedPlaneCells);
  std::vector<std::uint8_t> CostKnown = std::vector<std::uint8_t>(kSavedPlaneCells);
  std::array<std::uint8_t, 11> Costs{};
  friend bool operator==(const SavedCellPlanes&, const SavedCellPlanes&) = default;
};

namespace detail {
// A cell tail as the world keeps it: the cell key (row << 8 | column) and its six bytes (spell,
// power, trap source column and row, teleport destination column and row).
struct CellTail {
  std::uint16_t Key = 0;
  std::array<std::uint8_t, 6> Bytes{};
  friend bool operator==(const CellTail&, const CellTail&) = default;
};
}  // namespace detail

// A cell tail as the map loader, the save import and callers outside the world see it.
struct CellTail {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::array<std::uint8_t, 6> Bytes{};
  friend bool operator==(const CellTail&, const CellTail&) = default;
};

// One cell's raised cost: Mask bit j when cost-layer slot j lies on it, Byte its current cost.
struct AreaCostEntry {
  std::uint16_t Key = 0;
  std::uint8_t Mask = 0;
  std::uint8_t Byte = 0;
  friend bool operator==(const AreaCostEntry&, const AreaCostEntry&) = default;
};

// Sorted by Key, keys unique.
struct AreaCosts {
  std::vector<AreaCostEntry> entries;
  friend bool operator==(const AreaCosts&, const AreaCosts&) = default;
};

// The tick's window over game-plane costs: layered cells fixed at its opening, costs due at
// its settling, and the holds of the area-effect operations.
struct CostWindow {
  bool open = false;
  std::set<std::uint16_t> layered;
  std::map<std::uint16_t, std::uint8_t> due;
  std::uint32_t hold = 0;
  friend bool operator==(const CostWindow&, const CostWindow&) = default;
};

// A unit's walk claim: the destination it walked to and the cell it settled on, as cell keys
// (column | row << 8).
struct WalkClaim {
  std::uint16_t Target = 0;
  std::uint16_t Claim = 0;
  bool Arrived = false;
  friend bool operator==(const WalkClaim&, const WalkClaim&) = default;
};

// The engine's summary of a unit's game mover record, kept sorted by Entity.
struct MoverRecord {
  std::uint32_t Entity = 0;
  std::uint8_t Mask = 0;
  bool Joined = false;
  std::uint8_t Radius = 5;
  WalkClaim Claim;
  friend bool operator==(const MoverRecord&, const MoverRecord&) = default;
};

// A layer slot of a game-form cell record: the unit's key in the game's records, the unit, and
// whether the slot is bound to that unit.
struct SavedActorSlot {
  std::uint32_t Key = 0;
  std::uint32_t Entity = 0;
  bool Bound = false;
  friend bool operator==(const SavedActorSlot&, const SavedActorSlot&) = default;
};

// The game's record of a cell that holds units (cell key column | row << 8); payload bytes 4..7
// and 8..11 repeat the ground and air slots' keys.
struct SavedActorCell {
  std::uint16_t Cell = 0;
  SavedActorSlot Ground;
  SavedActorSlot Air;
  std::array<std::uint8_t, 52> Payload{};
  friend bool operator==(const SavedActorCell&, const SavedActorCell&) = default;
};

// The game's position of a unit: its cell (twice), the fine position within it (0x80, 0x80 the
// centre) and two carried words.
struct SavedActorPosition {
  std::uint16_t Cell = 0;
  std::uint16_t PackedCell = 0;
  std::uint8_t FineX = 0x80;
  std::uint8_t FineY = 0x80;
  std::uint16_t Residue = 0;
  std::uint32_t TerrainKey = 0;
  friend bool operator==(const SavedActorPosition&, const SavedActorPosition&) = default;
};

// A unit's game-form motion: the game's mover record, position and routes, and whether the
// record still drives the unit.
struct SavedActorMotion {
  std::uint32_t Entity = 0;
  SavedActorPosition Position;
  std::array<std::uint8_t, 180> Mover{};
  std::vector<std::uint16_t> StaticRoute;
  std::vector<std::uint16_t> DynamicRoute;
  bool Current = false;
  bool Active = false;
  std::string Issue;
  std::uint32_t ActorAction = 0;
  friend bool operator==(const SavedActorMotion&, const SavedActorMotion&) = default;
};

// The game's dynamic and static blocking bytes of a cell units block.
struct SavedActorBlock {
  std::uint16_t Cell = 0;
  std::uint8_t Dyn = 0;
  std::uint8_t Static = 0;
  friend bool operator==(const SavedActorBlock&, const SavedActorBlock&) = default;
};

// Motions sorted by Entity, blocks by Cell, both strictly ascending.
struct SavedActorMotionState {
  std::vector<SavedActorMotion> Motions;
  std::vector<SavedActorBlock> Blocks;
  friend bool operator==(const SavedActorMotionState&, const SavedActorMotionState&) = default;
};

using SavedCellActorSlot = SavedActorSlot;

// The game's Cell object as a save holds it now.
struct SavedCellRecord {
  std::uint16_t Cell = 0;
  std::uint8_t LayerCount = 0;
  std::uint8_t Residue0 = 0;
  std::array<std::uint8_t, 2> Residue1{};
  SavedCellActorSlot Ground;
  SavedCellActorSlot Air;
  std::uint32_t Sack = 0;
  std::array<std::uint32_t, 6> SpellEffects{};
  friend bool operator==(const SavedCellRecord&, const SavedCellRecord&) = default;
};

// The route search's cost of a cell inside the map: its base cost with the live area costs.
std::uint8_t searchCost(const World& w, std::int32_t column, std::int32_t row);

}  // namespace vellmark::sim
