// Expansion of entries into the arts they stand for, shared by loading and key listing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screenart/screenart.h"

namespace vellmark::screenart::detail {

struct Expanded {
  std::string name;
  std::string key;
  std::int64_t count = 0;
  std::int64_t first = 0;
  std::optional<std::int64_t> number;  // the index number, for one-index entries only
};

// Fails when the key template does not take exactly the entry's index numbers.
Result<std::vector<Expanded>> expand(const Entry& e);

// A key template filled with one number.
Result<std::string> fill(const std::string& key, std::int64_t n);

// The number of a series' frame j: numbers past the end of the integers wrap around rather
// than overflow, as positions past the end of an index do.
std::int64_t frameNumber(std::int64_t first, std::int64_t j);

}  // namespace vellmark::screenart::detail
