// Little-endian field walkers for fixed game-form layouts: a layout is one function that hands
// each field in order to either walker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace vellmark::sim::detail {

struct PutLE {
  std::span<std::uint8_t> b;
  std::size_t pos = 0;
  template <class T>
  void operator()(const T& v) {
    auto u = static_cast<std::uint64_t>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i) b[pos++] = static_cast<std::uint8_t>(u >> (8 * i));
  }
};

struct GetLE {
  std::span<const std::uint8_t> b;
  std::size_t pos = 0;
  template <class T>
  void operator()(T& v) {
    std::uint64_t u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) u |= std::uint64_t{b[pos++]} << (8 * i);
    if constexpr (std::is_same_v<T, bool>) {
      v = u != 0;
    } else {
      v = static_cast<T>(u);
    }
  }
};

}  // namespace vellmark::sim::detail
