// Map files of both games: the container with its records, and the decoded map.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bytesio/bytesio.h"
#include "errs/errs.h"
#include "formats/zmp/script.h"

namespace vellmark::zmp {

using bytesio::Bytes;
using bytesio::ByteSpan;

// The dialect of a map. Any value other than KES2 reads as the first game.
enum class Format : std::uint8_t { KES1 = 0, KES2 = 1 };

inline constexpr std::uint32_t Magic = 0x0052374D;  // "M7R\0"

// One record header, in file order.
struct Record {
  std::uint32_t TypeID = 0;
  std::uint32_t PayloadSize = 0;
  std::uint32_t Word10 = 0;
  std::uint32_t Tag = 0;  // kept for second-game maps, 0 for first-game ones
  bool operator==(const Record&) const = default;
};

// The words of the meta record that the decoded map keeps as stored.
struct Meta {
  std::uint32_t Word0C = 0;
  std::uint32_t Word10 = 0;
  std::uint32_t Word14 = 0;
  std::uint32_t Bitmask = 0;
  std::uint32_t Count5 = 0;
  std::uint32_t Count4 = 0;
  std::uint32_t Count6 = 0;
  std::uint32_t Word28 = 0;
  std::uint32_t Word2C = 0;
  std::uint32_t Word70 = 0;
  std::uint32_t Word74 = 0;
  std::array<std::uint8_t, 448> Slots{};
  std::uint32_t Count10 = 0;
  std::array<std::uint32_t, 3> Count11{};
  std::uint32_t Count12 = 0;
  std::array<std::uint32_t, 2> Extra{};
  bool operator==(const Meta&) const = default;
};

// The summary of a map that map lists show.
struct Info {
  std::uint32_t FormatVersion = 0;
  std::int64_t Width = 0;
  std::int64_t Height = 0;
  std::string Name;
  std::string Description;
  std::string ListDescription;
  std::uint32_t Word70 = 0;
  std::uint32_t Word74 = 0;
};

struct Extent {
  std::uint8_t First = 0;
  std::uint8_t Second = 0;
  bool Ok = false;
};

struct Object {
  std::uint32_t X = 0;
  std::uint32_t Y = 0;
  std::uint32_t Kind = 0;
  std::uint16_t Field0C = 0;
  std::uint32_t Field0E = 0;
  std::uint16_t Field12 = 0;
  Bytes Ext;

  // The footprint stored in a kind-0x21 object's extension, if it gives one.
  Extent VariableExtent() const;
  bool operator==(const Object&) const = default;
};

struct Group {
  std::uint32_t Color = 0;
  std::uint32_t Participant = 0;
  std::uint32_t Scalar = 0;
  std::string Name;  // the stored bytes, no code-page conversion
  std::array<std::uint16_t, 16> Relation{};
  bool operator==(const Group&) const = default;
};

// The first game's per-unit overrides of its template.
struct UnitTail {
  std::uint8_t Body = 0;
  std::uint8_t Mind = 0;
  std::uint8_t Spirit = 0;
  std::uint8_t Reaction = 0;
  std::int16_t Mana = 0;
  bool HasMana = false;
  std::uint8_t Defence = 0;
  std::uint8_t Absorption = 0;
  std::array<std::uint8_t, 5> Skill{};
  std::array<std::uint8_t, 5> Protection{};
  bool SkipGear = false;
  std::uint8_t Speed = 0;
  std::uint8_t Facing = 0;
  std::uint8_t Sight = 0;
  std::uint16_t HealthMax = 0;
  std::uint16_t ManaMax = 0;
  bool NoLoot = false;
  bool operator==(const UnitTail&) const = default;
};

// The tail of a unit that overrides nothing.
UnitTail DefaultTail();

struct Unit {
  std::uint32_t X = 0;  // 1/256 of a cell
  std::uint32_t Y = 0;
  std::int16_t ClassID = 0;
  std::uint16_t ClassSubID = 0;
  std::uint32_t Flags = 0;
  std::uint32_t DefID = 0;
  std::uint32_t Owner = 0;
  std::int16_t CurrentHP = -1;
  bool HasCurrentHP = false;
  std::uint16_t UnitID = 0;
  std::uint32_t GroupID = 0;
  std::uint32_t ServerID = 0;
  UnitTail Tail;

  // The placement as its template alone would give it.
  Unit WithoutTail() const;
  // A second-game unit that leaves nothing at death.
  bool RewardMarkKES2() const { return (DefID & 8) != 0; }
  bool operator==(const Unit&) const = default;
};

// The script section as stored: its first word and the rest.
struct Triggers {
  std::uint32_t EntryCount = 0;
  Bytes Body;
  Result<Script> Decode() const;
};

struct LootSection {
  Bytes Body;
};

struct TileMarkers {
  std::uint32_t Count = 0;
  Bytes Body;
};

struct EnchantmentElement {
  std::uint16_t Kind = 0;
  std::uint16_t Low = 0;
  std::uint16_t High = 0;
  bool operator==(const EnchantmentElement&) const = default;
};

struct Enchantment {
  std::uint32_t Tag = 0;
  std::uint32_t X = 0;
  std::uint32_t Y = 0;
  std::uint16_t A = 0;
  std::uint16_t B = 0;
  std::uint16_t C = 0;
  std::uint32_t SpellRaw = 0;
  std::vector<EnchantmentElement> Elements;
  bool operator==(const Enchantment&) const = default;
};

struct LootElement {
  std::uint32_t Code = 0;
  std::uint16_t Field04 = 0;
  std::uint32_t TileMarkerIndex = 0;  // 1-based, 0 for none
  std::uint16_t ItemCode() const { return static_cast<std::uint16_t>(Code); }
  bool operator==(const LootElement&) const = default;
};

struct LootRecord {
  std::uint32_t Owner = 0;  // the carrying unit's UnitID, 0 on the ground
  std::uint32_t X = 0;
  std::uint32_t Y = 0;
  std::uint32_t Gold = 0;
  std::vector<LootElement> Elements;

  bool Ground() const { return Owner == 0; }
  std::int32_t CellX() const { return static_cast<std::int32_t>(X) >> 8; }
  std::int32_t CellY() const { return static_cast<std::int32_t>(Y) >> 8; }
};

struct Loot {
  std::vector<LootRecord> Records;
};

// A trap on a cell.
struct CellBinding {
  std::uint8_t X = 0, Y = 0;
  std::uint8_t Spell = 0, Power = 0;
  std::uint8_t SourceX = 0, SourceY = 0;
  std::uint8_t LastX = 0, LastY = 0;
  bool operator==(const CellBinding&) const = default;
};

struct BuildingCasterRecord {
  std::uint32_t Key = 0;  // the casting structure's script target id
  std::uint8_t X = 0, Y = 0;
  std::uint8_t Spell = 0, Power = 0;
  std::uint8_t Reach = 0;
  bool operator==(const BuildingCasterRecord&) const = default;
};

struct OutpostEntry {
  std::uint32_t Group = 0;
  std::int32_t Percent = 0;
  std::uint32_t Flags = 0;
  std::int32_t Action = 0;
  bool operator==(const OutpostEntry&) const = default;
};

struct StructureAction {
  std::uint32_t ID = 0;
  std::uint32_t Gate = 0;
  std::uint32_t Position = 0;
  bool operator==(const StructureAction&) const = default;
};

struct MusicArea {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Radius = 0;
  std::array<std::int32_t, 4> Themes{};
  bool operator==(const MusicArea&) const = default;
};

struct MusicAreaList {
  MusicArea Default;
  std::vector<MusicArea> Areas;
};

// A decoded map. Built once by opening and only read afterwards; it owns copies of
// everything it holds.
struct Map {
  std::uint32_t HdrLen = 0;
  std::uint32_t DataSize = 0;
  std::uint32_t RecordCount = 0;
  std::uint32_t FormatVersion = 0;
  std::uint32_t MetaRecordWord = 0;

  float Angle = 0;
  std::int64_t Width = 0;
  std::int64_t Height = 0;
  std::string Name;
  std::string Description;

  zmp::Meta Meta;
  std::vector<Record> Records;

  std::vector<std::uint16_t> Tiles;
  Bytes Altitudes;
  Bytes Overlay;

  std::vector<Object> Objects;
  std::vector<Group> Groups;
  std::vector<Unit> Units;
  std::vector<Unit> AuthoredUnits;

  std::array<Bytes, 3> Extension;  // payloads of types 10, 11 and 12

  zmp::Triggers Triggers;
  zmp::LootSection LootSection;
  zmp::TileMarkers TileMarkers;
  std::vector<Enchantment> Enchantments;

  std::array<bool, 10> present{};
  Bytes scriptRecord;  // payload of the last type-100 record
  int scriptRecords = 0;
  int textsRecords = 0;

  // Whether a record of a type 0 to 9 was found.
  bool Present(std::uint32_t type) const { return type < 10 && present[type]; }

  // Views over the loot section and the tile markers.
  Result<zmp::Loot> Loot() const;
  Result<std::vector<CellBinding>> CellBindings() const;
  // Spell id to the indices of the enchantment records that give the unit that spell.
  std::map<std::uint16_t, std::vector<std::size_t>> UnitSpellRecords(std::uint16_t unit_id) const;
  std::vector<BuildingCasterRecord> BuildingCasters() const;

  // The second game's extension tables; nothing when the payload is missing or malformed.
  std::optional<std::vector<OutpostEntry>> OutpostEntries() const;
  std::optional<std::vector<StructureAction>> StructureActions() const;
  std::optional<MusicAreaList> MusicAreas() const;

  // The whole script: the script section, with its triggers taken from the extended record
  // when the map carries one.
  Result<zmp::Script> Script() const;
  bool HasScriptRecord() const { return scriptRecords > 0; }
  bool HasTextsRecord() const { return textsRecords > 0; }
};

Result<Map> Open(ByteSpan data);
Result<Map> OpenKES2(ByteSpan data);
// The summary only: walks the records and decodes the meta record alone.
Result<Info> OpenInfo(ByteSpan data, Format format = Format::KES1);

// The tile-group mask that the meta record keeps for the tile words in use.
std::uint32_t SavedTileGroupMask(Format format, std::uint32_t previous,
                                 std::span<const std::uint16_t> tiles);

}  // namespace vellmark::zmp
