// data.bin: the game's definition tables, eleven groups of named entries with integer
// parameters, raw bytes and strings, read in one strict pass.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "errs/errs.h"

namespace vellmark::databin {

// A group number. Values past Spells are not groups of the file but still print.
enum class ID : int {
  Shapes = 0,
  Materials = 1,
  Magic = 2,
  Armors = 3,
  Shields = 4,
  Weapons = 5,
  MagicItems = 6,
  Units = 7,
  Humans = 8,
  Buildings = 9,
  Spells = 10,
};
inline constexpr int kGroupCount = 11;

// The group's name, or "collection(N)" for a number that is not a group.
std::string String(ID id);

// What differs between the two games' files: the raw bytes of each armour, shield and weapon
// entry (10 in the first game, 14 in the second).
struct Layout {
  int ArmorRaw = 10;
};

struct Entry {
  std::string Name;
  std::vector<std::int32_t> Params;
  std::vector<std::uint8_t> Raw;
  std::vector<std::string> Strings;
  std::vector<std::int32_t> Params2;  // the second parameter array of armours, shields, weapons
};

// One group. Also serves as the data tables' row source (EntryName, EntryParams, EntryStrings,
// Len), scale table (EntryDoubles) and mask table (EntryRaw). An index outside 0..Len()-1
// answers like the empty entry 0 of a one-based group.
struct Collection {
  databin::ID ID = ID::Shapes;
  std::vector<std::string> Titles;  // empty for groups without titles
  bool OneBased = false;
  std::vector<Entry> Entries;  // Len() entries, including the empty entry 0 when one-based

  int Len() const { return static_cast<int>(Entries.size()); }
  const std::string& EntryName(int i) const;
  const std::vector<std::int32_t>& EntryParams(int i) const;
  const std::vector<std::string>& EntryStrings(int i) const;
  // The nine doubles of the raw record, or empty when it holds fewer than 72 bytes.
  std::vector<double> EntryDoubles(int i) const;
  // A copy of the raw record (empty when there is none).
  std::vector<std::uint8_t> EntryRaw(int i) const;
};

struct File {
  std::array<Collection, kGroupCount> Collections;  // indexed by ID
  std::size_t Consumed = 0;                         // bytes read: the whole file

  const Collection& operator[](ID id) const { return Collections.at(static_cast<std::size_t>(id)); }
};

Result<File> ParseWith(std::span<const std::uint8_t> data, Layout layout);

}  // namespace vellmark::databin
