// Unicode property and case tables (generated into tables.cpp).
#pragma once

#include <cstddef>

namespace vellmark::unitext::tables {

struct Range {
  char32_t lo, hi;
};
struct Pair {
  char32_t from, to;
};

extern const Range print_ranges[];
extern const std::size_t print_ranges_size;
extern const Range letter_ranges[];
extern const std::size_t letter_ranges_size;
extern const Range digit_ranges[];
extern const std::size_t digit_ranges_size;
extern const Range space_ranges[];
extern const std::size_t space_ranges_size;
extern const Pair upper_pairs[];
extern const std::size_t upper_pairs_size;
extern const Pair lower_pairs[];
extern const std::size_t lower_pairs_size;
extern const Pair fold_pairs[];
extern const std::size_t fold_pairs_size;

}  // namespace vellmark::unitext::tables
