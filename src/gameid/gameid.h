// Which of the two games: one enum, and tables with a value for each game indexed by it. The
// games' identifiers appear as text only where they are read or written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vellmark::gameid {

enum class GameId : std::uint8_t { kes1 = 0, kes2 = 1 };

inline constexpr std::size_t kGameCount = 2;
inline constexpr std::array<GameId, kGameCount> kGames = {GameId::kes1, GameId::kes2};

// A value for each game, the first game's first.
template <class T>
struct PerGame {
  std::array<T, kGameCount> values;

  constexpr const T& operator[](GameId g) const { return values[static_cast<std::size_t>(g)]; }
  constexpr T& operator[](GameId g) { return values[static_cast<std::size_t>(g)]; }
};

// The game an identifier names; nothing for any other text.
std::optional<GameId> Parse(std::string_view text);
// The identifier of a game.
std::string_view Name(GameId g);
// The game an identifier is played by: the second game's identifier names it, anything else
// (the empty text included) is played as the first game.
GameId PlayedAs(std::string_view text);

}  // namespace vellmark::gameid
