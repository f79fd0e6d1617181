// Fire-ball bursts: a fire-ball blast shows a grid of short-lived burst projectiles over its
// cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;

// Sets the animation phases of the fire-ball burst picture.
void SetBurstPhases(World& w, std::uint16_t phases);
// The picture a fire-ball burst shows: that of the first arm that bursts.
std::int32_t fireBallBurstPicture();
// A fire-ball burst record on cell (x, y); the position of its driver.
std::size_t insertBurst(World& w, std::int32_t x, std::int32_t y, std::uint32_t owner);
// One burst: inserted and stepped once now, or queued while the world's effects are walked.
Status releaseFireBallBurst(World& w, std::int32_t x, std::int32_t y, std::uint32_t owner);
// The grid of bursts of one blast.
Status releaseFireBallBursts(World& w, std::int32_t x, std::int32_t y, std::int32_t radius,
                             std::uint32_t owner);
// The burst positions along one axis of a blast, kept on the map.
std::vector<std::int32_t> burstCentres(std::int32_t centre, std::int32_t radius, std::int32_t size);
// Inserts the bursts queued during the walk, in queue order, and empties the queue.
Status releaseDueBursts(World& w);

}  // namespace vellmark::sim
