// A unit's spell book as values: its slots and states, its text form, the items that teach a
// spell when read, and the refreshes of book ranges by the game's own power rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "errs/errs.h"
#include "shopitem/instance.h"
#include "sim/spells.h"

namespace vellmark::rules {
class Rules;
}

namespace vellmark::sim {

struct Entity;
struct World;

// The size of a book's field in a unit record of the byte form.
inline constexpr std::size_t kBookFieldSize = 113;
// Reads a book field: its state (a book past the slots that knows no spell outside them falls
// back to the state without them), its 28 slots, then the book's check against the known spells.
// The book is filled in either case.
std::optional<Error> decodeSpellbook(std::span<const std::uint8_t> field, std::uint32_t known,
                                     Spellbook& book);

// The slot of a spell: 1 to 28 a slot of their own, 29 the beyond slot; none for any other.
const BookSlot* Slot(const Spellbook& book, std::uint16_t spell);
BookSlot* Slot(Spellbook& book, std::uint16_t spell);
// The books that carry values per spell.
bool HasInstances(const Spellbook& book);
// Whether the book exists in the game's own form.
bool WirePresent(const Spellbook& book, std::uint32_t known);
// {"State":n,"Slots":[28 slots],"Beyond":[1 slot]}, "Beyond" left out while empty.
std::string MarshalJSON(const Spellbook& book);

// Items that teach a spell when read, by the rule profile's spell game.
bool IsBook(std::uint8_t spell_game, const shopitem::ItemInstance& item);
std::pair<std::uint16_t, bool> BookSpell(std::uint8_t spell_game,
                                         const shopitem::ItemInstance& item);

// The range a book keeps for a spell under the game's own power rule.
std::int64_t originalSpellRange(std::int32_t skill, std::int32_t mind, const SpellRule& row);
// Refreshes the book's slot ranges by the mission's power rule under `rules`.
void RefreshBookUnder(const rules::Rules& rules, Entity& unit, std::span<const SpellRule> rows);
// Refreshes the book's slot ranges by the game's own power rule.
void RefreshOriginalBook(Entity& unit, std::span<const SpellRule> rows);
// Refreshes the books of every unit of `owner` that keeps values; how many were refreshed.
Result<std::int64_t> RefreshPlayerBooks(World& w, std::uint32_t owner);

}  // namespace vellmark::sim
