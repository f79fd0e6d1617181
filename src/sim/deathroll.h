// What a dying unit leaves: gold for the killer's side and, in the second game, possibly an item,
// drawn from the world generator in a fixed order so that a mission continued from a save draws
// the same loot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "errs/errs.h"
#include "sim/byteform.h"
#include "sim/items.h"

namespace vellmark::sim {

struct World;

// The mission start installs the candidate function of its definition tables.
void SetDeathItemDraw(World& w, DeathItemDraw draw);
DeathItemDraw DeathItemDrawOf(const World& w);

struct DeathLoot {
  std::int32_t gold = 0;
  ItemInstance item;
  bool present = false;
  friend bool operator==(const DeathLoot&, const DeathLoot&) = default;
};

// The loot of the unit at `index`. Draws in order: gold chance, gold amount (when the chance
// hit), item chance (second game), the candidate function's own draws, the pick.
DeathLoot deathRoll(World& w, std::size_t index);

// The death-item section of the byte form: each unit's item roll, written when one is not zero.
Result<Bytes> appendDeathItems(const World& w, Bytes form);
Status unmarshalDeathItems(World& w, ByteSpan form, bool proven);

}  // namespace vellmark::sim
