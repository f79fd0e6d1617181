// Structures on the map and their uses.
#pragma once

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
  bool Blocking = false;
  friend bool operator==(const Structure&, const Structure&) = default;
};

// A unit on its way to use a structure.
struct StructureUse {
  EntityID Entity = 0;
  std::uint32_t Structure = 0;
  friend bool operator==(const StructureUse&, const StructureUse&) = default;
};

struct SavedStructure {
  std::uint8_t Class = 0;
  std::uint32_t RuntimeID = 0;
  bool Blocking = false;
  friend bool operator==(const SavedStructure&, const SavedStructure&) = default;
};

struct SavedStructureCell {
  std::uint16_t Cell = 0;
  std::uint32_t ID = 0;
  bool HasStructure = false;
  friend bool operator==(const SavedStructureCell&, const SavedStructureCell&) = default;
};

struct NativeStructurePlanes {
  friend bool operator==(const NativeStructurePlanes&, const NativeStructurePlanes&) = default;
};

// The position of the structure with that ID, or -1.
std::int64_t indexOfStructure(std::span<const Structure> structures, std::uint32_t id);
void rebuildStructureSlots(World& w);
// Whether a unit may attack a structure.
bool canAttackStructure(const World& w, const Entity& e, const Structure& s);
// The pending attacks of the world: none, or the first fault.
std::optional<Error> pendingAttackFault(const World& w);

}  // namespace vellmark::sim
