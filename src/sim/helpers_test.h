#pragma once

// Small helpers the simulation's tests share.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vellmark::sim::simtest {

// Overwrites four bytes at `off` with v, least significant first.
inline void put32(std::vector<std::uint8_t>& b, std::size_t off, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b.at(off + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(v >> (8 * i));
}

// The failure's message of a status or result; empty when it succeeded.
template <class R>
std::string messageOf(const R& r) {
  return r ? std::string() : r.error().message();
}

}  // namespace vellmark::sim::simtest
