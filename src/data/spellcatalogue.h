// The fixed spell catalogues of both games (each spell's place in the spell book, whether it
// comes as a book and as a scroll, and its number in the first game), and the book edits a mod
// may make: turning spells off, giving them positions and shrinking the book.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"

namespace vellmark::data {

// A game's number as the games store it: the GameId's value (0 the first game, 1 the second);
// any other value names no catalogue.
using SpellGame = std::uint8_t;

// Arm values of spells the first game lacks.
inline constexpr std::uint16_t kArmNone = 65535;
inline constexpr std::uint16_t kArmSummon = 65534;

struct GameSpell {
  std::string Name;       // words joined by "_"
  std::uint8_t Slot = 0;  // book position 1..24, 0 when it has none
  bool Book = false;      // comes as a spell book
  bool Scroll = false;    // comes as a scroll
  std::uint16_t Arm = 0;  // the same spell's number in the first game

  friend bool operator==(const GameSpell&, const GameSpell&) = default;
};

// One book edit of a mod. Blanks in the name stand for "_"; a position of 0 means none.
struct SpellEdit {
  std::string Name;
  bool Off = false;
  bool On = false;
  int Position = 0;
};

// The payload of a refused edit: the index of the edit at fault (-1 when the book size itself
// is wrong) and the message.
struct SpellEditError {
  int Edit = 0;
  std::string Msg;
};

// A game's catalogue (spell n is element n - 1) and its number of book positions.
struct SpellGameProfile {
  std::vector<GameSpell> Spells;
  int Positions = 0;

  // The catalogue with a mod's book edits applied and `book_size` positions (0 keeps the
  // current number). A refusal carries a SpellEditError payload.
  Result<SpellGameProfile> Edited(int book_size, const std::vector<SpellEdit>& edits) const;

  friend bool operator==(const SpellGameProfile&, const SpellGameProfile&) = default;
};

// The 1-based catalogue number of the spell named `name` (blanks read as "_").
std::optional<int> SpellNumber(SpellGame game, std::string_view name);

// The game's catalogue and its number of positions; empty for a game that has none.
SpellGameProfile GameProfile(SpellGame game);

// Spell numbers by book position (entry p - 1 for position p), 0 where no spell stands.
std::vector<std::uint16_t> SpellBookRows(SpellGame game);

// The larger number of book positions of the two games.
int SpellBookPositions();

}  // namespace vellmark::data
