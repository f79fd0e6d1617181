// Group AI records and the game-form group table.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/ids.h"

namespace vellmark::sim {

// One group of one owner: its base, its order (0 to 5 or 17) and the cell it was commanded to.
struct GroupAI {
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint8_t base = 0;
  std::uint8_t order = 0;
  std::int32_t commandedX = 0;
  std::int32_t commandedY = 0;
  std::uint8_t roamCounter = 0;
  friend bool operator==(const GroupAI&, const GroupAI&) = default;
};

// The game-form group table of a world loaded from, or written to, the game's save.
struct SavedGroupState {
  friend bool operator==(const SavedGroupState&, const SavedGroupState&) = default;
};

struct Outposts {
  friend bool operator==(const Outposts&, const Outposts&) = default;
};

}  // namespace vellmark::sim
