// The world's random generator.
#pragma once

#include <cstdint>
#include <functional>

namespace vellmark::sim {

// A scripted draw source answers draws in place of the generator (tests and replays).
using ScriptedDraws = std::function<std::int64_t(std::int64_t bound)>;

struct Rng {
  std::uint64_t state = 0;
  // The game's own linear congruential generator rather than the engine's SplitMix64.
  bool original = false;
  ScriptedDraws scripted;
};

}  // namespace vellmark::sim
