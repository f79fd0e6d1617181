#include "data/spellpresentation.h"

#include <array>

#include "data/spellcatalogue.h"

namespace vellmark::data {

namespace {

const std::vector<LightStep>& burstLight() {
  static const std::vector<LightStep> steps = {{1, 16}, {2, 8},  {3, 0},  {3, 0},  {3, 8}, {3, 16},
                                               {3, 24}, {3, 32}, {3, 40}, {3, 46}, {3, 46}};
  return steps;
}

SpellPresentation recordOf(SpellGame game) {
  SpellPresentation p;
  p.Game = game;
  const int spells = static_cast<int>(GameProfile(game).Spells.size());
  p.LastSoundRow = spells;
  p.BurstLight = burstLight();
  p.NamedRows = spells;
  p.BookRows = SpellBookRows(game);
  return p;
}

}  // namespace

const SpellPresentation& SpellPresentationOf(gameid::GameId game) {
  // Filled on first use; C++ makes the initialisation thread-safe and it never changes after.
  static const gameid::PerGame<SpellPresentation> table = {
      {recordOf(static_cast<SpellGame>(gameid::GameId::kes1)),
       recordOf(static_cast<SpellGame>(gameid::GameId::kes2))}};
  return table[game];
}

const SpellPresentation* SpellPresentationFor(std::string_view game) {
  const std::optional<gameid::GameId> g = gameid::Parse(game);
  return g ? &SpellPresentationOf(*g) : nullptr;
}

}  // namespace vellmark::data
