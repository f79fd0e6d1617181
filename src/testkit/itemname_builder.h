// Builders of the item name list and the item packet file, written from the byte layout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellmark::testkit {

// The codes as little-endian 16-bit words.
std::vector<std::uint8_t> itemCodes(const std::vector<std::uint16_t>& codes);
// The lines, each followed by `eol`.
std::string itemNames(const std::vector<std::string>& lines, std::string_view eol = "\n");

// One packet record: code, two unread bytes, flags, one unread byte, the attribute length
// and the attributes.
struct PktRecord {
  std::uint16_t code = 0;
  std::uint8_t flags = 0;
  std::vector<std::uint8_t> attrs;
};
// Attribute entries: a price (tag 1 and four bytes) and any other tag with its one byte.
std::vector<std::uint8_t> pktPrice(std::uint32_t price);
std::vector<std::uint8_t> pktOther(std::uint8_t tag, std::uint8_t value);
std::vector<std::uint8_t> pktJoin(const std::vector<std::vector<std::uint8_t>>& parts);
// A 9-byte header of filler, then the records.
std::vector<std::uint8_t> pktFile(const std::vector<PktRecord>& records);

}  // namespace vellmark::testkit
