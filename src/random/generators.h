// The installed game's own generator and the program's general generator.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vellmark::random {

// The game's generator: the linear congruential recurrence of its C run-time's rand.
struct MSVC {
  std::uint32_t State = 0;

  // 0..32767.
  std::int32_t Rand();
  // 0..n for n >= 0; n = 0 draws nothing.
  std::int32_t Range(std::int32_t n);
  // 1..n for n >= 1; n = 1 draws nothing.
  std::int32_t RangeFrom1(std::int32_t n);
  // [0, 1], both ends included.
  double Float();
};

// The program's own reproducible generator (xoshiro256**, seeded through SplitMix64). Its
// sequence is fixed by the seed; nothing outside this program depends on it.
class General {
 public:
  // n >= 1: uniform in [0, n), one or more draws. n <= 0: 0 and nothing drawn.
  std::int64_t Intn(std::int64_t n);
  // Intn(32768).
  std::int32_t Raw() { return static_cast<std::int32_t>(Intn(32768)); }

 private:
  friend General NewGeneral(std::uint64_t seed);
  std::uint64_t next();
  std::array<std::uint64_t, 4> s_{};
};

General NewGeneral(std::uint64_t seed);

// The 64-bit FNV-1a hash of a name's bytes.
std::uint64_t NameHash(std::string_view name);
// The SplitMix64 finaliser.
std::uint64_t Mix(std::uint64_t z);

// The shared generator's state for the n-th reseed of a session under a name.
std::uint32_t ReseedValue(std::uint64_t seed, std::string_view name, std::uint32_t n);
// A value in 0..n (n + 1 outcomes) that depends only on its arguments; 0 for n <= 0.
std::int32_t Keyed(std::uint64_t seed, std::string_view name, std::uint64_t key, std::int32_t n);

}  // namespace vellmark::random
