#include "sim/groupwords.h"

#include <algorithm>
#include <cstdlib>

#include "sim/players.h"
#include "sim/routecore.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

std::uint32_t le32At(const std::array<std::uint8_t, 76>& b, std::size_t off) {
  return std::uint32_t{b[off]} | std::uint32_t{b[off + 1]} << 8 | std::uint32_t{b[off + 2]} << 16 |
         std::uint32_t{b[off + 3]} << 24;
}

void put32At(std::array<std::uint8_t, 76>& b, std::size_t off, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) b[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::int64_t distance(const Entity& e, std::int64_t x, std::int64_t y) {
  return detail::chebyshev(e.X, e.Y, x, y);
}

// The eight roam directions, in the order the fall-back takes them.
constexpr std::int32_t kRoamDX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr std::int32_t kRoamDY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

bool roamCellValid(const World& w, std::int64_t x, std::int64_t y) {
  return x >= 8 && y >= 8 && x <= std::int64_t{w.bounds.Width} - 9 &&
         y <= std::int64_t{w.bounds.Height} - 9;
}

}  // namespace

std::uint8_t decodeGroupOrder(const World& w, std::uint8_t stored) {
  if (w.game.groupRoute.guardRoute == 1 && stored == 18) return 1;
  return stored;
}

std::uint8_t encodeOrder(const GameProfile& game, std::uint8_t order) {
  if (game.groupRoute.guardRoute == 1 && order == 1) return 18;
  return order;
}

std::uint8_t encodeGroupOrder(const World& w, std::uint8_t order) {
  return encodeOrder(w.game, order);
}

bool targetlessIdle(const World& w, std::size_t row) {
  if (w.game.groupRoute.targetless != 1) return false;
  const Entity& e = w.entities[row];
  return !e.HasAttackTarget && !e.HasPendingAttackTarget && !e.HasTarget &&
         e.PendingOrder.Kind == 0;
}

bool humanArmControlled(const World& w, const Entity& e) {
  if (w.game.groupRoute.humanArm != 0) return false;
  return playerControlledSlot(w, e.Owner);
}

std::optional<CentroidCell> groupCentroid(std::span<const Entity> units,
                                          std::span<const std::size_t> rows, std::uint8_t mode) {
  if (mode == 1 || mode == 2) {
    const std::uint32_t n = rows.size() % 256;
    if (n == 0) return std::nullopt;
    std::uint32_t sx = 0, sy = 0;
    for (std::size_t r : rows) {
      const auto x = static_cast<std::uint32_t>(units[r].X);
      const auto y = static_cast<std::uint32_t>(units[r].Y);
      sx += mode == 1 ? x : x * 256 + 128;
      sy += mode == 1 ? y : y * 256 + 128;
    }
    if (mode == 1) {
      sx &= 0xFFFF;
      sy &= 0xFFFF;
    }
    return CentroidCell{static_cast<std::int32_t>((sx / n) & 0xFFFF),
                        static_cast<std::int32_t>((sy / n) & 0xFFFF)};
  }
  if (rows.empty()) return std::nullopt;
  std::int64_t sx = 0, sy = 0;
  for (std::size_t r : rows) {
    sx += std::int64_t{units[r].X} * 256 + 128;
    sy += std::int64_t{units[r].Y} * 256 + 128;
  }
  auto floorDiv = [](std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
  };
  const auto n = static_cast<std::int64_t>(rows.size());
  return CentroidCell{static_cast<std::int32_t>(floorDiv(floorDiv(sx, n), 256)),
                      static_cast<std::int32_t>(floorDiv(floorDiv(sy, n), 256))};
}

GroupSpread groupSpread(std::span<const Entity> units, std::span<const std::size_t> rows,
                        std::int32_t x, std::int32_t y) {
  GroupSpread s;
  for (std::size_t r : rows) {
    const Entity& e = units[r];
    const auto d = static_cast<std::uint8_t>(distance(e, x, y));
    s.spread = std::max(s.spread, d);
    s.scan = std::max(s.scan, e.ScanRange);
    s.reach = std::max(s.reach, static_cast<std::uint8_t>(d + e.ScanRange));
  }
  return s;
}

std::uint8_t noticeBase(std::span<const Entity> units, std::span<const std::size_t> rows,
                        std::int32_t x, std::int32_t y) {
  std::uint8_t best = 0;
  for (std::size_t r : rows) {
    const Entity& e = units[r];
    best = std::max(best, static_cast<std::uint8_t>(distance(e, x, y) + e.ScanRange));
  }
  return std::max<std::uint8_t>(best, 8);
}

std::uint8_t centroidNotice(std::span<const Entity> units, std::span<const std::size_t> rows) {
  const auto c = groupCentroid(units, rows, 0);
  if (!c) return noticeBase(units, rows, 0, 0);
  return noticeBase(units, rows, c->x, c->y);
}

void latchWords(World& w, std::size_t group) {
  latchGroupWords(w.savedGroups->Groups[group], w.rng);
}

void latchGroupWords(SavedGroup& g, Rng& rng) {
  auto& b = g.AI;
  const std::uint32_t latch = le32At(b, ai::kLatch);
  if (!g.Members.empty() && latch == 0) {
    b[ai::kRadius] = static_cast<std::uint8_t>(b[ai::kNotice] + rng.raw() * 3 / 32768 + 3);
    put32At(b, ai::kLatch, 1);
    put32At(b, ai::kLatchAge, 0);
  } else if (g.Members.empty() && latch == 1) {
    b[ai::kRadius] = static_cast<std::uint8_t>(b[ai::kNotice] + rng.raw() * 3 / 32768 - 1);
    put32At(b, ai::kLatch, 0);
    put32At(b, ai::kLatchAge, 0);
  } else {
    put32At(b, ai::kLatchAge, le32At(b, ai::kLatchAge) + 1);
  }
}

void setGroupWords(World& w, std::size_t group, std::span<const std::size_t> rows,
                   const GroupWordUpdate& u) {
  applyGroupWords(w.game, w.entities, w.rng, w.savedGroups->Groups[group], rows, u);
}

void applyGroupWords(const GameProfile& game, std::span<const Entity> units, Rng& rng,
                     SavedGroup& g, std::span<const std::size_t> rows, const GroupWordUpdate& u) {
  auto& b = g.AI;
  if (u.mask & words::kOrder) b[ai::kOrder] = u.encodeOrder ? encodeOrder(game, u.order) : u.order;
  if (u.mask & words::kActive) b[ai::kActive] = u.active;
  if (u.mask & words::kGoal) {
    if (u.splitGoal) {
      b[ai::kGoalX] = static_cast<std::uint8_t>(u.x);
      b[ai::kGoalY] = static_cast<std::uint8_t>(u.y);
    } else {
      const auto word = static_cast<std::uint16_t>((static_cast<std::uint32_t>(u.y) << 8) |
                                                   static_cast<std::uint32_t>(u.x));
      b[ai::kGoalX] = static_cast<std::uint8_t>(word);
      b[ai::kGoalY] = static_cast<std::uint8_t>(word >> 8);
    }
  }
  if (u.mask & words::kRoam) {
    b[ai::kRoam] = u.bumpRoam ? static_cast<std::uint8_t>(b[ai::kRoam] + 1) : u.roamCounter;
  }
  if (u.mask & words::kCentroid) {
    if (const auto c = groupCentroid(units, rows, u.centroidMode)) {
      const auto cx = static_cast<std::uint32_t>(c->x) & 0xFFFF;
      const auto cy = static_cast<std::uint32_t>(c->y) & 0xFFFF;
      put32At(b, ai::kCentroid, cy << 16 | cx);
      const std::uint32_t gx = u.centroidMode == 2 ? cx / 256 : cx & 0xFF;
      const std::uint32_t gy = u.centroidMode == 2 ? cy / 256 : cy & 0xFF;
      b[ai::kCentreX] = static_cast<std::uint8_t>(gx);
      b[ai::kCentreY] = static_cast<std::uint8_t>(gy);
      const GroupSpread s =
          groupSpread(units, rows, static_cast<std::int32_t>(gx), static_cast<std::int32_t>(gy));
      b[ai::kSpread] = s.spread;
      b[ai::kScan] = s.scan;
      b[ai::kSightReach] = s.reach;
    }
  }
  if (u.mask & words::kHome) {
    b[ai::kHome] = b[ai::kCentreX];
    b[ai::kHome + 1] = b[ai::kCentreY];
  }
  if (u.mask & words::kNotice) {
    if (u.noticeMode == 0) b[ai::kNotice] = u.notice;
    if (u.noticeMode == 1) b[ai::kNotice] = centroidNotice(units, rows);
  }
  if (u.mask & words::kRadius) {
    if (u.radiusMode == 0) {
      b[ai::kRadius] = b[ai::kNotice];
    } else if (u.radiusMode == 1) {
      const std::uint8_t r = b[ai::kSightReach];
      const std::uint8_t floor18 = game.groupRoute.belowFloorAt18;
      if (u.radiusFloor != 0) {
        b[ai::kRadius] = std::max(u.radiusFloor, r);
      } else if (r >= 8) {
        b[ai::kRadius] = r;
      } else {
        b[ai::kRadius] = b[ai::kOrder] == 18 && floor18 != 0 ? floor18 : 8;
      }
    } else if (u.radiusMode == 2) {
      latchGroupWords(g, rng);
    }
  }
  auto& a = b;
  if ((u.mask & words::kNotice) && u.noticeMode == 2) {
    a[ai::kNotice] = a[ai::kRadius];
    a[ai::kNotice + 1] = 0;
  }
  if (u.mask & words::kSpeed) a[ai::kSpeed] = u.speed;
  if (u.mask & words::kAlwaysActive) put32At(a, ai::kAlwaysActive, 1);
}

bool roamRollDue(const World& w, std::int32_t x, std::int32_t y, std::span<const std::size_t> rows,
                 std::uint8_t counter) {
  std::int64_t d = 0;
  for (std::size_t r : rows) d = std::max(d, distance(w.entities[r], x, y));
  return d < 10 || counter > 50;
}

bool roamStepAdmissible(const World& w, std::int32_t x, std::int32_t y) {
  for (int k = 0; k < 8; ++k) {
    if (roamCellValid(w, std::int64_t{x} + 20 * kRoamDX[k], std::int64_t{y} + 20 * kRoamDY[k])) {
      return true;
    }
  }
  return false;
}

RoamCell rollRoamCell(World& w, std::int32_t x, std::int32_t y, std::span<const std::size_t> rows,
                      std::uint8_t counter) {
  if (!roamRollDue(w, x, y, rows, counter)) return {x, y, counter, true};
  if (!roamStepAdmissible(w, x, y)) return {x, y, counter, false};
  auto cell = [&](int k) { return RoamCell{x + 20 * kRoamDX[k], y + 20 * kRoamDY[k], 0, true}; };
  for (int i = 0; i < 32; ++i) {
    const int k = w.rng.raw() * 8 / 32768;
    const RoamCell c = cell(k);
    if (roamCellValid(w, c.x, c.y)) return c;
  }
  for (int k = 0; k < 8; ++k) {
    const RoamCell c = cell(k);
    if (roamCellValid(w, c.x, c.y)) return c;
  }
  return {x, y, counter, false};
}

}  // namespace vellmark::sim
