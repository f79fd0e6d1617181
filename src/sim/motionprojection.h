// Writing a live unit's movement into the game's own motion record: its cell and fine position,
// stride, transit, turn, walk target and route, as a save of the game's format would hold them.
#pragma once

#include <vector>

#include "errs/errs.h"
#include "sim/cells.h"
#include "sim/movers_record.h"

namespace vellmark::sim {

struct World;
struct Entity;
struct Cell;

// The game-form motion of the unit from its live motion, starting from `from`; the world answers
// a source-backed unit's current record. With
// `fill_defaults` (a motion newly made for the unit) the head's mask, radius and siege route and
// the post cell are filled where they are 0. Fails in words when a cell lies outside 0..255.
Result<SavedActorMotion> ProjectActorMotion(const World& w, const std::vector<Cell>& route,
                                            bool fill_defaults, const Entity& u,
                                            SavedActorMotion from);
// The motion's mover record as the game's records hold it: the current cell word follows the
// stride cell when that is set.
MoverBytes SavedMover(const SavedActorMotion& m);

}  // namespace vellmark::sim
