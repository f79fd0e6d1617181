// The retained dead records as the world core keeps them: their decay while held, their
// refresh from an ordinary body, and their retirement when a unit leaves the unit list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct Entity;
struct World;

// The unit's cell as the game's records keep it: column in the low byte, row in the high byte.
std::uint16_t packedCell(const Entity& e);
// Held corpses of no map unit sink one health point when `due`; their stage follows the health
// and never falls, and below -600 they are gone.
Status decayHeldDead(World& w, bool due);
// The bound records of a map unit take its health and decay stage.
Status updateOriginalDead(World& w, const Entity& e);
// Called for the unit at `row` as the world removes it: a bound record of it becomes held and
// gone; a unit with a game binding and no record gains a held record; an unbound unit below
// -600 health becomes a terminal row.
void retireOriginalDead(World& w, std::size_t row);

}  // namespace vellmark::sim
