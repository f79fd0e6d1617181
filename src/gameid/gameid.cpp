#include "gameid/gameid.h"

namespace vellmark::gameid {
namespace {

constexpr PerGame<std::string_view> kNames = {{"kes1", "kes2"}};

}  // namespace

std::optional<GameId> Parse(std::string_view text) {
  for (GameId g : kGames) {
    if (kNames[g] == text) return g;
  }
  return std::nullopt;
}

std::string_view Name(GameId g) {
  return kNames[g];
}

GameId PlayedAs(std::string_view text) {
  return Parse(text).value_or(GameId::kes1);
}

}  // namespace vellmark::gameid
