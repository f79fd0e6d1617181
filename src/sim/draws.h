// Random draws of a mission: the world's generator in the game's own mode (so a mission loaded
// from the game's save continues its sequence) or in SplitMix mode, the mission start's `Draws`,
// and the FNV-1a fingerprint of a byte form.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "random/service.h"

namespace vellmark::sim {

// One step of the game's recurrence: the new 32-bit state.
constexpr std::uint32_t gameStep(std::uint32_t state) {
  return state * 214013u + 2531011u;
}
// The raw value (0..32767) of a game state after its step.
constexpr std::int32_t gameRaw(std::uint32_t stepped) {
  return static_cast<std::int32_t>((stepped >> 16) & 0x7FFF);
}
// One SplitMix64 step: advances `state` and returns the full 64-bit output.
std::uint64_t splitMixNext(std::uint64_t& state);

// A source of bounded draws that answers in place of the generator (scenario runs).
class DrawSource {
 public:
  virtual ~DrawSource() = default;
  virtual std::int32_t uniform(std::int32_t n) = 0;
};

// The world's generator.
struct Rng {
  std::uint64_t state = 0;  // in the game's own mode always below 2^32
  bool original = false;    // the game's own generator (random mode 1), else SplitMix
  DrawSource* scripted = nullptr;

  // 0..32767, always advancing.
  std::int32_t raw();
  // 0..n. The game's own mode draws nothing for n = 0; SplitMix always advances.
  std::int32_t uniform(std::int32_t n);

  random::Mode mode() const { return original ? random::ModeOriginal : random::ModeDefault; }
  // The mode (the game's own exactly when 1) and the state; the game's own keeps 32 bits.
  void set(random::Mode mode, std::uint64_t state);

  bool operator==(const Rng& o) const { return state == o.state && original == o.original; }
};

// The mission start's draws before a world exists.
class Draws {
 public:
  // The state the mission start uses when it is given no draws: "misstart".
  static constexpr std::uint64_t kMissionStart = 0x6d69737374617274ULL;

  static Draws Game(std::uint32_t seed) { return Draws(seed, true); }
  static Draws SplitMix(std::uint64_t state) { return Draws(state, false); }

  bool Original() const { return original_; }
  std::uint64_t State() const { return state_; }
  // 0..n; n <= 0 never advances. SplitMix takes the output modulo n + 1.
  std::int32_t Upto(std::int32_t n);

 private:
  Draws(std::uint64_t state, bool original) : state_(state), original_(original) {}
  std::uint64_t state_;
  bool original_;
};

// What a restored world was built from: 0 not restored from a save; other values name the kind
// of save record.
using LoadedRecord = std::uint8_t;

struct World;

// The world's generator as the session random service and the save bridges see it.
std::uint64_t RandomState(const World& w);
random::Mode RandomMode(const World& w);
void SetRandom(World& w, random::Mode mode, std::uint64_t state);
std::int32_t OriginalRand(World& w);
sim::LoadedRecord LoadedRecordOf(const World& w);
void SetLoadedRecord(World& w, sim::LoadedRecord record);

// A world serving as the session's shared generator while its mission runs, so that the front
// end's draws continue the world's sequence. The world must outlive the holder.
class WorldShared : public random::Shared {
 public:
  explicit WorldShared(World& w) : world_(&w) {}
  std::int32_t OriginalRand() override;
  std::uint64_t RandomState() override;

 private:
  World* world_;
};

inline constexpr std::uint64_t kFNVOffset = 0xCBF29CE484222325ULL;
inline constexpr std::uint64_t kFNVPrime = 0x100000001B3ULL;

std::uint64_t fnv1a(std::span<const std::uint8_t> bytes);

// A pool of reusable byte buffers for hashing byte forms; safe from several threads.
std::unique_ptr<std::vector<std::uint8_t>> takeHashBuffer();
void returnHashBuffer(std::unique_ptr<std::vector<std::uint8_t>> buf);

}  // namespace vellmark::sim
