// Learning a spell into a unit's book.
#include <algorithm>

#include "exact/exact.h"
#include "sim/items_ops.h"
#include "sim/world.h"

namespace vellmark::sim {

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
  auto row = std::ranges::find_if(rows, [&](const SpellRule& r) { return r.ID == spell; });
  if (row == rows.end()) return;
  BookSlot& slot = spell == kBookSlots + 1 ? unit.Book.Beyond : unit.Book.Slots[spell - 1];
  slot = BookSlot{.Range = row->MaxRange,
                  .Defensive = static_cast<std::uint8_t>(row->Defensive ? 1 : 0),
                  .ManaCost = exact::wrapUint16(row->ManaCost)};
  unit.KnownSpells |= 1U << spell;
}

}  // namespace vellmark::sim
