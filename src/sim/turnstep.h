// The facing circle: 256 units a turn, 0 north, 64 east; at most one turn step a tick.
#pragma once

#include <cstdint>

namespace vellmark::sim {

// The smaller of (a - b) and (b - a), both taken modulo 256.
constexpr int circularDistance(std::uint8_t a, std::uint8_t b) {
  int up = static_cast<std::uint8_t>(a - b);
  int down = static_cast<std::uint8_t>(b - a);
  return up < down ? up : down;
}

struct TurnStepResult {
  std::uint8_t facing = 0;
  std::uint8_t ticks = 0;
};

// One step from `facing` toward `desired` at `rate` facing units a tick. `ticks` is the length
// of the turn counted from before the step.
constexpr TurnStepResult turnStep(std::uint8_t facing, std::uint8_t desired, std::uint8_t rate,
                                  bool in_progress) {
  int d = circularDistance(facing, desired);
  if (d == 0 && in_progress) return {desired, 0};
  if (rate == 0) return {desired, 1};
  // Short new turns complete at once.
  if (!in_progress && d <= 32) return {desired, 1};
  int step = rate < d ? rate : d;
  int ahead = static_cast<std::uint8_t>(desired - facing);
  // A half turn (128) moves up.
  std::uint8_t next = ahead > 128 ? static_cast<std::uint8_t>(facing - step)
                                  : static_cast<std::uint8_t>(facing + step);
  int ticks = (d + rate - 1) / rate;
  return {next, static_cast<std::uint8_t>(ticks)};
}

}  // namespace vellmark::sim
