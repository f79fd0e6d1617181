// Item codes and item cells made into the mission's item instances: kind, effects and price
// under the definition tables, the effect vocabulary item cells are written in, and the two
// games' price rules.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"
#include "shopitem/instance.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

using shopitem::ItemEffect;
using shopitem::ItemInstance;

// The instance of a code, with kind, price and, for potions and scrolls, effects.
ItemInstance ItemInstanceFromCode(std::uint16_t code, const data::Table* table);

// An item cell: a name and, in braces, effects written word=value[:mode].
struct ItemCell {
  std::string Name;
  std::vector<ItemEffect> Effects;
  int Unknown = 0;             // parts of the effect list that made no effect
  std::optional<Error> Fault;  // what ended the cell; the parts before it stay
};
ItemCell ParseItemCell(std::string_view text, const data::Table* table);

// The price the item carries under the table.
std::int32_t RepriceItemInstance(const data::Table* table, const ItemInstance& item);
// The price of a book of the spell.
std::optional<std::int32_t> SpellBookCost(std::uint16_t spell, const data::Table* table);
// The first Spells row whose name is the token with its underscores as blanks.
std::optional<int> SpellIDByToken(const data::Table* table, std::string_view token);

namespace detail {

// The effect kind an item cell's word names (1 to 49), looked up lower-cased.
std::optional<std::uint8_t> effectKind(std::string_view word);

struct Decimal {
  std::int64_t Value = 0;
  bool Present = false;
};
// A signed decimal at the start of the text; empty text is 0, text without digits none.
Result<Decimal> signedDecimalPrefix(std::string_view text);
Result<std::int16_t> unsignedPowerPrefix(std::string_view text);

struct EffectMode {
  std::uint8_t Mode = 0;
  std::uint16_t Count = 0;  // the count word: the count shifted left by 4
};
Result<EffectMode> effectMode(std::string_view text);

// One effect of a cell; none when the text names no effect (an unknown spell).
Result<std::optional<ItemEffect>> parseItemEffect(std::uint8_t kind, std::string_view value,
                                                  const data::Table* table);

// An instance of a code read from an item cell: its effects, its kind and its price with the
// effects priced in.
ItemInstance equipmentInstance(std::uint16_t code, std::span<const ItemEffect> effects,
                               const data::Table& table);

}  // namespace detail

}  // namespace vellmark::mapload
