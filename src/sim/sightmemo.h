// A remembered group sight: the automatic target searches of many casters of one side ask for
// the same side's sight again and again within a tick, while nothing it is made of changes.
#pragma once

#include <cstddef>
#include <span>

#include "sim/sight.h"

namespace vellmark::sim {

// membersSight(w, units, false), with the marches taken from the thread's last answer when
// everything they read is as it was then: the map's size, grid, heights and scan scale, and
// each listed unit's cell and scan range. The attack notices are stamped afresh every time.
SightPlane rememberedMembersSight(const World& w, std::span<const std::size_t> units);

}  // namespace vellmark::sim
