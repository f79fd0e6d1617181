// Structures on the map and their uses.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/ids.h"

namespace vellmark::sim {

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

}  // namespace vellmark::sim
