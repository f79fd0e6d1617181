// Step rates: how far a unit moves in a tick, and how many ticks a cell step takes.
#pragma once

#include <cstdint>

namespace vellmark::sim {

// The fine units a straight (rate) or diagonal (rate * 707 / 1000) step advances a tick.
constexpr std::int32_t axisStep(std::int32_t rate, bool diagonal) {
  return diagonal ? static_cast<std::int32_t>(std::int64_t{rate} * 707 / 1000) : rate;
}

// Ticks a step of the given rate takes: 256 fine units at the axis step (at least 1).
constexpr std::int32_t stepTicks(std::int32_t rate, bool diagonal) {
  std::int64_t t = axisStep(rate, diagonal);
  if (t < 1) t = 1;
  return static_cast<std::int32_t>((t + 255) / t);
}

}  // namespace vellmark::sim
