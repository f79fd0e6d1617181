// Builds registry (.reg) files byte for byte for tests.
//
// Layout: a 24-byte header (signature 0x31415926, first child and child count of the root, the
// root's kind word, node count N, a zero word), N node records of 32 bytes (zero word, data
// word, size word, kind word, 16-byte NUL-padded name), the heap length H and H heap bytes.
// Kind bit 0 marks a directory whose children are the records [data, data + size); kind & 0x0E
// is the value type: 0 string (heap offset, byte length), 2 int32 (the data word), 4 double
// (low half in the data word, high half in the size word), 6 int32 array (heap offset, byte
// length). Bit 4 is the sorted flag, bit 28 the truncated-name flag.
//
// Typical use:
//   auto bytes = testkit::buildReg({
//       testkit::RegNode::section("Global", {testkit::RegNode::i32("Count", 3),
//                                            testkit::RegNode::str("Name", "arrow")}),
//   });
// RegImage gives field-level control for damaged files: layoutReg, change a field, bytes().
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellmark::testkit {

inline constexpr std::uint32_t kRegSignature = 0x31415926;
inline constexpr std::uint32_t kRegDir = 0x01;
inline constexpr std::uint32_t kRegString = 0x00;
inline constexpr std::uint32_t kRegInt = 0x02;
inline constexpr std::uint32_t kRegDouble = 0x04;
inline constexpr std::uint32_t kRegIntArray = 0x06;
inline constexpr std::uint32_t kRegSorted = 0x10;
inline constexpr std::uint32_t kRegTruncatedName = 0x10000000;

// One node record as stored.
struct RegRecord {
  std::uint32_t data = 0;
  std::uint32_t size = 0;
  std::uint32_t kind = 0;
  std::string name;  // at most 16 bytes; shorter names are padded with NUL
  std::uint32_t reserved = 0;
};

// A registry field by field.
struct RegImage {
  std::uint32_t signature = kRegSignature;
  std::uint32_t first = 0;  // the root's first child
  std::uint32_t count = 0;  // the root's child count
  std::uint32_t root_kind = kRegDir;
  std::optional<std::uint32_t> node_count;  // the header's N; records.size() when unset
  std::vector<RegRecord> records;
  std::optional<std::uint32_t> heap_length;  // the stored H; heap.size() when unset
  std::vector<std::uint8_t> heap;

  std::vector<std::uint8_t> bytes() const;
};

// A node of a registry tree.
struct RegNode {
  std::string name;
  std::uint32_t kind = kRegDir;
  std::vector<RegNode> children;
  std::string text;  // a string value, stored with a closing NUL counted in the size word
  std::int32_t i32_value = 0;
  double f64_value = 0;
  std::vector<std::int32_t> ints;

  RegNode& flags(std::uint32_t bits) {
    kind |= bits;
    return *this;
  }

  static RegNode section(std::string name, std::vector<RegNode> children);
  static RegNode str(std::string name, std::string value);
  static RegNode i32(std::string name, std::int32_t value);
  static RegNode f64(std::string name, double value);
  static RegNode int_array(std::string name, std::vector<std::int32_t> values);
};

// Lays a tree out breadth first: the root's children are records [0, n), and each directory's
// children are contiguous, in the order given. Heap values follow in record order.
RegImage layoutReg(const std::vector<RegNode>& root);
std::vector<std::uint8_t> buildReg(const std::vector<RegNode>& root);

}  // namespace vellmark::testkit
