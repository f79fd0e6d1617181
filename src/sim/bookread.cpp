// Reading spell books: the admission test, the learning step and the mission's read command.
#include "sim/bookread.h"

#include <utility>

#include "sim/casting.h"
#include "sim/items_internal.h"
#include "sim/items_ops.h"
#include "sim/items_registry.h"
#include "sim/lifestate.h"
#include "sim/savedstate.h"
#include "sim/spellbook.h"
#include "sim/world.h"

namespace vellmark::sim {

using detail::commitOrKeep;
using detail::itemRefused;
using detail::refusalIsNoChange;

namespace {

constexpr std::uint8_t kFirstGame = 0;
constexpr std::uint8_t kSecondGame = 1;
// The second game's books teach no spell past this one.
constexpr std::uint16_t kSecondGameLastBookSpell = 29;

bool knows(const BookReader& r, std::uint16_t spell) {
  return r.Book.State != 1 && spell < 32 && (r.KnownSpells >> spell & 1U) != 0;
}

}  // namespace

bool BookReader::Admits(std::uint16_t spell) const {
  if (!Alive || !HasMana || knows(*this, spell)) return false;
  if (Game == kFirstGame) return true;
  if (Game == kSecondGame) return spell >= 1 && spell <= kSecondGameLastBookSpell;
  return false;
}

BookReader EntityBookReader(std::uint8_t game, const Entity& unit) {
  return BookReader{.Alive = Alive(unit),
                    .HasMana = unit.MaxMana > 0,
                    .Book = unit.Book,
                    .KnownSpells = unit.KnownSpells,
                    .Game = game};
}

bool ReadBookSpell(BookReader& reader, std::uint16_t spell, std::span<const SpellRule> rows,
                   const std::function<bool(const BookReader&)>& commit) {
  if (!reader.Admits(spell)) return false;
  Entity scratch;
  scratch.Book = reader.Book;
  scratch.KnownSpells = reader.KnownSpells;
  LearnBookSpell(scratch, spell, rows);
  BookReader learnt = reader;
  learnt.Book = scratch.Book;
  learnt.KnownSpells = scratch.KnownSpells;
  if (!commit(learnt)) return false;
  reader = std::move(learnt);
  return true;
}

Status readBook(World& w, std::size_t index, std::int32_t stack) {
  if (index >= w.entities.size() || !sourceMutationReady(w, index)) return {};
  if (stack < 0 || index >= w.carried.size() ||
      static_cast<std::size_t>(stack) >= w.carried[index].size()) {
    return {};
  }
  const std::uint8_t game = w.game.spellGame;
  const auto [spell, teaches] =
      BookSpell(game, Instance(w.carried[index][static_cast<std::size_t>(stack)]));
  if (!teaches) return {};
  BookReader reader = EntityBookReader(game, w.entities[index]);
  if (!reader.Admits(spell)) return {};
  const bool on_copy = w.savedObjects || w.entities[index].ActorLoad.Source.Class != 0;
  Status st = commitOrKeep(w, on_copy, [&](World& c) -> Status {
    Status failed;
    const auto commit = [&](const BookReader& r) {
      Entity& e = c.entities[index];
      const Spellbook book = e.Book;
      const std::uint32_t known = e.KnownSpells;
      e.Book = r.Book;
      e.KnownSpells = r.KnownSpells;
      Result<bool> used = true;
      if (Status roots = refreshSavedBookRoots(c); !roots) {
        failed = std::move(roots);
      } else {
        used = consumeCarriedUnit(c, index, stack);
        if (!used) failed = errs::fail(std::move(used.error()));
      }
      if (failed && *used) return true;
      c.entities[index].Book = book;
      c.entities[index].KnownSpells = known;
      return false;
    };
    const bool read = ReadBookSpell(reader, spell, c.spells, commit);
    if (!failed) return failed;
    if (!read) return errs::fail(itemRefused());
    return {};
  });
  return refusalIsNoChange(std::move(st));
}

}  // namespace vellmark::sim
