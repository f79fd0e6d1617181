// Builds data.bin files byte for byte for tests.
//
// The file is eleven groups back to back, no header, nothing after the last group:
//   id  name        titles  one-based  entry layout
//   0   Shapes      yes     no         name, 72 raw bytes (nine little-endian doubles)
//   1   Materials   no      no         name, 72 raw bytes (nine doubles)
//   2   Magic       yes     no         name, params
//   3   Armors      yes     yes        name, params, armor_raw raw bytes, params2
//   4   Shields     no      yes        name, params, armor_raw raw bytes, params2
//   5   Weapons     no      yes        name, params, armor_raw raw bytes, params2
//   6   MagicItems  yes     yes        name, params, 1 raw byte, 1 string
//   7   Units       yes     yes        name, params, 2 strings
//   8   Humans      yes     yes        name, params, 10 strings
//   9   Buildings   yes     yes        name, params
//   10  Spells      yes     yes        name, params, 1 string
// A group is: the titles (u16 count, then strings) when it has them, the u32 entry count n,
// then the entries. A one-based group stores entries 1..n-1 only (entry 0 is implied empty).
// A string is a length byte (255 escapes to a u16 length) and its bytes, stored as given: no
// code-page conversion, and the game's multi-line texts end each line with CR LF ("\r\n").
// The reader refuses an entry count larger than the bytes after it, so a file whose Spells
// group is empty must store the count 0 there (group(kSpells).count = 0), not the implied 1.
// params are a u16 count and that many little-endian int32. armor_raw is 10 in the first
// game's file and 14 in the second's.
//
// Typical use:
//   testkit::DataBinBuilder b;                       // first-game layout
//   b.row(8, {.name = "Knight", .params = {1, 2, 3}, .strings = {"a", "b"}});  // Humans row 1
//   auto bytes = b.bytes();
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellmark::testkit {

inline constexpr int kDataBinGroups = 11;

// Group numbers, in file order.
enum DataBinGroup : int {
  kShapes = 0,
  kMaterials,
  kMagic,
  kArmors,
  kShields,
  kWeapons,
  kMagicItems,
  kUnits,
  kHumans,
  kBuildings,
  kSpells,
};

struct DataBinRow {
  std::string name;
  std::vector<std::int32_t> params;   // not stored for Shapes and Materials
  std::vector<double> doubles;        // Shapes and Materials: up to nine, the rest 0
  std::vector<std::uint8_t> raw;      // zero-padded to the group's raw size
  std::vector<std::string> strings;   // padded with empty strings to the group's count
  std::vector<std::int32_t> params2;  // Armors, Shields, Weapons
};

struct DataBinGroupRows {
  std::vector<std::string> titles;  // written only for groups with titles
  // The stored rows, in order: entries 0.. of a zero-based group, 1.. of a one-based one.
  std::vector<DataBinRow> rows;
  // The stored entry count; by default rows.size(), plus 1 for a one-based group.
  std::optional<std::uint32_t> count;
};

class DataBinBuilder {
 public:
  explicit DataBinBuilder(int armor_raw = 10) : armor_raw_(armor_raw) {}

  // Appends a stored row to a group and returns the entry number it will have.
  int row(int group, DataBinRow r);
  DataBinGroupRows& group(int group) { return groups_.at(static_cast<std::size_t>(group)); }

  std::vector<std::uint8_t> bytes() const;
  int armorRaw() const { return armor_raw_; }

  // Pieces of the encoding, for hand-made damaged files.
  static void putString(std::vector<std::uint8_t>& out, const std::string& s);
  static void putParams(std::vector<std::uint8_t>& out, const std::vector<std::int32_t>& v);

 private:
  int armor_raw_;
  std::array<DataBinGroupRows, kDataBinGroups> groups_;
};

}  // namespace vellmark::testkit
