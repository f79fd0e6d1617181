// Package-internal pieces of zmp shared between its files and its tests.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "formats/zmp/map.h"

namespace vellmark::zmp {

inline constexpr std::uint32_t kHeaderLen = 20;
inline constexpr std::uint32_t kRecordTag = 7;
inline constexpr std::uint32_t kMinRecords = 3;
inline constexpr std::uint32_t kScriptRecordType = 100;
inline constexpr std::uint32_t kTextsRecordType = 101;
inline constexpr std::size_t kMetaSize1 = 632;
inline constexpr std::size_t kMetaSize2 = 660;
inline constexpr std::size_t kGroupSize = 76;
inline constexpr std::size_t kLootElementSize = 10;
inline constexpr std::size_t kEnchantmentHead = 26;

inline bool isKES2(Format f) {
  return f == Format::KES2;
}

struct DecodedMeta;

// What differs between the two games' maps, indexed by format.
struct Dialect {
  std::size_t meta_size;
  bool checks_tag;       // every record tag must be 7 (first game)
  bool fixed_meta_size;  // the meta record's size field is ignored (second game)
  bool has_extension;    // records 10 to 12 carry the extension tables
  bool reads_texts;      // the texts record is recognised
  bool keeps_tag;        // record tags are kept in the record list
  bool wide_object_bit;  // an object kind with bit 24 set carries extension bytes
  Status (*check_version)(std::uint32_t version);
  Result<DecodedMeta> (*decode_meta)(ByteSpan payload);
  Status (*decode_units)(Map& m, ByteSpan payload);
};
const Dialect& dialectOf(Format f);

// What the record walk found. Payloads are views into the walked bytes.
struct WalkedRecords {
  std::uint32_t HdrLen = 0;
  std::uint32_t DataSize = 0;
  std::uint32_t RecordCount = 0;
  std::uint32_t FormatVersion = 0;
  std::array<ByteSpan, 3> ext{};
  std::array<bool, 3> ext_present{};
  std::array<ByteSpan, 10> payload{};
  std::array<std::uint32_t, 10> word10{};
  std::array<bool, 10> present{};
  std::vector<Record> records;
  ByteSpan script_record;
  int script_records = 0;
  ByteSpan texts_record;
  int texts_records = 0;
  std::size_t end = 0;  // offset just past the last record
};

Result<WalkedRecords> walkRecordsIn(ByteSpan data, Format format);
Status checkVersion(std::uint32_t version, Format format);
Result<Map> open(ByteSpan data, Format format);

struct DecodedMeta {
  Info info;
  zmp::Meta meta;
  float angle = 0;
};
Result<DecodedMeta> decodeMetaPayload(ByteSpan payload);
Result<DecodedMeta> decodeMetaKES2(ByteSpan payload);
Status decodeMeta(Map& m, ByteSpan payload, Format format);

std::string decodeASCII(ByteSpan b);
std::string decodeCP1251(ByteSpan b);
Result<Bytes> encodeASCII(std::string_view text);
Result<Bytes> encodeCP1251(std::string_view text);

Status decodeGrids(Map& m, ByteSpan t1, ByteSpan t2, bool has3, ByteSpan t3);
Status decodeObjects(Map& m, ByteSpan payload, Format format);
Status decodeGroups(Map& m, ByteSpan payload);
Status decodeUnits(Map& m, ByteSpan payload);
Status decodeUnitsKES2(Map& m, ByteSpan payload);
UnitTail decodeUnitTail(const std::uint8_t* rec);  // a 70-byte first-game unit record
Status decodeTriggers(Map& m, ByteSpan t7, ByteSpan t8, bool has7, bool has9, ByteSpan t9);

void decodeEnchantments(Map& m);
// Offsets of the loot record heads in a type-8 payload, or the save-form failure.
Result<std::vector<std::size_t>> lootHeads(const Map& m, ByteSpan payload);
std::set<std::size_t> sackBound(const Map& m);

Status decodeExtension(Map& m, const WalkedRecords& w);

Result<ScriptFrame> frameScript(std::uint32_t action_count, ByteSpan body);
Status checkRecordTrigger(std::int64_t index, const ScriptTrigger& t);

bool checkTextsName(std::string_view name);

// A record header of the program's own records: tag 7, length 20, type, last word 0.
void putRecordHeader(Bytes& out, std::uint32_t type, std::uint32_t payload_size);

}  // namespace vellmark::zmp
