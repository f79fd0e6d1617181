#include "render/terrain/units.h"

#include <algorithm>
#include <cstdlib>

#include "render/terrain/statics.h"

namespace vellmark::terrain {

namespace {

// The drawn 8-way direction and whether it is mirrored.
std::pair<std::int64_t, bool> mirrored(std::int64_t d, const UnitAnim& a) {
  if (a.D == 5 && d > 4) return {8 - d, true};
  return {d, false};
}

std::int64_t wrap(std::int64_t v, std::size_t n) {
  const auto len = static_cast<std::int64_t>(n);
  std::int64_t r = v % len;
  if (r < 0) r += len;
  return r;
}

bool inside(std::int64_t i, std::int64_t count) {
  return i >= 0 && i < count;
}

std::int64_t isqrt(std::int64_t s) {
  if (s <= 0) return 0;
  std::int64_t r = s;
  std::int64_t e = (s + 1) / 2;
  while (e < r) {
    r = e;
    e = (e + s / e) / 2;
  }
  return r;
}

const FrameList& emptyFrames() {
  static const FrameList none;
  return none;
}

}  // namespace

FrameChoice selectUnitFrame(std::int64_t count, bool walking, std::int64_t dir16, std::int64_t dir8,
                            std::int64_t idlePhase, std::int64_t odometer, const UnitAnim& a) {
  const auto [m, mirror] = mirrored(dir8, a);
  FrameChoice c;
  if (walking && a.MoveOK && !a.MoveTrack.empty()) {
    c = {a.MoveBase + a.MoveWind + m * a.MoveSlot +
             a.MoveTrack[static_cast<std::size_t>(wrap(odometer >> 4, a.MoveTrack.size()))],
         mirror, true};
  } else if (a.IdleOK && !a.IdleTrack.empty()) {
    c = {a.TailBase + m * a.IdleSlot +
             a.IdleTrack[static_cast<std::size_t>(wrap(idlePhase, a.IdleTrack.size()))],
         mirror, true};
  } else if (a.S == 9 && dir16 > 8) {
    c = {16 - dir16, true, true};
  } else {
    c = {dir16, false, true};
  }
  if (!inside(c.Frame, count)) return FrameChoice{0, false, true};
  return c;
}

FrameChoice SelectDeathFrame(std::int64_t count, std::int64_t dir8, std::int64_t ticks,
                             const UnitAnim& a) {
  if (a.DyingSlot <= 0) return FrameChoice{0, false, false};
  const auto [m, mirror] = mirrored(dir8, a);
  const std::int64_t step = std::clamp<std::int64_t>(ticks / 2, 0, a.DyingSlot - 1);
  const std::int64_t f = a.DyingBase + a.DyingSlot * m + step;
  return FrameChoice{f, mirror, inside(f, count)};
}

FrameChoice SelectAttackFrame(std::int64_t count, std::int64_t dir8, std::int64_t step,
                              const UnitAnim& a) {
  if (a.AttackSlot <= 0 || !a.AttackOK || step < 0 ||
      step >= static_cast<std::int64_t>(a.AttackTrack.size())) {
    return FrameChoice{0, false, false};
  }
  const auto [m, mirror] = mirrored(dir8, a);
  const std::int64_t f =
      a.AttackBase + a.AttackSlot * m + a.AttackTrack[static_cast<std::size_t>(step)];
  return FrameChoice{f, mirror, inside(f, count)};
}

const FrameList& TierFrames(const UnitClass* c, std::int64_t tier) {
  if (c == nullptr) return emptyFrames();
  if (c->Tiers.size() == 1) tier = 1;
  if (tier < 1 || tier > static_cast<std::int64_t>(c->Tiers.size()) ||
      c->Tiers[static_cast<std::size_t>(tier - 1)].empty()) {
    return c->Frames;
  }
  return c->Tiers[static_cast<std::size_t>(tier - 1)];
}

const StaticFrame* BoundaryOf(const UnitClass* c, const StaticFrame* f) {
  if (c == nullptr || f == nullptr || c->Boundary.empty()) return nullptr;
  for (std::size_t i = 0; i < c->Frames.size(); ++i) {
    if (c->Frames[i].get() == f) {
      if (i < c->Boundary.size()) return c->Boundary[i].get();
      break;
    }
  }
  for (const FrameList& tier : c->Tiers) {
    if (tier.size() != c->Boundary.size()) continue;
    for (std::size_t i = 0; i < tier.size(); ++i) {
      if (tier[i].get() == f) return c->Boundary[i].get();
    }
  }
  return nullptr;
}

const Palette* OwnerPalette(const UnitSet* set, const UnitClass* c, std::uint32_t owner) {
  if (set == nullptr || !set->HasOwnerPalettes || c == nullptr || !c->OwnerShaded) return nullptr;
  const std::size_t i = owner & 15u;
  if (i >= set->OwnerPalettes.size()) return nullptr;
  return &set->OwnerPalettes[i];
}

std::pair<StaticPlacement, bool> UnitPlace(std::int64_t column, std::int64_t row,
                                           const UnitClass* c, const StaticFrame* f, bool mirror,
                                           std::int64_t lift, std::int64_t originY) {
  if (c == nullptr || f == nullptr) return {StaticPlacement{}, false};
  const Point anchor = FrameAnchor(c->Width, c->Height, c->CenterX, c->CenterY, *f);
  StaticPlacement p;
  p.Cell = {column, row};
  p.TopLeft = {32 * column - anchor.X + 16, 32 * row - anchor.Y - lift - originY + 16};
  p.Anchor = anchor;
  p.Frame = f;
  p.Mirror = mirror;
  return {p, true};
}

std::pair<StaticPlacement, bool> SackPlace(std::int64_t column, std::int64_t row,
                                           const StaticFrame* f, std::int64_t lift,
                                           std::int64_t originY) {
  if (f == nullptr) return {StaticPlacement{}, false};
  StaticPlacement p;
  p.Cell = {column, row};
  p.TopLeft = {32 * column - f->Width / 2 + 16, 32 * row - f->Height / 2 - lift - originY + 16};
  p.Anchor = {f->Width / 2, f->Height / 2};
  p.Frame = f;
  return {p, true};
}

std::int64_t WalkAdvance(std::int64_t dx, std::int64_t dy, std::int64_t n, std::int64_t i) {
  if (dx == 0 && dy == 0) return 0;
  n = std::max<std::int64_t>(n, 1);
  i = std::clamp<std::int64_t>(i, 0, n - 1);
  auto share = [&](std::int64_t step) {
    // The absolute step, capped, without overflowing for the most negative value.
    const std::int64_t v =
        (step == INT64_MIN ? 0x100000 : std::min<std::int64_t>(std::llabs(step), 0x100000)) << 8;
    return v / n + (i >= n - v % n ? 1 : 0);
  };
  const std::int64_t sx = share(dx), sy = share(dy);
  return isqrt(sx * sx + sy * sy);
}

}  // namespace vellmark::terrain
