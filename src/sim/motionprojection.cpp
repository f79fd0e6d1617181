#include "sim/motionprojection.h"

#include "gofmt/gofmt.h"
#include "sim/deadpool.h"
#include "sim/motions.h"
#include "sim/source.h"
#include "sim/stride.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

bool byteCell(std::int64_t x, std::int64_t y) {
  return x >= 0 && y >= 0 && x <= 255 && y <= 255;
}

std::uint16_t cellWord(std::int64_t x, std::int64_t y) {
  return static_cast<std::uint16_t>(x | y << 8);
}

Error outsideCell(const Entity& u) {
  return gofmt::errorf("actor %d position exceeds SAV cell", u.ID);
}

// The mover's rate: a source-backed unit's record speed, else its rotation speed's low byte.
std::uint8_t moverRate(const World&, const Entity& u) {
  if (u.ActorLoad.Source.Class != 0) return SourceNow(u).MoverSpeed;
  return static_cast<std::uint8_t>(u.RotationSpeed);
}

}  // namespace

Result<SavedActorMotion> ProjectActorMotion(const World& w, const std::vector<Cell>& route,
                                            bool fill_defaults, const Entity& u,
                                            SavedActorMotion m) {
  const bool transit = u.Transit != 0;
  const bool turning = u.TurnRemaining != 0;
  const bool strided = u.Stride.Present && transit;
  const std::int64_t cx = strided ? u.Stride.ToX : u.X;
  const std::int64_t cy = strided ? u.Stride.ToY : u.Y;
  if (!byteCell(cx, cy)) return errs::fail(outsideCell(u));
  const std::uint16_t c = cellWord(cx, cy);
  m.Position.Cell = m.Position.PackedCell = c;
  m.Position.FineX = m.Position.FineY = 0x80;

  EditMoverHead(m.Mover, [&](MoverHead& h) {
    h.Facing = u.Facing;
    h.Desired = u.DesiredFacing;
    h.Rate = moverRate(w, u);
    if (!fill_defaults) return;
    if (h.Mask == 0) h.Mask = u.Domain == 1 ? 68 : u.Domain == 2 ? 130 : 65;
    if (u.Owner != 1 && h.Radius == 0 && h.SiegeRoute == 0) {
      h.Radius = 5;
      h.SiegeRoute = 255;
    }
  });
  if (fill_defaults && u.Owner != 1 && moverWord(m, mover::kPostCell) == 0 &&
      moverWord(m, mover::kPostCell + 2) == 0) {
    const bool settled =
        Alive(u) && !u.OffMap && !transit && !u.HasTarget && !u.HasAttackTarget && !turning;
    putMoverWord(m, mover::kPostCell,
                 settled ? c : static_cast<std::uint16_t>(u.PostX + u.PostY * 256));
    m.Mover[mover::kPostCell + 2] = m.Mover[mover::kPostCell + 3] = 0x80;
  }
  clearMoverMotion(m.Mover);
  m.ActorAction = terminalRegistryActor(u) ? 16 : 0;
  m.StaticRoute.clear();
  m.DynamicRoute.clear();

  if (u.HasTarget) {
    if (!byteCell(u.TargetX, u.TargetY)) return errs::fail(outsideCell(u));
    putMoverWord(m, mover::kOrderTarget, cellWord(u.TargetX, u.TargetY));
  }
  if (transit) {
    if (u.TransitTotal == 0 || u.TransitTotal < u.Transit) {
      return errs::fail(gofmt::errorf("actor %d transit has no retained accepted stride", u.ID));
    }
    const std::uint16_t elapsed = static_cast<std::uint16_t>(u.TransitTotal - u.Transit);
    if (u.Stride.Present) {
      const FinePoint f = finePoint(u.Stride, elapsed, u.TransitTotal);
      const std::int64_t fx = f.x >> 8, fy = f.y >> 8;  // floor: the shift rounds down
      if (!byteCell(fx, fy)) return errs::fail(outsideCell(u));
      m.Position.Cell = m.Position.PackedCell = cellWord(fx, fy);
      m.Position.FineX = static_cast<std::uint8_t>(f.x & 0xFF);
      m.Position.FineY = static_cast<std::uint8_t>(f.y & 0xFF);
      putMoverWord(m, mover::kStrideBlock,
                   static_cast<std::uint16_t>(u.Stride.FromX + u.Stride.FromY * 256));
      putMoverWord(m, mover::kStrideRate, u.Stride.Rate);
      putMoverWord(m, mover::kStrideDirection, u.Stride.Direction);
      m.Mover[mover::kStrideStepX] = static_cast<std::uint8_t>(u.Stride.StepX);
      m.Mover[mover::kStrideStepY] = static_cast<std::uint8_t>(u.Stride.StepY);
    }
    putMoverWord(m, mover::kStepCell, c);
    putMoverWord(m, mover::kStrideTotal, u.TransitTotal);
    putMoverWord(m, mover::kStrideElapsed, elapsed);
    m.ActorAction = 1;
    m.DynamicRoute.push_back(c);
  }
  if (turning) {
    m.Mover[mover::kTurnActive] = 1;
    m.Mover[mover::kTurnCounter] = static_cast<std::uint8_t>(u.TurnTotal - u.TurnRemaining);
    m.Mover[mover::kTurnRemaining] = u.TurnRemaining;
    m.ActorAction = 1;
  }
  if (u.TurnState.Present) {
    m.Mover[mover::kTurnActive] = u.TurnState.Active ? 1 : 0;
    for (std::size_t i = 1; i < 4; ++i) m.Mover[mover::kTurnActive + i] = 0;
    m.Mover[mover::kTurnCounter] = u.TurnState.Counter;
  }
  for (const Cell& p : route) {
    if (!byteCell(p.X, p.Y)) return errs::fail(outsideCell(u));
    const std::uint16_t word = cellWord(p.X, p.Y);
    if (m.DynamicRoute.empty() || m.DynamicRoute.back() != word) m.DynamicRoute.push_back(word);
  }
  if (const std::uint16_t step = moverWord(m, mover::kStepCell); step != 0) {
    putMoverWord(m, mover::kCell, step);
  }
  m.Current = true;
  m.Active = transit;
  m.Issue.clear();
  return m;
}

MoverBytes SavedMover(const SavedActorMotion& m) {
  MoverBytes out = m.Mover;
  if (const std::uint16_t step = moverWord(m, mover::kStepCell); step != 0) {
    out[mover::kCell] = static_cast<std::uint8_t>(step);
    out[mover::kCell + 1] = static_cast<std::uint8_t>(step >> 8);
  }
  return out;
}

}  // namespace vellmark::sim
