#include "render/terrain/edges.h"

#include <array>
#include <vector>

namespace vellmark::terrain {

namespace {

using StepTable = std::array<std::vector<std::uint8_t>, 256>;

StepTable buildSteps() {
  StepTable t;
  for (std::int64_t d = 1; d <= 255; ++d) {
    const std::int64_t s = 2097152 / (d + 1);
    auto& row = t[static_cast<std::size_t>(d)];
    row.resize(static_cast<std::size_t>(d + 1));
    for (std::int64_t j = 0; j <= d; ++j) {
      row[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>((32768 + (j + 1) * s) >> 16);
    }
  }
  return t;
}

const StepTable& steps() {
  static const StepTable t = buildSteps();
  return t;
}

// The number of the first d entries of row d for which below(entry) is false, by binary search.
template <class Below>
std::int64_t search(std::int64_t d, Below below) {
  const auto& row = steps()[static_cast<std::size_t>(d)];
  std::int64_t low = 0, high = d;
  while (low < high) {
    const std::int64_t mid = (low + high) / 2;
    if (below(row[static_cast<std::size_t>(mid)])) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return low;
}

std::int64_t direction(std::int64_t from, std::int64_t to) {
  return to > from ? 1 : to < from ? -1 : 0;
}

// |b - a| without overflow; differences beyond the table count as flat anyway.
std::int64_t distance(std::int64_t a, std::int64_t b) {
  const unsigned __int128 d = a > b ? static_cast<unsigned __int128>(static_cast<__int128>(a) - b)
                                    : static_cast<unsigned __int128>(static_cast<__int128>(b) - a);
  return d > 256 ? 256 : static_cast<std::int64_t>(d);
}

}  // namespace

namespace detail {

std::uint8_t stepEntry(std::int64_t d, std::int64_t j) {
  return steps()[static_cast<std::size_t>(d)][static_cast<std::size_t>(j)];
}

std::int64_t forwardSteps(std::int64_t d, std::int64_t c) {
  if (d < 1 || d > 255) return 0;
  return search(d, [c](std::uint8_t e) { return c < e; });
}

std::int64_t mirroredSteps(std::int64_t d, std::int64_t c) {
  if (d < 1 || d > 255) return 0;
  return d - search(d, [c](std::uint8_t e) { return !(e < 32 - c); });
}

}  // namespace detail

std::int64_t EdgeForward(std::int64_t a, std::int64_t b, std::int64_t c) {
  return a + direction(a, b) * detail::forwardSteps(distance(a, b), c);
}

std::int64_t EdgeMirrored(std::int64_t a, std::int64_t b, std::int64_t c) {
  return a + direction(a, b) * detail::mirroredSteps(distance(a, b), c);
}

}  // namespace vellmark::terrain
