// Builder of hall-of-fame files, written from the byte layout.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vellmark::testkit {

struct FameEntry {
  std::vector<std::uint8_t> span;  // the stored name field, as it is to appear
  std::int32_t score = 0;
  std::array<std::uint32_t, 2> tail{};
};

// A name field of the name and one zero byte.
std::vector<std::uint8_t> fameSpan(std::string_view name);

// The count (the number of entries unless given), then each entry: the span's length, the
// span, the score and the two tail words.
std::vector<std::uint8_t> fameFile(const std::vector<FameEntry>& entries,
                                   std::optional<std::uint32_t> count = std::nullopt);

}  // namespace vellmark::testkit
