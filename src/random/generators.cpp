#include "random/generators.h"

namespace vellmark::random {

std::int32_t MSVC::Rand() {
  State = State * 214013u + 2531011u;
  return static_cast<std::int32_t>((State >> 16) & 0x7FFFu);
}

// The game computes r * n in 32-bit signed arithmetic: the product wraps, and the division
// truncates toward zero.
static std::int32_t wrapMul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

std::int32_t MSVC::Range(std::int32_t n) {
  if (n == 0) return 0;
  std::int32_t r = Rand();
  std::int32_t n1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(n) + 1u);
  return wrapMul(r, n1) / 32768;
}

std::int32_t MSVC::RangeFrom1(std::int32_t n) {
  if (n == 1) return 1;
  std::int32_t r = Rand();
  return wrapMul(r, n) / 32768 + 1;
}

double MSVC::Float() {
  return static_cast<double>(Rand()) / 32767.0;
}

namespace {

std::uint64_t rotl(std::uint64_t x, int k) {
  return (x << k) | (x >> (64 - k));
}

}  // namespace

std::uint64_t General::next() {
  const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

std::int64_t General::Intn(std::int64_t n) {
  if (n <= 0) return 0;
  // Multiply and reject the few low products that would bias the high word.
  const auto bound = static_cast<std::uint64_t>(n);
  unsigned __int128 m = static_cast<unsigned __int128>(next()) * bound;
  auto low = static_cast<std::uint64_t>(m);
  if (low < bound) {
    const std::uint64_t threshold = (0 - bound) % bound;
    while (low < threshold) {
      m = static_cast<unsigned __int128>(next()) * bound;
      low = static_cast<std::uint64_t>(m);
    }
  }
  return static_cast<std::int64_t>(m >> 64);
}

General NewGeneral(std::uint64_t seed) {
  General g;
  std::uint64_t x = seed;
  for (std::uint64_t& word : g.s_) {
    x += 0x9E3779B97F4A7C15u;
    word = Mix(x);
  }
  return g;
}

std::uint64_t NameHash(std::string_view name) {
  std::uint64_t h = 0xCBF29CE484222325u;
  for (char c : name) h = (h ^ static_cast<std::uint8_t>(c)) * 0x100000001B3u;
  return h;
}

std::uint64_t Mix(std::uint64_t z) {
  z ^= z >> 30;
  z *= 0xBF58476D1CE4E5B9u;
  z ^= z >> 27;
  z *= 0x94D049BB133111EBu;
  z ^= z >> 31;
  return z;
}

std::uint32_t ReseedValue(std::uint64_t seed, std::string_view name, std::uint32_t n) {
  const std::uint64_t x = Mix(seed + NameHash(name));
  return static_cast<std::uint32_t>(Mix(x ^ std::uint64_t{n}));
}

std::int32_t Keyed(std::uint64_t seed, std::string_view name, std::uint64_t key, std::int32_t n) {
  const std::uint64_t k = Mix(key);
  std::uint64_t d = Mix(seed + NameHash(name)) ^ k;
  d += 0x9E3779B97F4A7C15u;
  d = Mix(d);
  if (n <= 0) return 0;
  const auto outcomes = static_cast<std::uint64_t>(n) + 1;
  return static_cast<std::int32_t>((static_cast<unsigned __int128>(d) * outcomes) >> 64);
}

}  // namespace vellmark::random
