// A unit's spell book: its check against the spells the unit knows, and learning a spell.
#include <algorithm>

#include "exact/exact.h"
#include "gofmt/gofmt.h"
#include "sim/items_ops.h"
#include "sim/world.h"

namespace vellmark::sim {

std::optional<Error> validateSpellbook(std::uint32_t known, const Spellbook& book) {
  if (book.State > 4) return gofmt::errorf("invalid spellbook state %d", book.State);
  const auto slot = [&book](int spell) -> const BookSlot& {
    return spell == kBookSlots + 1 ? book.Beyond : book.Slots[static_cast<std::size_t>(spell - 1)];
  };
  if (book.State == 0) {
    for (int n = 1; n <= kBookSlots + 1; ++n) {
      if (slot(n) != BookSlot{}) return Error("legacy spellbook has instance parameters");
    }
    return std::nullopt;
  }
  const bool past = book.State == 3 || book.State == 4;
  const bool outside = (known & 0xC0000001u) != 0;
  const bool slotted = (known & 0x3FFFFFFEu) != 0;
  if (past != outside || ((book.State == 1 || book.State == 4) && slotted)) {
    return gofmt::errorf("invalid source spellbook membership %#x", known);
  }
  for (int n = 1; n <= kBookSlots + 1; ++n) {
    if ((known >> n & 1u) == 0 && slot(n) != BookSlot{}) {
      return gofmt::errorf("unlearned spell %d has parameters", n);
    }
  }
  return std::nullopt;
}

void LearnBookSpell(Entity& unit, std::uint16_t spell, std::span<const SpellRule> rows) {
  const bool slotted = spell >= 1 && spell <= kBookSlots + 1;
  const std::uint8_t state = unit.Book.State;
  const bool bit_only = state == 0 || ((state == 3 || state == 4) && !slotted);
  if (bit_only) {
    if (spell < 32) unit.KnownSpells |= 1U << spell;
    return;
  }
  if ((state != 2 && state != 3) || !slotted) return;
  if ((unit.KnownSpells >> spell & 1U) != 0) return;
  const SpellRule* row = firstSpellRow(rows, spell);
  if (row == nullptr) return;
  BookSlot& slot = spell == kBookSlots + 1 ? unit.Book.Beyond : unit.Book.Slots[spell - 1];
  slot = BookSlot{.Range = row->MaxRange,
                  .Defensive = static_cast<std::uint8_t>(row->Defensive ? 1 : 0),
                  .ManaCost = exact::wrapUint16(row->ManaCost)};
  unit.KnownSpells |= 1U << spell;
}

}  // namespace vellmark::sim
