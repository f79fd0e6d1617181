// Items as the tick uses them: the item commands and pickup completions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;
struct Command;

// Commands 5, 10, 13, 14, 20, 25 on unit `index`, and 35 (a player drops gold).
Status applyItemCommand(World& w, std::size_t index, const Command& c);
Status applyPlayerDropGold(World& w, const Command& c);
// Ends the pickup completions of units in action state 2 into guard or acquire states.
Status stepPickupCompletions(World& w);
// Whether a ground sack lies on the cell.
bool sackAt(const World& w, std::int32_t x, std::int32_t y);

}  // namespace vellmark::sim
