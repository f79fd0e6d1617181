// Words for an item code that the editor groups its item choices by: the row and material of a
// weapon, shield or armour piece, or the category of a magic item.
#pragma once

#include <cstdint>
#include <string>

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

struct DecodedItem {
  std::string KindName;
  std::string Name = "None";
  std::string KindKey;
  std::string NameKey = "none";
  bool Known = false;          // the code names a weapon, shield or armour type
  std::uint8_t MagicKind = 0;  // the instance kind of a magic item
  friend bool operator==(const DecodedItem&, const DecodedItem&) = default;
};

DecodedItem DecodeItem(const data::Table* table, std::uint16_t code);

}  // namespace vellmark::mapload
