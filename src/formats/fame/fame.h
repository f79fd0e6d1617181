// The hall of fame file: a count, then records of a name field, a score and two words.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "errs/errs.h"

namespace vellmark::fame {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t MaxRecords = 4096;
inline constexpr std::uint32_t MaxNameSpan = 1024;

struct Record {
  std::string Name;  // up to the first zero byte of the name field
  Bytes NameSpan;    // the whole stored name field, as read
  std::int32_t Score = 0;
  std::array<std::uint32_t, 2> Tail{};
  bool operator==(const Record&) const = default;
};

Result<std::vector<Record>> Parse(std::span<const std::uint8_t> data);
// Writes each name as the name and one zero byte; NameSpan is not written.
Result<Bytes> Marshal(const std::vector<Record>& records);
// Inserts `rec` into a list kept highest score first (newest first among equal scores) and
// keeps the first `limit` records.
Result<std::vector<Record>> Insert(const std::vector<Record>& records, int limit, Record rec);

}  // namespace vellmark::fame
