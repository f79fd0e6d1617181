#pragma once

// Small builders of game-form motions and cell records that the simulation's tests share.

#include <cstdint>

#include "sim/cells.h"
#include "sim/ids.h"

namespace vellmark::sim::motiontest {

inline std::uint16_t key(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint16_t>(x | y << 8);
}

// A unit's motion standing at its cell's centre with nothing pending.
inline SavedActorMotion standing(EntityID id, std::int32_t x, std::int32_t y) {
  SavedActorMotion m{.Entity = id, .Current = true};
  m.Position.Cell = m.Position.PackedCell = key(x, y);
  return m;
}

// A cell record whose ground slot is bound to the unit under the key, with the payload's copy.
inline SavedActorCell slotCell(std::uint16_t cell, std::uint32_t slot_key, EntityID id) {
  SavedActorCell c{.Cell = cell};
  c.Ground = SavedActorSlot{.Key = slot_key, .Entity = id, .Bound = true};
  for (int i = 0; i < 4; ++i) c.Payload[4 + i] = static_cast<std::uint8_t>(slot_key >> (8 * i));
  return c;
}

}  // namespace vellmark::sim::motiontest
