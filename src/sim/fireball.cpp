// Fire-ball bursts: the short-lived burst records a fire-ball blast leaves on a grid over its
// cells, inserted at once or, during a walk of the world's effects, right after it.
#include "sim/fireball.h"

#include <algorithm>

#include "sim/projectiles.h"
#include "sim/tables.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

// A fire-ball burst stays on its cell for this many steps.
constexpr std::int32_t kBurstSegments = 22;

}  // namespace

void SetBurstPhases(World& w, std::uint16_t phases) {
  w.burst.phases = phases;
}

std::int32_t fireBallBurstPicture() {
  const std::uint16_t arm = packageTables().named.burst;
  return std::int32_t{arm} * 2 + 9;
}

std::size_t insertBurst(World& w, std::int32_t x, std::int32_t y, std::uint32_t owner) {
  return insertBurstRecord(w, x, y, fireBallBurstPicture(), kBurstSegments, w.burst.phases, owner);
}

Status releaseFireBallBurst(World& w, std::int32_t x, std::int32_t y, std::uint32_t owner) {
  if (w.effectWalking) {
    w.burst.due.push_back({x, y, owner});
    return {};
  }
  const std::size_t at = insertBurst(w, x, y, owner);
  // No flight start, no mark and no clearing follow the first step.
  (void)stepSavedProjectile(w, w.savedWorldEffects->Projectiles[at]);
  return {};
}

std::vector<std::int32_t> burstCentres(std::int32_t centre, std::int32_t radius,
                                       std::int32_t size) {
  std::vector<std::int32_t> out;
  const std::int64_t k = (std::int64_t{radius} + 1) / 3;
  const std::int64_t lo = std::max<std::int64_t>(std::int64_t{centre} - radius, 0);
  const std::int64_t hi =
      std::min<std::int64_t>(std::int64_t{centre} + radius, std::int64_t{size} - 1);
  for (std::int64_t j = -k; j <= k; ++j) {
    const std::int64_t d = centre + 3 * j;
    if (d < -1 || d > size) continue;
    const auto v = static_cast<std::int32_t>(std::max(lo, std::min(d, hi)));
    if (out.empty() || out.back() != v) out.push_back(v);
  }
  return out;
}

Status releaseFireBallBursts(World& w, std::int32_t x, std::int32_t y, std::int32_t radius,
                             std::uint32_t owner) {
  const bool on_map = x >= 0 && x < w.bounds.Width && y >= 0 && y < w.bounds.Height;
  if (radius <= 1 || !on_map) return releaseFireBallBurst(w, x, y, owner);
  const std::vector<std::int32_t> xs = burstCentres(x, radius, w.bounds.Width);
  const std::vector<std::int32_t> ys = burstCentres(y, radius, w.bounds.Height);
  for (std::int32_t bx : xs) {
    for (std::int32_t by : ys) VM_CHECK(releaseFireBallBurst(w, bx, by, owner));
  }
  return {};
}

Status releaseDueBursts(World& w) {
  std::vector<BurstCell> due = std::move(w.burst.due);
  w.burst.due.clear();
  for (const BurstCell& c : due) (void)insertBurst(w, c.x, c.y, c.owner);
  return {};
}

}  // namespace vellmark::sim
