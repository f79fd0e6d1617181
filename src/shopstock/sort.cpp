#include "shopstock/sort.h"

namespace vellmark::shopstock::detail {

int compareKeys(const SortKeys& a, const SortKeys& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

void crtSort(std::int64_t lo, std::int64_t hi,
             const std::function<int(std::int64_t, std::int64_t)>& compare,
             const std::function<void(std::int64_t, std::int64_t)>& swap) {
  while (lo < hi) {
    if (hi - lo < 8) {
      // Selection from the top; of equal maxima the first stays the maximum.
      while (lo < hi) {
        std::int64_t max = lo;
        for (std::int64_t p = lo + 1; p <= hi; ++p) {
          if (compare(p, max) > 0) max = p;
        }
        swap(max, hi);
        --hi;
      }
      return;
    }
    const std::int64_t mid = lo + (hi - lo + 1) / 2;
    swap(lo, mid);
    std::int64_t loguy = lo;
    std::int64_t higuy = hi + 1;
    for (;;) {
      do {
        ++loguy;
      } while (loguy <= hi && compare(loguy, lo) <= 0);
      do {
        --higuy;
      } while (higuy > lo && compare(higuy, lo) >= 0);
      if (higuy < loguy) break;
      swap(loguy, higuy);
    }
    swap(lo, higuy);
    // Recurse into the smaller side to bound the depth.
    if (hi - loguy > higuy - lo) {
      crtSort(lo, higuy - 1, compare, swap);
      lo = loguy;
    } else {
      crtSort(loguy, hi, compare, swap);
      hi = higuy - 1;
    }
  }
}

}  // namespace vellmark::shopstock::detail
