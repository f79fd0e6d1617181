// Reading a spell book from a unit's pack: who may read what, and learning the spell while the
// book is used up in the same step.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "sim/spells.h"

namespace vellmark::sim {

struct Entity;

// What a reading asks of the reader; made from a unit in a mission or a party member outside one.
struct BookReader {
  bool Alive = false;
  bool HasMana = false;
  Spellbook Book;
  std::uint32_t KnownSpells = 0;
  std::uint8_t Game = 0;  // the game's spell row byte: 0 first game, 1 second game

  // Whether the reader may learn `spell` from a book.
  bool Admits(std::uint16_t spell) const;
};

BookReader EntityBookReader(std::uint8_t game, const Entity& unit);

// Learns `spell` into a copy of the reader and hands it to `commit`; the reader takes the copy
// only when the reader admits the spell and `commit` agrees.
bool ReadBookSpell(BookReader& reader, std::uint16_t spell, std::span<const SpellRule> rows,
                   const std::function<bool(const BookReader&)>& commit);

}  // namespace vellmark::sim
