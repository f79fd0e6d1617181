#include "sim/strikewindow.h"

#include <algorithm>
#include <cstdlib>

#include "sim/casting.h"
#include "sim/groups.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

std::int32_t clampTo(std::int32_t v, std::int32_t size) {
  return std::clamp<std::int32_t>(v, 0, std::max<std::int32_t>(size - 1, 0));
}

// The gap along one axis between a footprint of `size` at `s` and the cell `t`.
std::int64_t axisGap(std::int64_t s, std::int64_t t, std::int64_t size) {
  if (s < t) return std::max<std::int64_t>(t - s - size + 1, 0);
  return s - t;
}

}  // namespace

std::uint16_t CommandStamp(const SavedStrike& s) {
  return s.Stamped ? s.Stamp : kNoStamp;
}

void recordBlow(World& w, std::size_t a, std::size_t v, SavedActorOrder& order) {
  const Entity& victim = w.entities[v];
  const Entity& attacker = w.entities[a];
  std::int32_t vx = victim.X;
  std::int32_t vy = victim.Y;
  const std::int64_t dx = std::int64_t{vx} - attacker.X;
  const std::int64_t dy = std::int64_t{vy} - attacker.Y;
  const std::int64_t e = std::max(std::abs(dx), std::abs(dy));
  if (e > 0) {
    // 32-bit arithmetic, truncating, as the game computes the point.
    vx = static_cast<std::int32_t>(static_cast<std::uint32_t>(vx) +
                                   static_cast<std::uint32_t>(dx * 10 / e));
    vy = static_cast<std::int32_t>(static_cast<std::uint32_t>(vy) +
                                   static_cast<std::uint32_t>(dy * 10 / e));
  }
  order.Strike.Attacker = attacker.ID;
  order.Strike.Clock = static_cast<std::uint32_t>(w.tick);
  order.Strike.Held = true;
  const auto ax = static_cast<std::uint8_t>(clampTo(vx, w.bounds.Width));
  const auto ay = static_cast<std::uint8_t>(clampTo(vy, w.bounds.Height));
  order.Strike.Away = static_cast<std::uint16_t>(ay * 256 + ax);
}

Status stampMissedApproach(World& w, std::size_t u, std::int32_t sx, std::int32_t sy,
                           std::int32_t tx, std::int32_t ty) {
  const Entity& e = w.entities[u];
  SavedActorOrder* o = savedOrder(w, e.ID);
  if (o == nullptr || o->Raw[raw::kPhase] != kStampedApproachCode ||
      !w.game.groupRoute.stampWindow) {
    return {};
  }
  const std::optional<std::size_t> g = savedGroupOf(w, e.ID);
  if (!g || w.savedGroups->Groups[*g].AI[ai::kOrder] != kWindowedGroup) return {};
  const std::int64_t f = std::max<std::int64_t>(e.TokenSize, 1);
  const std::int64_t gap = std::max(axisGap(sx, tx, f), axisGap(sy, ty, f));
  VM_TRY(std::int32_t range, attackRange(w, u));
  if (range >= gap) return {};
  // The range test may not change the table, but look the order up again all the same.
  SavedActorOrder* now = savedOrder(w, w.entities[u].ID);
  now->Strike.Stamp = static_cast<std::uint16_t>(w.tick / 16);
  now->Strike.Stamped = true;
  return {};
}

Status clearActorCast(World& w, std::size_t u) {
  VM_TRY(bool cancelled, cancelScroll(w, u));
  (void)cancelled;
  const EntityID id = w.entities[u].ID;
  std::erase_if(w.bookCasts, [&](const BookCast& b) { return b.Caster == id; });
  w.entities[u].CastWait = 0;
  return {};
}

}  // namespace vellmark::sim
