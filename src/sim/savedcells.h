// The game-form cells that areas create, recompute and delete in a world loaded from the game's
// own save (one with game-form cell planes). A world without the planes has none of them, and
// every operation passes through.
#pragma once

#include <cstdint>
#include <string>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;

Status createSavedCell(World& w, std::uint16_t key);
Status recomputeSavedCell(World& w, std::uint16_t key);
// True when the game-form cell of the key was deleted.
Result<bool> deleteEmptySavedCell(World& w, std::uint16_t key);
// Why the game-form cell of the key cannot be recomputed; empty when it can.
std::string savedCellRecomputeIssue(const World& w, std::uint16_t key);

}  // namespace vellmark::sim
