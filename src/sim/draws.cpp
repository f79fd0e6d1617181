#include "sim/draws.h"

#include <mutex>

#include "exact/exact.h"
#include "sim/world.h"

namespace vellmark::sim {

std::uint64_t splitMixNext(std::uint64_t& state) {
  state += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::int32_t Rng::raw() {
  if (original) {
    const std::uint32_t next = gameStep(static_cast<std::uint32_t>(state));
    state = next;
    return gameRaw(next);
  }
  return static_cast<std::int32_t>(splitMixNext(state) >> 49);
}

std::int32_t Rng::uniform(std::int32_t n) {
  if (scripted != nullptr) return scripted->uniform(n);
  if (original) {
    if (n == 0) return 0;
    const std::int32_t r = raw();
    // Signed 32-bit as the game computes it: the product wraps and the quotient truncates.
    return exact::mulWrap32(r, exact::addWrap32(n, 1)) / 32768;
  }
  const std::uint64_t z = splitMixNext(state);
  if (n <= 0) return 0;
  const unsigned __int128 product =
      static_cast<unsigned __int128>(z) * static_cast<std::uint64_t>(std::int64_t{n} + 1);
  return static_cast<std::int32_t>(product >> 64);
}

void Rng::set(random::Mode m, std::uint64_t s) {
  original = m == random::ModeOriginal;
  state = original ? (s & 0xFFFFFFFFULL) : s;
}

std::int32_t Draws::Upto(std::int32_t n) {
  if (n <= 0) return 0;
  if (original_) {
    Rng g{.state = state_, .original = true};
    const std::int32_t v = g.uniform(n);
    state_ = g.state;
    return v;
  }
  const std::uint64_t z = splitMixNext(state_);
  // n + 1 in signed 32 bits, then widened.
  const auto bound = static_cast<std::uint64_t>(std::int64_t{exact::addWrap32(n, 1)});
  return static_cast<std::int32_t>(z % bound);
}

std::uint64_t RandomState(const World& w) {
  return w.rng.state;
}
random::Mode RandomMode(const World& w) {
  return w.rng.mode();
}
void SetRandom(World& w, random::Mode mode, std::uint64_t state) {
  w.rng.set(mode, state);
}
std::int32_t OriginalRand(World& w) {
  return w.rng.raw();
}
sim::LoadedRecord LoadedRecordOf(const World& w) {
  return w.loadedRecord;
}
void SetLoadedRecord(World& w, sim::LoadedRecord record) {
  w.loadedRecord = record;
}

std::int32_t WorldShared::OriginalRand() {
  return sim::OriginalRand(*world_);
}
std::uint64_t WorldShared::RandomState() {
  return sim::RandomState(*world_);
}

std::uint64_t fnv1a(std::span<const std::uint8_t> bytes) {
  std::uint64_t h = kFNVOffset;
  for (std::uint8_t b : bytes) h = (h ^ b) * kFNVPrime;
  return h;
}

namespace {
std::mutex pool_mu;
std::vector<std::unique_ptr<std::vector<std::uint8_t>>>& pool() {
  static std::vector<std::unique_ptr<std::vector<std::uint8_t>>> p;
  return p;
}
}  // namespace

std::unique_ptr<std::vector<std::uint8_t>> takeHashBuffer() {
  std::lock_guard lock(pool_mu);
  auto& p = pool();
  if (p.empty()) return std::make_unique<std::vector<std::uint8_t>>();
  auto buf = std::move(p.back());
  p.pop_back();
  buf->clear();
  return buf;
}

void returnHashBuffer(std::unique_ptr<std::vector<std::uint8_t>> buf) {
  if (!buf) return;
  std::lock_guard lock(pool_mu);
  pool().push_back(std::move(buf));
}

}  // namespace vellmark::sim
