#include "sim/strikewindow.h"

#include <algorithm>
#include <cstdlib>

#include "sim/casting.h"
#include "sim/groups.h"
#include "sim/groupwords.h"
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

namespace {

// A strike that hands over nothing but its unit, its stamp and its area hits.
bool bareStrike(const LoadedStrike& s) {
  return s.Attacker == 0 && !s.Struck && s.Alarm == 0 && s.Scans == 0 && s.Notice == 0 &&
         s.Clock == 0 && s.Away == 0;
}

Status importStrike(World& w, const LoadedStrike& s) {
  const auto missing = [] {
    return errs::fail("sim: loaded strike names an actor the World does not hold");
  };
  const std::int64_t unit = indexOfEntity(w.entities, s.Entity);
  if (s.AreaHits != 0) {
    if (unit < 0) return missing();
    w.entities[static_cast<std::size_t>(unit)].AreaHitCount = s.AreaHits;
  }
  const bool bare = bareStrike(s);
  if (bare && s.Stamp == kNoStamp) return {};
  if (unit < 0 || (s.Attacker != 0 && indexOfEntity(w.entities, s.Attacker) < 0)) return missing();
  const auto row = static_cast<std::size_t>(unit);
  SavedActorOrder* order = savedOrder(w, s.Entity);
  if (order == nullptr) {
    const std::optional<std::size_t> g = savedGroupOf(w, s.Entity);
    if (!g) return {};
    const SavedGroup& group = w.savedGroups->Groups[*g];
    if (!buildsMissingOrders(w, decodeGroupOrder(w, group.AI[ai::kOrder]))) return {};
    if (bare && (!w.game.groupRoute.stampWindow || group.AI[ai::kOrder] != kWindowedGroup)) {
      return {};
    }
    VM_TRY(order, constructMissingOrder(w, row));
    if (order == nullptr) return {};
  }
  order->Raw[kAlarmByte] = s.Alarm;
  order->Raw[raw::kNoticeScans] = s.Scans;
  order->Raw[raw::kNoticeCell] = static_cast<std::uint8_t>(s.Notice);
  order->Raw[raw::kNoticeCell + 1] = static_cast<std::uint8_t>(s.Notice >> 8);
  order->Strike =
      SavedStrike{.Attacker = s.Attacker, .Clock = s.Clock, .Away = s.Away, .Held = s.Struck};
  if (s.Stamp != kNoStamp) {
    order->Strike.Stamp = s.Stamp;
    order->Strike.Stamped = true;
  }
  return {};
}

}  // namespace

Status ImportLoadedStrikes(World& w, std::span<const LoadedStrike> strikes) {
  // All or nothing: a strike refused part way leaves the world as it was.
  World copy = w;
  for (const LoadedStrike& s : strikes) VM_CHECK(importStrike(copy, s));
  w = std::move(copy);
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
