// The parts of each game's spell presentation record that follow from the spell catalogues:
// the last sound row, the burst light shared by both games, the number of named rows and the
// spells shown at each book position. Built once, then read-only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "gameid/gameid.h"

namespace vellmark::data {

struct LightStep {
  int Radius = 0;
  std::uint8_t Level = 0;

  friend bool operator==(const LightStep&, const LightStep&) = default;
};

struct SpellPresentation {
  std::uint8_t Game = 0;  // 0 the first game, 1 the second
  int LastSoundRow = 0;   // the number of spells in the game's catalogue
  std::vector<LightStep> BurstLight;
  int NamedRows = 0;
  std::vector<std::uint16_t> BookRows;  // catalogue number by book position
};

const SpellPresentation& SpellPresentationOf(gameid::GameId game);
// The record of the game an identifier names; null for any other identifier.
const SpellPresentation* SpellPresentationFor(std::string_view game);

}  // namespace vellmark::data
