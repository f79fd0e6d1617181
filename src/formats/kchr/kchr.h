// First-game character files: a fixed 140-byte header and bytes carried as they are.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "errs/errs.h"

namespace vellmark::kchr {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

inline constexpr std::size_t HeaderSize = 140;

struct Record {
  std::array<std::uint8_t, 8> Bytes04{};
  std::string Name;  // bytes in the game's code page, at most 31 for writing
  std::array<std::uint8_t, 32> Bytes2C{};
  std::uint32_t Word4C = 0;  // 1 for a new hero
  std::uint32_t Word50 = 0;
  std::array<std::uint32_t, 4> Stats{};
  std::array<std::uint8_t, 12> Bytes64{};
  std::array<std::uint8_t, 28> Bytes70{};
  std::optional<Bytes> Rest;  // everything after the header; absent for a 140-byte file
  bool operator==(const Record&) const = default;
};

Result<Record> Read(ByteSpan data);
// The record as Read gives it, for the character list. Rest is kept, so that a record taken
// from here and written back loses nothing.
Result<Record> ReadHeader(ByteSpan data);
Result<Bytes> Write(const Record& record);

}  // namespace vellmark::kchr
