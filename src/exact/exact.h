// The game's integer arithmetic: doubles become integers only through truncate(), and values
// stored in fewer bits are narrowed only through the named wrapping helpers.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace vellmark::exact {

// The integer part of v (toward zero) when it is a number and fits in T; nothing for NaN,
// infinities and values out of T's range. Plain casts of such values are undefined in C++.
namespace detail {
constexpr double pow2(int n) {
  double p = 1.0;
  for (int i = 0; i < n; ++i) p *= 2.0;
  return p;
}
}  // namespace detail

template <class T = std::int64_t>
inline std::optional<T> truncate(double v) {
  static_assert(std::is_integral_v<T>);
  if (std::isnan(v) || std::isinf(v)) return std::nullopt;
  double t = std::trunc(v);
  // Both bounds are exact powers of two (or zero) and so representable as doubles.
  constexpr double hi = detail::pow2(std::numeric_limits<T>::digits);
  constexpr double lo = std::is_signed_v<T> ? -hi : 0.0;
  if (t < lo || t >= hi) return std::nullopt;
  return static_cast<T>(t);
}

// truncate(), with `fallback` for values it refuses.
template <class T = std::int64_t>
inline T truncateOr(double v, T fallback) {
  auto r = truncate<T>(v);
  return r ? *r : fallback;
}

// Two's-complement narrowing: the low bits of v, as the game stores them.
constexpr std::int8_t wrapInt8(std::int64_t v) {
  return static_cast<std::int8_t>(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v)));
}
constexpr std::uint8_t wrapUint8(std::int64_t v) {
  return static_cast<std::uint8_t>(static_cast<std::uint64_t>(v));
}
constexpr std::int16_t wrapInt16(std::int64_t v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(v)));
}
constexpr std::uint16_t wrapUint16(std::int64_t v) {
  return static_cast<std::uint16_t>(static_cast<std::uint64_t>(v));
}
constexpr std::int32_t wrapInt32(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}
constexpr std::uint32_t wrapUint32(std::int64_t v) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v));
}

// Sums and products that wrap like the 32- and 64-bit machine integers of the game.
constexpr std::int32_t addWrap32(std::int32_t a, std::int32_t b) {
  return wrapInt32(static_cast<std::int64_t>(a) + b);
}
constexpr std::int32_t mulWrap32(std::int32_t a, std::int32_t b) {
  return wrapInt32(static_cast<std::int64_t>(a) * b);
}
constexpr std::int64_t addWrap64(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
constexpr std::int64_t mulWrap64(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

// v limited to [lo, hi].
template <class T>
constexpr T clamp(T v, T lo, T hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// The largest s with s * s <= n, exact over the whole 64-bit range.
constexpr std::uint64_t isqrt(std::uint64_t n) {
  std::uint64_t lo = 0;
  std::uint64_t hi = std::uint64_t{1} << 32;  // (2^32)^2 > every n
  while (hi - lo > 1) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    if (mid <= n / mid) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

}  // namespace vellmark::exact
