// The shop item: how shops of both games hold an item on a shelf, on the trade table or in a
// generated stock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"
#include "shopitem/instance.h"

namespace vellmark::shopitem {

// Who holds an item on the trade table.
struct Owner {
  std::string PartyID;
  int Member = 0;
  int PackIndex = 0;
  std::int32_t Count = 0;
  friend bool operator==(const Owner&, const Owner&) = default;
};

// Which definition table a shop item comes from.
enum TableKind : std::uint8_t {
  kNoTable = 0,
  kArmors = 1,
  kShields = 2,
  kWeapons = 3,
  kMagicItems = 4,
  kBooks = 5,
};

// Lists are optional so that an absent list and an empty one stay apart through JSON. Copies
// never share a list.
struct Item {
  std::uint64_t CityID = 0;
  std::optional<std::vector<std::string>> CityOrigins;
  std::optional<std::vector<Owner>> Owners;
  std::uint64_t ObjectID = 0;
  std::uint16_t Code = 0;
  std::uint8_t Kind = 0;
  std::optional<std::vector<ItemEffect>> Effects;
  std::int32_t Price = 0;
  std::int32_t Count = 0;
  std::int16_t Weight = 0;
  bool WeightPresent = false;
  shopitem::SourceEquipment SourceEquipment;
  std::uint8_t Table = kNoTable;
  int Row = 0;  // not used for books
  int Class = 0;
  int Material = 0;
  int Spell = 0;  // books only

  // The item's effects, empty when it has none.
  const std::vector<ItemEffect>& effects() const;
  bool hasEffects() const { return Effects && !Effects->empty(); }

  friend bool operator==(const Item&, const Item&) = default;
};

// The simulation item: the item's own fields and a copy of its effects (none when it has
// none); the count, the table fields and the ties to the party's objects are not carried.
ItemInstance Instance(const Item& item);

// A copy in which an empty list becomes no list.
Item Clone(const Item& item);

// The JSON form: the fields the simulation item has, with Count, in record order. Effects is
// null when absent and [] when empty.
std::string ToJSON(const Item& item);
// Reads the JSON form strictly: unknown keys and wrong types are refused.
Result<Item> FromJSON(std::string_view text);

}  // namespace vellmark::shopitem
