#include "sim/turn.h"

#include "gofmt/gofmt.h"
#include "sim/movement_services.h"

namespace vellmark::sim {
namespace {

bool heldThisTick(const World& w, const Entity& e) {
  return w.turnStepScope && w.turnSteps.contains(e.ID);
}

// The drawing turn's starting values for a turn toward `desired` lasting `total` ticks.
void startDrawing(Entity& e, std::uint8_t drawn, std::uint8_t desired, std::uint8_t total) {
  e.TurnState.Present = true;
  e.TurnState.DrawComplete = false;
  e.TurnState.Drawn = static_cast<std::uint8_t>(drawn & 0xF0);
  e.TurnState.DrawTarget = static_cast<std::uint8_t>(((desired + 8) / 16) % 16);
  e.TurnState.DrawRemaining = total;
}

}  // namespace

void drawStep(Entity& e) {
  TurnState& t = e.TurnState;
  t.DrawComplete = false;
  if (t.DrawRemaining == 0) return;
  int delta = t.DrawTarget * 16 - t.Drawn;
  if (delta <= -128) delta += 256;
  if (delta > 128) delta -= 256;
  t.Drawn = static_cast<std::uint8_t>(t.Drawn + delta / t.DrawRemaining);
  const std::uint8_t old = t.DrawRemaining;
  t.DrawRemaining = static_cast<std::uint8_t>(old - 1);
  t.DrawComplete = old == 1;
}

void clearTurn(Entity& e) {
  e.DesiredFacing = e.Facing;
  e.TurnRemaining = 0;
  e.TurnTotal = 0;
  // A living unit keeps its drawing turn so that the drawn turn can finish.
  if (!Alive(e)) e.TurnState = TurnState{};
}

bool requestFacing(Entity& e, std::uint8_t f, bool held) {
  if (e.TurnRemaining != 0 && e.DesiredFacing == f) return true;
  if (circularDistance(e.Facing, f) == 0) {
    e.TurnState.Active = false;
    clearTurn(e);
    return false;
  }
  if (e.RotationSpeed <= 0) {
    e.Facing = f;
    e.TurnState.Active = false;
    clearTurn(e);
    return false;
  }
  const std::uint8_t drawn = DrawnFacing(e);
  const bool in_progress = e.TurnState.Active || e.TurnRemaining != 0;
  e.DesiredFacing = f;
  const auto step = turnStep(e.Facing, f, static_cast<std::uint8_t>(e.RotationSpeed), in_progress);
  if (!held) e.Facing = step.facing;
  e.TurnRemaining = step.ticks;
  e.TurnTotal = step.ticks;
  const std::uint8_t counter = in_progress ? e.TurnState.Counter : 0;
  startDrawing(e, drawn, f, e.TurnTotal);
  e.TurnState.Active = e.Facing != f;
  e.TurnState.Counter = static_cast<std::uint8_t>(counter + (held ? 0 : 1));
  if (!held) drawStep(e);
  return true;
}

bool turnTo(World& w, std::size_t row, std::uint8_t f) {
  Entity& e = w.entities[row];
  if (motionActive(w, e.ID)) return true;
  if (f != e.Facing) invalidateActorMotion(w, e.ID, "native turn supersedes original mover");
  return requestTurn(w, row, f);
}

bool requestTurn(World& w, std::size_t row, std::uint8_t f) {
  Entity& e = w.entities[row];
  const std::uint8_t old_remaining = e.TurnRemaining;
  const std::uint8_t old_desired = e.DesiredFacing;
  const bool held = heldThisTick(w, e);
  const bool ok = requestFacing(e, f, held);
  if (ok && !held && w.turnStepScope) w.turnSteps.insert(e.ID);
  const bool continued = old_remaining != 0 && f == old_desired;
  if (ok && !continued && (e.HealthRegenPeriod != 0 || e.ManaRegenPeriod != 0)) {
    e.ActionClock = ActionClock{true, static_cast<std::uint32_t>(w.tick + e.TurnRemaining)};
  }
  return ok;
}

void advanceTurns(World& w) {
  const std::size_t n = w.entities.size();
  for (std::size_t row = 0; row < n; ++row) {
    Entity& e = w.entities[row];
    if (!Alive(e) || e.OffMap || stoneCursed(w, row) || motionActive(w, e.ID)) continue;
    if (e.TurnRemaining == 0) {
      // A drawn turn may outlast the logical one.
      drawStep(e);
      continue;
    }
    if (heldThisTick(w, e)) continue;
    if (e.Facing == e.DesiredFacing) {
      e.TurnState.Active = false;
      drawStep(e);
      clearTurn(e);
      continue;
    }
    if (!e.TurnState.Present) {
      const std::uint8_t drawn = DrawnFacing(e);
      const std::uint8_t old_total = e.TurnTotal, old_remaining = e.TurnRemaining;
      e.TurnTotal =
          turnStep(e.Facing, e.DesiredFacing, static_cast<std::uint8_t>(e.RotationSpeed), true)
              .ticks;
      startDrawing(e, drawn, e.DesiredFacing, e.TurnTotal);
      e.TurnState.Active = true;
      e.TurnState.Counter = static_cast<std::uint8_t>(old_total - old_remaining);
    }
    const auto step = turnStep(e.Facing, e.DesiredFacing,
                               static_cast<std::uint8_t>(e.RotationSpeed), e.TurnState.Active);
    e.Facing = step.facing;
    e.TurnRemaining = step.ticks;
    if (w.turnStepScope) w.turnSteps.insert(e.ID);
    e.TurnState.Active = e.Facing != e.DesiredFacing;
    e.TurnState.Counter = static_cast<std::uint8_t>(e.TurnState.Counter + 1);
    drawStep(e);
  }
}

void clearTurnUnlessCasting(World& w, std::size_t row) {
  if (admissionOrderState(w, row) != 0) return;
  clearTurn(w.entities[row]);
}

void cancelTurnForTargetChange(World& w, std::size_t row, std::int32_t x, std::int32_t y) {
  const Entity& e = w.entities[row];
  if (!e.HasTarget || e.TargetX != x || e.TargetY != y) clearTurnUnlessCasting(w, row);
}

std::uint8_t DrawnFacing(const Entity& e) {
  if (e.TurnState.Present) return static_cast<std::uint8_t>(e.TurnState.Drawn & 0xF0);
  if (e.TurnRemaining == 0 || e.TurnTotal == 0 || e.TurnRemaining > e.TurnTotal) return e.Facing;
  const unsigned d = static_cast<unsigned>(circularDistance(e.Facing, e.DesiredFacing));
  const unsigned elapsed = static_cast<unsigned>(e.TurnTotal - e.TurnRemaining);
  if (d == 0 || elapsed == 0) return e.Facing;
  const unsigned m = d * elapsed / e.TurnTotal;
  const std::uint8_t down = static_cast<std::uint8_t>(e.Facing - e.DesiredFacing);
  const std::uint8_t up = static_cast<std::uint8_t>(e.DesiredFacing - e.Facing);
  return down < up ? static_cast<std::uint8_t>(e.Facing - m)
                   : static_cast<std::uint8_t>(e.Facing + m);
}

bool DrawingTurn(const Entity& e) {
  if (e.TurnState.Present) return e.TurnState.DrawRemaining > 0 || e.TurnState.DrawComplete;
  return e.TurnRemaining != 0;
}

std::optional<Error> turnFault(const Entity& e) {
  const TurnState& t = e.TurnState;
  if ((!t.Present && (t.Active || t.DrawComplete || t.Counter != 0 || t.Drawn != 0 ||
                      t.DrawTarget != 0 || t.DrawRemaining != 0)) ||
      t.DrawTarget > 15 || t.DrawRemaining > 128) {
    return Error("invalid turn message state");
  }
  const int remaining = e.TurnRemaining, total = e.TurnTotal;
  if (remaining != 0) {
    if (!Alive(e)) return gofmt::errorf("non-living entity holds %d turn tick(s)", remaining);
    if (e.RotationSpeed <= 0) {
      return gofmt::errorf("entity with rotation speed %d holds an active turn", e.RotationSpeed);
    }
    if (remaining > 128)
      return gofmt::errorf("active turn holds impossible remainder %d", remaining);
    if (total == 0 || total > 128) {
      return gofmt::errorf("active turn holds remainder %d outside total duration %d", remaining,
                           total);
    }
    if (e.DesiredFacing == e.Facing && remaining != 1) {
      return gofmt::errorf("active turn holds equal facings for %d/%d ticks", remaining, total);
    }
    return std::nullopt;
  }
  if (e.DesiredFacing != e.Facing) {
    return gofmt::errorf("inactive turn desires facing %d while current facing is %d",
                         int{e.DesiredFacing}, int{e.Facing});
  }
  if (total != 0) return gofmt::errorf("inactive turn retains total duration %d", total);
  return std::nullopt;
}

}  // namespace vellmark::sim
