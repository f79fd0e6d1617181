// Second-game character files: a magic word, then scrambled and checksummed sections, one of
// them (E) field-coded instead of scrambled.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "errs/errs.h"

namespace vellmark::zch {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

inline constexpr std::uint32_t Magic = 0x04507989;
inline constexpr std::uint32_t TagA = 0xAAAAAAAA;
inline constexpr std::uint32_t TagPacked = 0x55555555;
inline constexpr std::uint32_t Tag40 = 0x40A40A40;
inline constexpr std::uint32_t TagDE = 0xDE0DE0DE;
inline constexpr std::uint32_t Tag3A = 0x3A5A3A5A;
inline constexpr std::uint32_t TagE = 0x41392521;

// The largest scrambled section body, and the largest packed block.
inline constexpr std::size_t MaxBody = 65536;

// Size of section A's plain body and of the E record's plain image.
inline constexpr std::size_t SizeA = 52;
inline constexpr std::size_t SizeE = 52;

// The E record. The front end keeps the four statistics in fields 5 to 8 and five skill
// experience values in fields 11 to 15; the other fields are carried as they are.
struct ERecord {
  std::array<std::uint32_t, 5> Head{};  // fields 0 to 4
  std::array<std::uint8_t, 4> Stats{};  // fields 5 to 8 (one byte each)
  std::uint32_t Field9 = 0;
  std::uint32_t Field10 = 0;
  std::array<std::uint32_t, 5> Skills{};  // fields 11 to 15

  // The sixteen plain field values, in field order.
  std::array<std::uint32_t, 16> fields() const;
  bool operator==(const ERecord&) const = default;
};

// The record of sixteen plain field values (fields 5 to 8 keep their low byte).
ERecord eOf(const std::array<std::uint32_t, 16>& fields);

struct Hero {
  std::uint32_t Word0 = 0;
  std::uint32_t Word1 = 0;
  std::uint32_t Word2 = 0;
  std::string Name;  // bytes in the game's code page
  std::array<std::uint8_t, 8> Tail{};
  std::optional<Bytes> Packed;  // the decoded packed block
  std::optional<Bytes> Block40;
  std::optional<Bytes> BlockDE;
  ERecord E;
  std::optional<Bytes> Block3A;
  bool operator==(const Hero&) const = default;
};

struct Identity {
  std::uint32_t Word0 = 0;
  std::uint32_t Word1 = 0;
  std::string Name;
  bool operator==(const Identity&) const = default;
};

Result<Hero> Read(ByteSpan data);
// Section A only (it must come first), for listing stored heroes cheaply.
Result<Identity> ReadIdentity(ByteSpan data);
Result<Bytes> Write(const Hero& hero);

// The pieces of the format, exposed for tests and tools.
std::uint32_t Checksum(ByteSpan plain);
// The checksum's low 15 bits: the key a writer scrambles a section with.
std::uint16_t sectionKey(ByteSpan plain);
// Scrambles or unscrambles in place (the operation is its own inverse).
void Descramble(std::span<std::uint8_t> body, std::uint16_t key);
// The packed block's coding: a u32 count, then runs and literals.
Result<Bytes> runDecode(ByteSpan plain);
Bytes runEncode(ByteSpan block);
// The E record's 52-byte plain image.
std::array<std::uint8_t, SizeE> ePlain(const ERecord& e);

}  // namespace vellmark::zch
