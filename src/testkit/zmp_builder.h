// Map files of both games, built byte by byte from the file layout for tests and benchmarks.
// Nothing here calls the map reader: every offset is written out from the format itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellmark::testkit::zmpfile {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kMagic = 0x0052374D;

// Little-endian appends and patches.
void put8(Bytes& b, std::uint8_t v);
void put16(Bytes& b, std::uint16_t v);
void put32(Bytes& b, std::uint32_t v);
void set16(Bytes& b, std::size_t off, std::uint16_t v);
void set32(Bytes& b, std::size_t off, std::uint32_t v);
std::uint32_t get32(const Bytes& b, std::size_t off);
// `text`'s bytes, cut or zero-padded to `width`.
void putFixed(Bytes& b, std::string_view text, std::size_t width);
void append(Bytes& b, const Bytes& more);

// ---- Container ----

struct Rec {
  std::uint32_t type = 0;
  Bytes payload;
  std::uint32_t tag = 7;
  std::uint32_t hdr_len = 20;
  std::optional<std::uint32_t> size_field;  // default: the payload's size
  std::uint32_t word10 = 0;
};

struct Header {
  std::uint32_t magic = kMagic;
  std::uint32_t hdr_len = 20;
  std::uint32_t data_size = 0;
  std::optional<std::uint32_t> record_count;  // default: the number of records given
  std::uint32_t version = 990;
};

Bytes recordBytes(const Rec& r);
Bytes assemble(const Header& h, const std::vector<Rec>& records, const Bytes& trailing = {});

// ---- Meta record (type 0) ----

struct Meta {
  std::uint32_t width = 32;
  std::uint32_t height = 32;
  std::uint32_t angle_bits = 0x3F490FDA;
  std::uint32_t word0c = 0, word10 = 0, word14 = 0, bitmask = 0;
  std::uint32_t count5 = 0, count4 = 0, count6 = 0, word28 = 0, word2c = 0;
  std::string name;  // raw bytes, 64-byte field
  std::uint32_t word70 = 0, word74 = 0;
  std::string description;  // raw bytes, 64-byte field
  Bytes slots;              // up to 448 bytes after the description
  std::uint32_t count10 = 0;
  std::array<std::uint32_t, 3> count11{};
  std::uint32_t count12 = 0;
  std::array<std::uint32_t, 2> extra{};
};

// 632 bytes (game 0) or 660 bytes (game 1).
Bytes metaPayload(int game, const Meta& m);

// ---- Record payloads ----

struct Object {
  std::uint32_t x = 0, y = 0, kind = 0;
  std::uint16_t field0c = 0;
  std::uint32_t owner = 0;
  std::uint16_t key = 0;
  std::optional<std::array<std::uint8_t, 8>> ext;  // written after the 20 bytes when set
};
Bytes objectRecord(const Object& o);

struct Group {
  std::uint32_t color = 0, participant = 0, scalar = 0;
  std::string name;  // raw bytes, 32-byte field
  std::array<std::uint16_t, 16> relation{};
};
Bytes groupRecord(const Group& g);

// A first-game unit: 70 bytes.
struct Unit1 {
  std::uint32_t x = 0, y = 0;
  std::uint16_t class_id = 0, class_sub = 0;
  std::uint32_t flags = 0, def_id = 0, owner = 1, loot_link = 0, word28 = 0;
  std::uint16_t hp = 0xFFFF, word34 = 0, mana = 0xFFFF, mana_max = 0, health_max = 0, word42 = 0;
  std::uint8_t body = 0, mind = 0, spirit = 0, reaction = 0, speed = 0, defence = 0, absorption = 0,
               facing = 0, sight = 0, byte53 = 0;
  std::array<std::uint8_t, 5> skill{};
  std::array<std::uint8_t, 5> protection{};
  std::uint16_t unit_id = 0;
  std::uint32_t group_id = 0;
};
Bytes unitRecord1(const Unit1& u);

// A second-game unit: 48 bytes.
struct Unit2 {
  std::uint32_t x = 0, y = 0;
  std::uint16_t class_id = 0, class_sub = 0;
  std::uint32_t flags = 0, def_id = 0, server_id = 0, owner = 1, word28 = 0, word32 = 0;
  std::uint16_t hp = 0xFFFF, hp_max = 0xFFFF, unit_id = 0, word42 = 0;
  std::uint32_t group_id = 0;
};
Bytes unitRecord2(const Unit2& u);

struct LootItem {
  std::uint32_t code = 0;
  std::uint16_t field04 = 0;
  std::uint32_t marker = 0;  // 1-based enchantment record index
};
struct LootRec {
  std::uint32_t owner = 0, x = 0, y = 0, gold = 0;
  std::vector<LootItem> items;
  std::optional<std::uint32_t> count;  // default: items.size()
};
// A 20-byte head with gold (versions from 989) or a 16-byte head without.
Bytes lootRecord(const LootRec& r, bool gold_head);

struct Marker {
  std::uint32_t tag = 0, x = 0, y = 0;
  std::uint16_t a = 0, b = 0, c = 0;
  std::uint32_t spell_raw = 0;
  std::vector<std::array<std::uint16_t, 3>> elements;
};
Bytes markerRecord(const Marker& m);

// ---- Script section (type 7) ----

struct Node {
  std::string label;  // raw bytes, 64-byte field
  std::uint32_t opcode = 0, id = 0;
  std::array<std::uint32_t, 10> values{};
  std::array<std::uint32_t, 10> types{};
};
Bytes scriptNode(const Node& n);  // 796 bytes
// A node whose slots take the (type, value) pairs in order.
Node typedNode(std::uint32_t id, std::uint32_t opcode,
               const std::vector<std::pair<std::uint32_t, std::uint32_t>>& slots,
               std::string label = "");

struct Trigger7 {
  std::string name;  // raw bytes, 64-byte field
  std::array<std::uint32_t, 3> left{}, right{}, cmp{};
  std::array<std::uint32_t, 4> acts{};
  std::uint32_t once = 0;
};
Bytes trigger7(const Trigger7& t);  // 184 bytes

// The whole type-7 payload: counts and arrays.
Bytes scriptSection(const std::vector<Node>& actions, const std::vector<Node>& conditions,
                    const std::vector<Trigger7>& triggers);

// ---- The program's own records ----

struct XCheck {
  std::uint32_t group = 0, left = 1, right = 1, cmp = 0;
};
struct XTrigger {
  std::string name;  // raw bytes, 64-byte field
  std::uint32_t once = 0;
  std::vector<XCheck> checks;
  std::vector<std::uint32_t> acts;
};
Bytes xTrigger(const XTrigger& t);
Bytes scriptRecordPayload(std::uint32_t variables, const std::vector<XTrigger>& triggers,
                          std::uint32_t version = 1);

// Pages written in the order given (the format wants ascending names).
Bytes textsRecordPayload(const std::vector<std::pair<std::string, Bytes>>& pages,
                         std::uint32_t version = 1);

// ---- Whole maps ----

struct MapLayout {
  int game = 0;  // 0 first game, 1 second game
  std::uint32_t version = 990;
  Meta meta;
  std::vector<std::uint16_t> tiles;  // width*height
  Bytes altitudes;                   // width*height
  std::optional<Bytes> overlay;
  std::optional<std::vector<Bytes>> objects;
  std::optional<std::vector<Bytes>> groups;
  std::optional<std::vector<Bytes>> units;
  std::optional<Bytes> script;  // type-7 payload
  std::optional<std::vector<Bytes>> loot;
  std::optional<std::vector<Bytes>> markers;
  std::optional<Bytes> ext10, ext11, ext12;
  std::vector<Rec> extra;  // appended after the others
  // Fill count4, count5, count6 and word2c from the lists given.
  bool auto_counts = true;
};

// A map of the given size with tile word 0x0041, altitude 10 everywhere, one group and
// versions 990 (first game) or 1300 (second game).
MapLayout basicMap(int game, std::uint32_t width = 32, std::uint32_t height = 32);

// The records in the order 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, then `extra`.
std::vector<Rec> mapRecords(const MapLayout& s);
Header mapHeader(const MapLayout& s);
Bytes build(const MapLayout& s);

}  // namespace vellmark::testkit::zmpfile
