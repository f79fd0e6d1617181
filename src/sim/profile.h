// The per-game rule profile a world runs under.
#pragma once

#include <cstdint>

namespace vellmark::sim {

// The dialect of a mission script: 0 the first game's, 1 the second game's.
using ScriptDialect = std::uint8_t;

struct GameProfile {
  // 0 the first game, 1 the second.
  std::uint8_t dialect = 0;
  bool dropsEmptyScript = true;
  bool deadList = false;
  friend bool operator==(const GameProfile&, const GameProfile&) = default;
};

// The profile of the first game (0) or the second game (1); other values read as 0.
GameProfile newGameProfile(std::uint8_t dialect);

}  // namespace vellmark::sim
