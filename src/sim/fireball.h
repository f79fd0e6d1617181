// Fire-ball bursts: a fire-ball blast releases burst projectiles around its cell.
#pragma once

#include <cstdint>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;

Status releaseFireBallBursts(World& w, std::int32_t x, std::int32_t y, std::int32_t radius,
                             std::uint32_t owner);

}  // namespace vellmark::sim
