// Registry files (.reg): small trees of named sections holding typed values. The same format
// is the state store inside save files, so the package also frames a registry inside a longer
// stream and rewrites int32 and int32-array values in a copy of the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"

namespace vellmark::reg {

// The value-type code of a node: kind & 0x0E.
using ValueType = std::uint32_t;
inline constexpr ValueType TypeString = 0;
inline constexpr ValueType TypeInt = 2;
inline constexpr ValueType TypeFloat = 4;
inline constexpr ValueType TypeIntArray = 6;

namespace detail {
struct Access;
}

struct Node {
  std::string Name;  // as stored, cut at its first NUL
  std::uint32_t Kind = 0;
  bool Dir = false;
  ValueType Type = TypeString;
  std::vector<Node> Children;  // in index order; empty for value nodes
  // Only the field that matches Type is filled.
  std::string Str;
  std::int32_t Int = 0;
  double Float = 0;
  std::vector<std::int32_t> Ints;

  bool Sorted() const { return (Kind & 0x10u) != 0; }
  bool NameTruncated() const { return (Kind & 0x10000000u) != 0; }

 private:
  friend struct detail::Access;
  // Where the node sits in the stream, for the writers.
  std::uint32_t index = 0;
  std::uint32_t rawD = 0;
  std::uint32_t rawSz = 0;
};

struct Reg {
  Node Root;
  std::uint32_t NodeCount = 0;  // every record of the table, reachable or not

  // Typed lookups by section and key, without regard to ASCII case. Nothing when the node is
  // missing, is a directory or holds another type.
  std::optional<std::string> GetString(std::string_view section, std::string_view key) const;
  std::optional<std::int32_t> GetInt(std::string_view section, std::string_view key) const;
  std::optional<double> GetFloat(std::string_view section, std::string_view key) const;
  std::optional<std::vector<std::int32_t>> GetIntArray(std::string_view section,
                                                       std::string_view key) const;
};

// Parses the registry at the start of `stream`; bytes after its framing are not read.
Result<Reg> Parse(std::span<const std::uint8_t> stream);

// The framed length (header, node table, heap) of the registry at the start of `stream`.
Result<std::size_t> Size(std::span<const std::uint8_t> stream);

// A copy of `stream` with one value rewritten. `reg` must be what Parse made of `stream`;
// parse the result again for the registry that matches it.
Result<std::vector<std::uint8_t>> SetInt(std::span<const std::uint8_t> stream, const Reg* reg,
                                         std::string_view section, std::string_view key,
                                         std::int32_t value);
Result<std::vector<std::uint8_t>> SetIntArray(std::span<const std::uint8_t> stream, const Reg* reg,
                                              std::string_view section, std::string_view key,
                                              std::span<const std::int32_t> values);

}  // namespace vellmark::reg
