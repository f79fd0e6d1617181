// Structures on the map and their uses.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "errs/errs.h"

#include "sim/ids.h"

namespace vellmark::sim {

struct Entity;
struct World;

struct Structure {
  std::uint32_t ID = 0;
  std::uint16_t Field42 = 0;
  std::uint16_t MaxHealth = 0;
  std::int32_t Col = 0;
  std::int32_t Row = 0;
  std::uint8_t Width = 0;
  std::uint8_t Height = 0;
  std::uint32_t Attach = 0;
  std::uint16_t Kind = 0;
  std::uint32_t Owner = 0;  // the owning player, kept by the second game's scripts
  std::int32_t UseAmount = 0;
  // The footprint cells that block movement, in the bit layout of Attach.
  std::uint32_t Blocking = 0;
  friend bool operator==(const Structure&, const Structure&) = default;
};

// A unit on its way to use a structure.
struct StructureUse {
  EntityID Entity = 0;
  std::uint32_t Structure = 0;
  friend bool operator==(const StructureUse&, const StructureUse&) = default;
};

// The class of a structure's game-form record: 1 building, 2 outpost, 3 tavern, 4 shop, 5 to 8
// the same generated for a world never loaded from a save, 9 pointer; 0 is never valid.
using SavedStructureClass = std::uint8_t;

// A structure in the installed game's own form, kept beside the live structure of the same index.
struct SavedStructure {
  std::uint32_t ID = 0;
  SavedStructureClass Class = 0;
  std::uint32_t SourceKey = 0;
  std::uint16_t ArchiveIndex = 0;
  std::uint32_t AuthoredID = 0;
  std::uint32_t AuthoredIndex = 0;
  bool HasAuthored = false;
  // Byte 0 the column, byte 1 the row.
  std::array<std::uint8_t, 12> Position{};
  std::uint32_t RuntimeID = 0;
  std::uint16_t Token0C = 0;
  std::uint16_t Token0E = 0;
  std::uint16_t Token18 = 0;
  std::uint32_t Token1C = 0;
  std::uint32_t Reference = 0;
  std::array<std::uint8_t, 22> Base52{};
  std::uint8_t Kind = 0;
  std::uint16_t Field46 = 0;
  std::uint8_t Field48 = 0;
  std::uint32_t Blocking = 0;
  std::uint32_t Tavern9C = 0;
  std::uint32_t Shop70 = 0;
  std::array<std::uint32_t, 4> OutpostWords{};
  std::vector<std::array<std::uint8_t, 8>> OutpostRecords;
  std::uint32_t Pointer6C = 0;
  friend bool operator==(const SavedStructure&, const SavedStructure&) = default;
};

// The game's binding of one cell (column | row << 8) to a structure.
struct SavedStructureCell {
  std::uint16_t Cell = 0;
  std::uint8_t BaselineCost = 0;
  std::uint8_t BaselineStatic = 0;
  std::uint32_t ID = 0;
  bool HasStructure = false;
  friend bool operator==(const SavedStructureCell&, const SavedStructureCell&) = default;
};

// The script slot of kinds 70 to 75 (their UseAmount), else 0.
std::int32_t pointerSlot(const Structure& s);
// The script word of a structure and whether its kind has one: UseAmount while above 0, else
// 0xFFFFFFFF, for kinds 70 to 75.
struct PointerWordValue {
  std::uint32_t word = 0;
  bool present = false;
};
PointerWordValue PointerWord(const Structure& s);
// The structure's own test of use, without the building visits: a footprint, and a script slot
// or a kind that does something when used.
bool Usable(const Structure& s);

// The position of the structure with that ID, or -1.
std::int64_t indexOfStructure(std::span<const Structure> structures, std::uint32_t id);
// Rebuilds the map from cell key (column | row << 8) to structure index: from the saved cells
// while the world keeps game-form structures, else from the live structures' footprints; and
// whether the game's own cell planes decide structure blocking.
void rebuildStructureSlots(World& w);
// The index of the structure owning the cell key, or -1.
std::int64_t structureSlotOf(const World& w, std::uint32_t key);
// Whether a unit may attack a structure.
bool canAttackStructure(const World& w, const Entity& e, const Structure& s);
// A structure can be struck while it stands: health above 0, a footprint and bit 0 of Attach.
bool attackableStructure(const Structure& s);

// The list sorted by identity; a repeated identity is refused, and so is a footprint with one
// side 0 unless the game-form structures describe the cells.
Result<std::vector<Structure>> sortedStructures(std::vector<Structure> structures,
                                                bool partial_footprints = false);
// Replaces the world's structures (sorted as sortedStructures does; the world is unchanged on
// refusal). Owners are kept only where the game's rules keep them.
Status DeclareStructures(World& w, std::span<const Structure> structures);

// A cell key and the structure that owns it.
struct StructureCellBinding {
  std::uint16_t Cell = 0;
  std::uint32_t ID = 0;
  friend bool operator==(const StructureCellBinding&, const StructureCellBinding&) = default;
};
// One binding a slot, by ascending cell key.
std::vector<StructureCellBinding> StructureOccupancy(const World& w);
// Gives the world's structures the blocking masks of the list when the two lists describe the
// same structures (identity, kind, footprint and attach mask, pair by pair) and the world keeps
// no game-form structures; false, with nothing changed, otherwise.
bool RestoreStructureBlocking(World* w, std::span<const Structure> list);

// A copy of the structure when wanted and present.
std::optional<Structure> scriptStructure(const World& w, std::uint32_t id, bool wanted);
// The pending attacks of the world: none, or the first fault.
std::optional<Error> pendingAttackFault(const World& w);

}  // namespace vellmark::sim
