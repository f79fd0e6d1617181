// Character sheets of placed units, the statistics the front end shows for each unit of a map
// from its row alone, and the check of a character's gear cells.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "errs/errs.h"
#include "formats/zmp/map.h"
#include "sim/ids.h"

namespace vellmark::data {
class Table;
class Collection;
}  // namespace vellmark::data

namespace vellmark::mapload {

inline constexpr std::uint8_t kCreatureSheet = 0, kPersonSheet = 1;

struct Sheet {
  std::uint8_t Band = kCreatureSheet;
  std::string Name;  // only named characters carry one
  bool Mage = false;
  std::int32_t Body = 0;
  std::int32_t Reaction = 0;
  std::int32_t Mind = 0;
  std::int32_t Spirit = 0;
  std::array<std::int32_t, 6> Skill{};
  std::array<std::int32_t, 5> Elemental{};   // the protections against the five elements
  std::array<std::int32_t, 5> WeaponKind{};  // the resistances against the five weapon kinds
  std::int32_t Experience = 0;
  std::int32_t Sight = 0;
  friend bool operator==(const Sheet&, const Sheet&) = default;
};

// The sheets of a map's units by entity identity (the position in the map's unit list); units
// without a readable row have none.
std::map<sim::EntityID, Sheet> PlacedSheets(const zmp::Map* map, const data::Table* table);
// The sheet of a Units row, read as it stands; none when the row does not read.
std::optional<Sheet> creatureSheet(const data::Collection* units, int row);
// The sheet of a Humans row, derived with nothing worn; none when the row does not read.
std::optional<Sheet> personSheet(const data::Collection* humans, int row);

// The first gear cell, by ascending slot, that its slot's reader refuses: slot 0 a weapon,
// slot 1 a shield, any other an armour piece.
Status CheckCharacterCells(const data::Table* table, const std::map<int, std::string>& cells);

}  // namespace vellmark::mapload
