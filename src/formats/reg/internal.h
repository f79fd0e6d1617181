// Package-private access to the stream bookkeeping of a Node.
#pragma once

#include <cstdint>
#include <string_view>

#include "formats/reg/reg.h"

namespace vellmark::reg::detail {

inline constexpr std::uint32_t kSignature = 0x31415926;
inline constexpr std::uint64_t kHeaderSize = 24;
inline constexpr std::uint64_t kRecordSize = 32;

struct Access {
  static std::uint32_t& index(Node& n) { return n.index; }
  static std::uint32_t& rawD(Node& n) { return n.rawD; }
  static std::uint32_t& rawSz(Node& n) { return n.rawSz; }
  static std::uint32_t index(const Node& n) { return n.index; }
  static std::uint32_t rawD(const Node& n) { return n.rawD; }
  static std::uint32_t rawSz(const Node& n) { return n.rawSz; }
};

// The node under section/key, whatever its kind, or null.
const Node* lookup(const Reg& reg, std::string_view section, std::string_view key);

}  // namespace vellmark::reg::detail
